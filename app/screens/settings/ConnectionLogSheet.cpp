/*
 * Builds a window-modal dialog over a PrivacyAuditLog and redraws its rows whenever the log
 * reports a change. The constructor creates the widgets once, subscribes to entriesChanged and
 * draws the first time itself. The clear button only tells the log to clear; the rows follow when
 * the log's signal brings render() back.
 */
#include "app/screens/settings/ConnectionLogSheet.h"

#include "shared/privacy/PrivacyAuditLog.h"
#include "shared/settings/ConnectionLogPresentation.h"
#include "shared/settings/SettingsFormatting.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/kitwidgets/InPlace.h"

namespace corvane {

namespace {
namespace P = ConnectionLogPresentation;

// Full unit names, in the sheet's language.
QString relative(PrivacyAuditLog::Clock::time_point at) {
    // The cast drops fractions, so 59.9 s counts as 59. The age is taken when a row is drawn and
    // does not tick on while the sheet stays open.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(PrivacyAuditLog::Clock::now() - at).count();
    return SettingsFormatting::relativeAge(seconds, SettingsFormatting::AgeWording::fullUnits);
}
}  // namespace

// Only a reference to the log is kept, so the log must outlive the sheet. The host name function
// is stored because every render() calls it again.
ConnectionLogSheet::ConnectionLogSheet(PrivacyAuditLog& log, HostNames displayHostName, QWidget* parent)
    : QDialog(parent), log_(log), displayHostName_(std::move(displayHostName)) {
    const auto texts = P::texts();
    setObjectName(QStringLiteral("connection-log-sheet"));
    setWindowTitle(texts.title);
    setWindowModality(Qt::WindowModal);
    resize(560, 480);

    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* done = new QPushButton(texts.done, this);
    done->setObjectName(QStringLiteral("connection-log-done"));
    done->setAccessibleName(texts.done);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    clear_ = new QPushButton(texts.clear, this);
    clear_->setObjectName(QStringLiteral("connection-log-clear"));
    clear_->setAccessibleName(texts.clear);
    connect(clear_, &QPushButton::clicked, this, [this] { log_.clear(); });
    bar->addWidget(done);
    bar->addStretch(1);
    bar->addWidget(clear_);
    column->addLayout(bar);

    auto* note = new QLabel(texts.note, this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);

    empty_ = new QLabel(texts.empty, this);
    empty_->setObjectName(QStringLiteral("connection-log-empty"));
    empty_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(empty_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("connection-log-list"));
    // Reads back the title set above, so setWindowTitle() has to come first.
    list_->setAccessibleName(windowTitle());
    list_->setWordWrap(true);
    column->addWidget(list_, 1);

    // The signal tells only of later changes, hence the direct call for entries already logged.
    // Both come last because render() uses list_, empty_ and clear_ without a null check.
    connect(&log_, &PrivacyAuditLog::entriesChanged, this, &ConnectionLogSheet::render);
    render();
}

void ConnectionLogSheet::render() {
    // By entry: a new one comes in at the top while the rows being read and
    // the one chosen stay where they are.
    const auto groups = P::groupedEntries(log_.entries());
    std::vector<in_place::ListItem> items;
    for (const auto& g : groups) {
        QString title = P::titleLine(g.entry, displayHostName_);
        if (const QString badge = P::badge(g.count); !badge.isEmpty()) title += QStringLiteral("   ") + badge;
        const QVariant id = g.id;
        // The text has two lines: title with optional badge, then age and outcome. The id serves
        // as the item's key and also sits under UserRole, with the plain count under UserRole + 1.
        items.push_back({id.toString(),
                         {{Qt::DisplayRole, title + '\n' + relative(g.entry.timestamp) + QStringLiteral(" · ") +
                                                P::outcomeText(g.entry)},
                          {Qt::UserRole, id},
                          {Qt::UserRole + 1, g.count}}});
    }
    // `items` is given away here, so the lines below ask `groups` whether there is anything to
    // show.
    in_place::show(list_, std::move(items));
    empty_->setVisible(groups.empty());
    list_->setVisible(!groups.empty());
    clear_->setEnabled(!groups.empty());
}

}  // namespace corvane

#include "moc_ConnectionLogSheet.cpp"
