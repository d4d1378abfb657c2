#include "app/StoredFileNoticeBar.h"

#include "shared/shell/StoredFileResets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace corvane {

StoredFileNoticeBar::StoredFileNoticeBar(StoredFileResets& resets, QWidget* parent)
    : QFrame(parent), resets_(resets) {
    setObjectName(QStringLiteral("storedFileNotices"));
    setFrameShape(QFrame::StyledPanel);
    // The warning colour of the system, faint, so the bar reads as a notice
    // in light and dark themes alike.
    setStyleSheet(QStringLiteral("#storedFileNotices { background: rgba(230, 160, 30, 0.14); "
                                 "border: 1px solid rgba(230, 160, 30, 0.55); border-radius: 6px; }"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    outer->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(28, 28));
    icon->setAlignment(Qt::AlignTop);
    outer->addWidget(icon);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    outer->addLayout(rows_, 1);
    dismiss_ = new QPushButton(tr("Dismiss"), this);
    dismiss_->setObjectName(QStringLiteral("dismissStoredFileNotices"));
    outer->addWidget(dismiss_, 0, Qt::AlignTop);
    connect(dismiss_, &QPushButton::clicked, this, [this] { resets_.dismissAll(); });
    connect(&resets_, &StoredFileResets::pendingChanged, this, &StoredFileNoticeBar::rebuild);
    rebuild();
}

QStringList StoredFileNoticeBar::shownTexts() const { return shown_; }

void StoredFileNoticeBar::rebuild() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    shown_.clear();
    for (const auto& notice : resets_.pending()) {
        const QString title = StoredFileResets::title(notice);
        const QString body = StoredFileResets::body(notice);
        shown_.push_back(title + QLatin1Char('\n') + body);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setText(QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), body.toHtmlEscaped()));
        rows_->addWidget(label);
    }
    setVisible(!shown_.isEmpty());
}

}  // namespace corvane

#include "moc_StoredFileNoticeBar.cpp"
