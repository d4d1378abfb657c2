#include "app/webview/BrowserWindowPanel.h"

#include "app/webview/BusyBar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/qt/kit/symbols.h"

namespace corvane::webview {

namespace {
QString trPanel(const char* text) { return QCoreApplication::translate("BrowserWindowPanel", text); }
}  // namespace

BrowserWindowPanel::BrowserWindowPanel(const QString& windowTitle, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("browserWindowPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(8);
    column->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(platform::Symbols::tintedIcon(QStringLiteral("safari"), palette().color(QPalette::PlaceholderText))
                        .pixmap(28, 28));
    icon->setAlignment(Qt::AlignHCenter);
    column->addWidget(icon);
    auto* title = new QLabel(windowTitle, this);
    title->setObjectName(QStringLiteral("browserWindowTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    // A person who cannot read the page there has this sheet to come back to.
    line_ = new QLabel(trPanel("The page opens in a web browser window of its own, beside this one; Escape there "
                               "brings you back here."),
                       this);
    line_->setObjectName(QStringLiteral("browserWindowLine"));
    line_->setTextFormat(Qt::PlainText);
    line_->setAlignment(Qt::AlignHCenter);
    line_->setWordWrap(true);
    column->addWidget(line_);
    // Until the page's window shows: the browser takes a moment to start.
    opening_ = new BusyBar(this);
    opening_->setObjectName(QStringLiteral("browserWindowOpening"));
    opening_->setFixedWidth(200);
    opening_->setAccessibleName(trPanel("Opening the page…"));
    column->addWidget(opening_, 0, Qt::AlignHCenter);
    button_ = new QPushButton(trPanel("Show the Window"), this);
    button_->setObjectName(QStringLiteral("showBrowserWindowButton"));
    button_->setAccessibleName(button_->text());
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (callbacks_.bringForward) callbacks_.bringForward();
    });
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void BrowserWindowPanel::pageWindowShown() { opening_->hide(); }

QString BrowserWindowPanel::loadingText() { return trPanel("Loading the page…"); }

void BrowserWindowPanel::showStopped() {
    opening_->hide();
    line_->setText(trPanel("The browser window has closed: the embedded browser stopped."));
    button_->setEnabled(false);
}

void BrowserWindowPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (callbacks_.shown) callbacks_.shown();
}

void BrowserWindowPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (callbacks_.hidden) callbacks_.hidden();
}

}  // namespace corvane::webview
