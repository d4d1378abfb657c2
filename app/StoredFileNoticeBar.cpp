/*
 * Shows the pending stored-file notices as a bar of selectable texts, with one button that
 * dismisses them together. The bar keeps no notices of its own: it reads them from the
 * StoredFileResets it is given, and pendingChanged makes it throw away its rows and build them
 * anew. Each row is a text browser without scroll bars that sets its own height from its wrapped
 * text, so a change of width has to lead to a new height.
 */
#include "app/StoredFileNoticeBar.h"

#include "shared/shell/StoredFileResets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// One notice: wrapped at words, and anywhere inside a long path, so the path
// stays whole when the person selects and copies it (a label breaks only at
// spaces and would cut the path off at the window's edge).
class NoticeText : public QTextBrowser {
public:
    explicit NoticeText(QWidget* parent) : QTextBrowser(parent) {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setOpenLinks(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
        document()->setDocumentMargin(0);
    }
    // The height is the one fit() last fixed, so the layout gives the row just the room its text
    // needs.
    QSize sizeHint() const override { return {200, height()}; }
    QSize minimumSizeHint() const override { return {100, height()}; }
    // Wraps the text at the present width and fixes the height to match, rounding up so the last
    // line is not clipped: a document 33.2 high gets 34 pixels plus the frame. Before the viewport
    // has a width, 600 stands in.
    void fit() {
        document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : 600);
        setFixedHeight(static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextBrowser::resizeEvent(event);
        // fit() changes the height and so can cause another resize; reacting to width alone keeps
        // that from repeating.
        if (event->size().width() != event->oldSize().width()) fit();
    }
};

}  // namespace

StoredFileNoticeBar::StoredFileNoticeBar(StoredFileResets& resets, QWidget* parent)
    : QFrame(parent), resets_(resets) {
    // The style sheet below selects by this name, so the border and tint stay off the child
    // widgets.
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
    // The click leaves the rows alone; they change when pendingChanged arrives.
    connect(dismiss_, &QPushButton::clicked, this, [this] { resets_.dismissAll(); });
    connect(&resets_, &StoredFileResets::pendingChanged, this, &StoredFileNoticeBar::rebuild);
    // Picks up notices that were pending before the connection was made.
    rebuild();
}

QStringList StoredFileNoticeBar::shownTexts() const { return shown_; }

void StoredFileNoticeBar::rebuild() {
    // takeAt only detaches the layout item, and the row would live on as the bar's child, so both
    // are deleted, the widget first because the item leads to it.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    shown_.clear();
    for (const auto& notice : resets_.pending()) {
        const QString title = StoredFileResets::title(notice);
        const QString body = StoredFileResets::body(notice);
        shown_.push_back(title + QLatin1Char('\n') + body);
        auto* text = new NoticeText(this);
        text->setObjectName(QStringLiteral("storedFileNotice"));
        // Escaping shows a "<" or "&" in a path literally. Both values go into one arg call, so a
        // "%2" inside the title is not taken for a placeholder.
        text->setHtml(QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), body.toHtmlEscaped()));
        text->fit();
        rows_->addWidget(text);
    }
    setVisible(!shown_.isEmpty());
}

}  // namespace corvane

#include "moc_StoredFileNoticeBar.cpp"
