#pragma once
// The clipboard as the paste sheets see it: plain text in, plain text out,
// and a change signal. The watcher asks on every change signal and, because
// some sessions never deliver one for other programs' copies, once a second.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace corvane::platform {

class ClipboardSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // None when the clipboard holds no plain text (empty, an image, files).
    virtual std::optional<QString> plainText() const = 0;
    // Replaces the clipboard's whole contents with the text.
    virtual void setPlainText(const QString& text) = 0;

signals:
    // The contents may have changed; not every change is reported.
    void changed();
};

// QClipboard::Clipboard of the running QGuiApplication (not the selection).
class SystemClipboardSource final : public ClipboardSource {
    Q_OBJECT

public:
    explicit SystemClipboardSource(QObject* parent = nullptr);
    std::optional<QString> plainText() const override;
    void setPlainText(const QString& text) override;
};

class ClipboardWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int pollIntervalMs = 1000;

    // `check` receives the clipboard's text on each change signal and poll.
    ClipboardWatcher(ClipboardSource& source, std::function<void(std::optional<QString>)> check,
                     QObject* parent = nullptr);
    // The same, told whether the clipboard signalled a copy (a copy of the
    // same text again among them) or a poll asks.
    ClipboardWatcher(ClipboardSource& source, std::function<void(std::optional<QString>, bool copied)> check,
                     QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return running_; }
    // One check now, as a poll tick would do.
    void checkNow();

private:
    ClipboardSource& source_;
    std::function<void(std::optional<QString>, bool copied)> check_;
    QTimer poll_;
    bool running_ = false;
};

}  // namespace corvane::platform
