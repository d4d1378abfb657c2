#include "app/screens/providers/connect/ConnectSheetKit.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/kit/appearance.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/InlineMarkdown.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane::connect_ui {

namespace {
QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}
}  // namespace

bool isDark(const QWidget* widget) { return platform::isDarkPalette(widget ? widget->palette() : QPalette()); }

QColor color(ConnectTint tint, const QWidget* widget) {
    using Color = ConnectTint::Color;
    const bool dark = isDark(widget);
    const QPalette palette = widget ? widget->palette() : QPalette();
    QColor base;
    switch (tint.color) {
    case Color::orange: base = dark ? QColor(255, 159, 10) : QColor(201, 104, 0); break;
    case Color::green: base = dark ? QColor(48, 209, 88) : QColor(36, 138, 61); break;
    case Color::red: base = dark ? QColor(255, 69, 58) : QColor(215, 0, 21); break;
    case Color::secondary: base = palette.color(QPalette::PlaceholderText); break;
    case Color::accent: base = namedColor(CorvaneNamedColor::accent, dark); break;
    case Color::systemYellow: base = dark ? QColor(255, 214, 10) : QColor(255, 204, 0); break;
    case Color::systemGreen: base = dark ? QColor(48, 209, 88) : QColor(52, 199, 89); break;
    case Color::systemRed: base = dark ? QColor(255, 69, 58) : QColor(255, 59, 48); break;
    case Color::quaternary: base = withAlpha(palette.color(QPalette::WindowText), 0.1); break;
    }
    return withAlpha(base, tint.opacity);
}

void setSymbol(QLabel* label, const QString& name, const QColor& c, int size) {
    label->setPixmap(platform::Symbols::tintedIcon(name, c, QSize(size, size)).pixmap(size, size));
    label->setFixedSize(size, size);
}

QLabel* symbol(const QString& name, const QColor& c, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    setSymbol(label, name, c, size);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    fill(line, withAlpha(line->palette().color(QPalette::WindowText), 0.12));
    return line;
}

void fill(QWidget* widget, const QColor& c, int radius) {
    if (widget->objectName().isEmpty()) widget->setObjectName(QStringLiteral("connectFill%1").arg(quintptr(widget)));
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                              .arg(widget->objectName(), kit::styleSheetColor(c))
                              .arg(radius));
}

QFrame* panel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("connectPanel%1").arg(quintptr(frame)));
    const QPalette p = frame->palette();
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                             .arg(frame->objectName(), kit::styleSheetColor(p.color(QPalette::Base)),
                                  kit::styleSheetColor(withAlpha(p.color(QPalette::WindowText), 0.08))));
    return frame;
}

QLabel* text(const QString& content, QWidget* parent, bool small, bool secondary) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    if (content.contains(QLatin1Char('`'))) {
        kit::setInlineMarkdown(label, content);
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(content);
    }
    if (small) {
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        label->setFont(f);
    }
    if (secondary) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
        label->setPalette(p);
    }
    return label;
}

QWidget* disclosureGroup(const QString& title, QWidget* content, QWidget* parent, const QString& spokenTitle) {
    auto* group = new QWidget(parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* toggle = new QToolButton(group);
    toggle->setText(title);
    toggle->setAccessibleName(spokenTitle.isEmpty() ? title : spokenTitle);
    toggle->setCheckable(true);
    toggle->setChecked(false);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    // A disclosure, not a push button: no pressed face while open.
    toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    column->addWidget(toggle);
    content->setParent(group);
    content->setVisible(false);
    column->addWidget(content);
    // Open or closed as the person left it when the page is drawn again.
    in_place::setOwnState(toggle);
    in_place::setOwnState(content);
    in_place::setOwnWiring(toggle);
    QObject::connect(toggle, &QToolButton::toggled, content, [toggle, content](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(open);
    });
    return group;
}

void setTextColor(QWidget* widget, const QColor& c) {
    if (qobject_cast<QPushButton*>(widget)) {
        widget->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: palette(mid); }")
                                  .arg(kit::styleSheetColor(c)));
        return;
    }
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(kit::styleSheetColor(c)));
}

