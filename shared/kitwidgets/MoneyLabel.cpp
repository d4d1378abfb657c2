/*
 * Shows a money entry as three stacked text labels over a rounded, tinted background. Each setter
 * stores its input and calls refresh(), which rebuilds the model from entry, redaction and locale
 * and then pushes texts, fonts and colours into the labels. paintEvent() draws only the
 * background, taking its fill from the last model built, so input changes have to pass through
 * refresh() to show.
 */
#include "shared/kitwidgets/MoneyLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "shared/kitwidgets/KitPalette.h"

namespace corvane {

namespace {

constexpr qreal kRadius = 11;

QLabel* plainLabel(QWidget* parent, bool wraps) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);  // amounts and titles are never markup
    label->setWordWrap(wraps);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

QFont scaled(QFont font, qreal factor, int weight) {
    // A font sized in pixels reports a point size of -1; it keeps its size and only takes the
    // weight. A 10-point font with factor 0.85 becomes 8.5.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(QFont::Weight(weight));
    return font;
}

}  // namespace

CorvaneMoneyLabel::CorvaneMoneyLabel(const CorvaneMoneyEntry& entry, bool isRedacted, QWidget* parent)
    : QFrame(parent), entry_(entry), redacted_(isRedacted) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 9, 10, 9);
    layout->setSpacing(3);
    title_ = plainLabel(this, true);
    amount_ = plainLabel(this, false);
    caption_ = plainLabel(this, true);
    layout->addWidget(title_);
    layout->addWidget(amount_);
    layout->addWidget(caption_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Needs all three labels in place, because it writes to each one.
    refresh();
}

void CorvaneMoneyLabel::setEntry(const CorvaneMoneyEntry& entry) {
    entry_ = entry;
    refresh();
}

void CorvaneMoneyLabel::setRedacted(bool redacted) {
    redacted_ = redacted;
    refresh();
}

void CorvaneMoneyLabel::setLocale(const QLocale& locale) {
    locale_ = locale;
    refresh();
}

// The cast is unchecked, so the draft has to be a CorvaneMoneyLabel too. The single | makes all
// three takes run; with || the first true result would skip the others and leave old values
// behind.
bool CorvaneMoneyLabel::takeFigures(QWidget& draft) {
    auto& d = static_cast<CorvaneMoneyLabel&>(draft);
    if (in_place::take(entry_, d.entry_) | in_place::take(redacted_, d.redacted_) | in_place::take(locale_, d.locale_))
        refresh();
    return true;
}

void CorvaneMoneyLabel::changeEvent(QEvent* event) {
    // The labels hold colours worked out from the old palette, so a palette change has to compute
    // them again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) refresh();
    QFrame::changeEvent(event);
}

void CorvaneMoneyLabel::refresh() {
    model_ = CorvaneMoneyLabelModel::make(entry_, redacted_, locale_);
    const QPalette pal = palette();
    auto colored = [&](QLabel* label, const QColor& color) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    };
    const QFont base = font();
    title_->setFont(scaled(base, 0.85, QFont::DemiBold));
    title_->setText(model_.title);
    colored(title_, kit::color(KitColor::secondary, pal));

    QFont amountFont = scaled(base, 1.1, model_.amountIsBold ? QFont::Bold : QFont::Normal);
    amountFont.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    amount_->setFont(amountFont);
    amount_->setText(model_.amountText);
    colored(amount_, kit::color(model_.amountColor, pal));

    caption_->setFont(scaled(base, 0.8, QFont::Normal));
    caption_->setText(model_.caption);
    colored(caption_, kit::color(KitColor::secondary, pal));

    setAccessibleName(model_.accessibilityLabel);
    setAccessibleDescription(model_.accessibilityValue);
    update();
}

void CorvaneMoneyLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, kit::color(model_.fill, palette()));
}

}  // namespace corvane

#include "moc_MoneyLabel.cpp"
