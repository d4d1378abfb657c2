/*
 * Reads and writes plain text on the Qt application's clipboard, and turns change signals and a
 * repeating timer into calls of one check callback. Either path reads the source afresh and passes
 * a flag with the text: true from a signal, false from a poll. Start and stop switch both paths
 * together.
 */
#include "platform/qt/clipboard/clipboard_source.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace corvane::platform {

SystemClipboardSource::SystemClipboardSource(QObject* parent) : ClipboardSource(parent) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) emit changed();
        });
    }
}

std::optional<QString> SystemClipboardSource::plainText() const {
    auto* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

void SystemClipboardSource::setPlainText(const QString& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear(QClipboard::Clipboard);
        clipboard->setText(text, QClipboard::Clipboard);
    }
}

// Drops the copied flag for callbacks that don't take it. The null test sits inside because the
// wrapping lambda is itself never empty, so the later test of check_ can't catch an empty
// callback.
ClipboardWatcher::ClipboardWatcher(ClipboardSource& source, std::function<void(std::optional<QString>)> check,
                                   QObject* parent)
    : ClipboardWatcher(
          source, [check = std::move(check)](std::optional<QString> text, bool) { if (check) check(std::move(text)); },
          parent) {}

ClipboardWatcher::ClipboardWatcher(ClipboardSource& source,
                                   std::function<void(std::optional<QString>, bool copied)> check, QObject* parent)
    : QObject(parent), source_(source), check_(std::move(check)) {
    poll_.setInterval(pollIntervalMs);
    connect(&poll_, &QTimer::timeout, this, &ClipboardWatcher::checkNow);
    // Connected for the watcher's whole life, so running_ is what holds signals back before start
    // and after stop.
    connect(&source_, &ClipboardSource::changed, this, [this] {
        if (running_ && check_) check_(source_.plainText(), true);
    });
}

void ClipboardWatcher::start() {
    running_ = true;
    poll_.start();
}

void ClipboardWatcher::stop() {
    running_ = false;
    poll_.stop();
}

void ClipboardWatcher::checkNow() {
    if (check_) check_(source_.plainText(), false);
}

}  // namespace corvane::platform

#include "moc_clipboard_source.cpp"