void setTitle(QPushButton* button, const QString& title) {
    button->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setAccessibleName(title);
}

namespace {
class Spinner final : public QWidget {
public:
    Spinner(QWidget* parent, int size) : QWidget(parent) {
        setFixedSize(size, size);
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::PlaceholderText), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.drawArc(r, -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};
}  // namespace

QWidget* spinner(QWidget* parent, int size) { return new Spinner(parent, size); }

QLabel* bold(QLabel* label, double scale) {
    QFont f = label->font();
    f.setBold(true);
    if (scale != 1.0) f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

namespace {
QPushButton* rejectingSheetButton(const QString& title, QDialog* sheet, QWidget* parent) {
    auto* button = new QPushButton(parent);
    setTitle(button, title);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, sheet, &QDialog::reject);
    return button;
}
}  // namespace

QWidget* titleBar(const QString& title, const QString& closeTitle, QDialog* sheet, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(48);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    auto* label = bold(new QLabel(title, bar));
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 1);
    auto* close = rejectingSheetButton(closeTitle, sheet, bar);
    close->setIcon(platform::Symbols::tintedIcon(QStringLiteral("xmark.circle"),
                                                 sheet->palette().color(QPalette::ButtonText)));
    row->addWidget(close);
    fill(bar, sheet->palette().color(QPalette::Base));
    return bar;
}

QWidget* introBand(const QString& symbolName, const QString& title, const QString& subtitle,
                   const QString& cancelTitle, QDialog* sheet, QWidget* parent) {
    auto* band = new QWidget(parent);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(16, 10, 16, 12);
    row->addWidget(symbol(symbolName, color({ConnectTint::Color::accent}, sheet), 22, band), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* heading = bold(new QLabel(title, band), 1.15);
    heading->setTextFormat(Qt::PlainText);
    lines->addWidget(heading);
    lines->addWidget(text(subtitle, band, true, true));
    row->addLayout(lines, 1);
    if (!cancelTitle.isEmpty()) row->addWidget(rejectingSheetButton(cancelTitle, sheet, band), 0, Qt::AlignTop);
    fill(band, sheet->palette().color(QPalette::Base));
    return band;
}

void StatusBand::show(const QString& iconName, ConnectTint iconColor, const QString& message, ConnectTint textColor,
                      ConnectTint background) const {
    const bool busy = iconName.isEmpty() && progress;
    if (progress) progress->setVisible(busy);
    icon->setVisible(!busy);
    if (!busy) setSymbol(icon, iconName, color(iconColor, row), 16);
    text->setText(message);
    setTextColor(text, color(textColor, row));
    fill(row, color(background, row));
}

namespace {
StatusBand makeStatusBand(QWidget* parent, bool signIn) {
    StatusBand band;
    band.row = new QWidget(parent);
    auto* layout = new QHBoxLayout(band.row);
    layout->setContentsMargins(16, signIn ? 8 : 10, 16, signIn ? 8 : 10);
    if (signIn) {
        band.progress = spinner(band.row, 14);
        layout->addWidget(band.progress, 0, Qt::AlignTop);
    }
    band.icon = new QLabel(band.row);
    band.text = text(QString(), band.row, signIn);
    band.text->setTextFormat(Qt::PlainText);
    layout->addWidget(band.icon, 0, Qt::AlignTop);
    layout->addWidget(band.text, 1);
    return band;
}
}  // namespace

StatusBand statusBand(QWidget* parent) { return makeStatusBand(parent, true); }

StatusBand bannerBand(QWidget* parent) { return makeStatusBand(parent, false); }

QVBoxLayout* browserArea(QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("webArea"));
    area->setMinimumHeight(260);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QWidget* footer(QWidget* parent, std::initializer_list<QWidget*> lines) {
    auto* band = new QWidget(parent);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    for (QWidget* line : lines) column->addWidget(line);
    fill(band, parent->palette().color(QPalette::Base));
    return band;
}

}  // namespace corvane::connect_ui
