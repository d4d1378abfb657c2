/*
 * Shows numbered steps, an optional docs link and an optional safety note under a button that
 * opens and closes them. make checks that the slug has a how-to before the private constructor
 * reads it. The constructor takes the first state from the stored defaults, and later changes go
 * through setExpanded, which stores them.
 */
#include "app/onboarding/ProviderHowToPanel.h"

#include "shared/kitwidgets/KitPalette.h"
#include "shared/onboarding/ProviderHowTo.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QLabel* caption(const QString& text, QWidget* parent, double factor, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

}  // namespace

// The gate to the constructor, which dereferences the result of forSlug without a check. A new way
// to create the panel must keep this test.
ProviderHowToPanel* ProviderHowToPanel::make(const QString& slug, QWidget* parent) {
    if (!ProviderHowTo::forSlug(slug)) return nullptr;
    return new ProviderHowToPanel(slug, parent);
}

ProviderHowToPanel::ProviderHowToPanel(const QString& slug, QWidget* parent) : QWidget(parent), slug_(slug) {
    const ProviderHowTo howTo = *ProviderHowTo::forSlug(slug);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(0);

    toggle_ = new QToolButton(this);
    toggle_->setText(howTo.title);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setAutoRaise(true);
    QFont headline = toggle_->font();
    headline.setBold(true);
    toggle_->setFont(headline);
    outer->addWidget(toggle_);

    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);
    const QColor secondary = kit::color(KitColor::secondary, palette());
    for (int i = 0; i < howTo.steps.size(); ++i)
        column->addWidget(caption(QString::number(i + 1) + QStringLiteral(". ") + howTo.steps[i], content_, 0.85, secondary));
    if (howTo.docURL) {
        auto* link = new QLabel(content_);
        link->setTextFormat(Qt::RichText);
        // The encoded address is escaped as well, so that an "&" in a query keeps its meaning
        // inside the attribute. The click handler opens its own copy of the URL and ignores the
        // text the label passes.
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(howTo.docURL->toString(QUrl::FullyEncoded).toHtmlEscaped(),
                               QCoreApplication::translate("ProviderHowToPanel", "Open official docs").toHtmlEscaped()));
        QFont font = link->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        link->setFont(font);
        const QUrl url = *howTo.docURL;
        connect(link, &QLabel::linkActivated, this, [url] { QDesktopServices::openUrl(url); });
        column->addWidget(link);
    }
    if (howTo.safetyNote) {
        auto* note = caption(*howTo.safetyNote, content_, 0.78, QColor(230, 126, 0));
        note->setContentsMargins(0, 2, 0, 0);
        column->addWidget(note);
    }
    outer->addWidget(content_);

    connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    const bool expanded =
        CorvaneStorageContext::current().standardDefaults().boolValue(ProviderHowTo::expandedKey(slug_), false);
    // Set directly and not through setExpanded, which would write the state back to storage merely
    // because a panel was made.
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
}

// isVisibleTo asks whether the content would show if the panel did. Plain isVisible would be false
// for an open panel that is not yet on screen, and the toggle would then open it again instead of
// closing it.
bool ProviderHowToPanel::isExpanded() const { return content_->isVisibleTo(this); }

void ProviderHowToPanel::setExpanded(bool expanded) {
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.setBool(ProviderHowTo::expandedKey(slug_), expanded);
}

void ProviderHowToPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // No half-pixel inset is needed, as the shape is filled without an outline.
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, kit::cardFill(palette()));
}

}  // namespace corvane

#include "moc_ProviderHowToPanel.cpp"
