/*
 * Lays out a tinted bar with a beta warning, an optional mail button and a copy button, whose
 * handlers build their reports through ProviderFeedback. The snapshot function is called once
 * during construction, to choose the reason line, and again on each click. The reason text thus
 * stays as first shown while reports follow the sheet, and the function must be callable from the
 * constructor onwards for as long as the bar lives.
 */
#include "app/onboarding/BetaFeedbackBar.h"

#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KitPalette.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The free helpers and the widget share this one context; it must match the name the translations
// are filed under, or the source text is shown.
QString t(const char* text) { return QCoreApplication::translate("BetaFeedbackBar", text); }

// The size is relative to the label's own font: at 10 points, a factor of 0.78 gives 7.8. Plain
// text format keeps characters such as < in a reason from being read as markup.
QLabel* small(const QString& text, QWidget* parent, double factor, bool bold, bool secondary) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    label->setFont(font);
    if (secondary) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, kit::color(KitColor::secondary, p));
        label->setPalette(p);
    }
    return label;
}

}  // namespace

BetaFeedbackBar::BetaFeedbackBar(Snapshot snapshot, Options options, QWidget* parent)
    : QWidget(parent), snapshot_(std::move(snapshot)), options_(std::move(options)) {
    // The mail handler calls openUrl without checking it, and calling an empty std::function
    // throws, so a default is filled in first.
    if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    const auto first = snapshot_();
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* flask = new QLabel(QStringLiteral("⚗"), this);
    QPalette orange = flask->palette();
    orange.setColor(QPalette::WindowText, QColor(230, 126, 0));
    flask->setPalette(orange);
    top->addWidget(flask, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(small(t("BETA provider — not fully tested by the author"), this, 0.85, true, false));
    if (first.betaReason)
        titles->addWidget(small(QString::fromStdString(provider_beta_reason::helpText(*first.betaReason)), this, 0.78,
                                false, true));
    top->addLayout(titles, 1);
    column->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Trimming makes an address of spaces count as none, which leaves mail_ null.
    const QString address = options_.feedbackAddress.trimmed();
    // Without an address there is nobody to mail: no button; copying still works.
    if (!address.isEmpty()) {
        mail_ = new QPushButton(platform::Symbols::icon(QStringLiteral("envelope")), t("Report issue (%1)").arg(address),
                                this);
        // Inside a dialog, push buttons are auto-default and Enter could trigger them; this one
        // should react only when chosen.
        mail_->setAutoDefault(false);
        buttons->addWidget(mail_);
    }
    copy_ = new QPushButton(platform::Symbols::icon(QStringLiteral("doc.on.doc")), t("Copy diagnostic"), this);
    copy_->setAutoDefault(false);
    buttons->addWidget(copy_);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addWidget(small(t("The diagnostic is sanitized: it contains the provider slug, OS, app version, cookie/key "
                              "NAMES and the latest error message. It never contains cookie values, API keys, tokens "
                              "or your email."),
                            this, 0.78, false, true));

    if (mail_)
        connect(mail_, &QPushButton::clicked, this, [this, address] {
            // The address is captured by value because it is a local of the constructor. When no
            // URL can be built, the click does nothing.
            if (auto url = ProviderFeedback::mailtoURL(snapshot_(), address, options_.versions)) options_.openUrl(*url);
        });
    connect(copy_, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear(QClipboard::Clipboard);
        clipboard->setText(ProviderFeedback::diagnostic(snapshot_(), options_.versions), QClipboard::Clipboard);
        // The confirmation stays, since nothing here restores the label; further clicks still copy
        // a fresh diagnostic.
        copy_->setIcon(platform::Symbols::icon(QStringLiteral("checkmark")));
        copy_->setText(t("Copied — paste into your email"));
    });
}

void BetaFeedbackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen one unit wide is centred on its path, so the half-unit inset makes the left edge cover
    // 0 to 1 instead of -0.5 to 0.5, where the widget would clip half of it.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor yellow(255, 204, 0);
    yellow.setAlphaF(0.15);
    painter.fillPath(path, yellow);
    QColor stroke(255, 149, 0);
    stroke.setAlphaF(0.4);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);
}

}  // namespace corvane

#include "moc_BetaFeedbackBar.cpp"
