#include "app/menubar/MenuBarContentView.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QVariantAnimation>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "app/WindowRouter.h"
#include "app/screens/today/TodayCards.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/CardChrome.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PaceProgressBar.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

namespace corvane {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString trText(const char* english) { return QCoreApplication::translate("MenuBarPopover", english); }

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// One line that ends in "…" when it has less room than its text; it may
// shrink to nothing, so long provider names never widen the column.
class ElidedLabel : public QLabel, public in_place::Figures {
public:
    using QLabel::QLabel;
    bool takeFigures(QWidget&) override { return true; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QRect box = contentsRect();
        p.drawText(box, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

enum class Lines { wrap, one };

// Provider texts are shown as written, never as rich text.
QLabel* textLabel(const QString& text, qreal points, QFont::Weight weight, const QColor& colour,
                  Lines lines = Lines::wrap) {
    QLabel* label = lines == Lines::one ? new ElidedLabel(text) : new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Monospaced digits: the fonts we ship with draw their digits at one width;
// Qt 6.4 has no per-label font feature switch.
QLabel* digits(QLabel* label) { return label; }


// Text glyphs for a symbol without a bundled image (the popover's own symbols all have one).
QString fallbackGlyph(const QString& symbol) {
    static const QHash<QString, QString> glyphs = {
        {"sparkle", QString::fromUtf8("\u2726")},          {"sparkles", QString::fromUtf8("\u2726")},
        {"atom", QString::fromUtf8("\u269B")},             {"circle.hexagongrid", QString::fromUtf8("\u2B21")},
        {"diamond", QString::fromUtf8("\u25C7")},          {"circle.dotted", QString::fromUtf8("\u25CC")},
        {"square.grid.2x2", QString::fromUtf8("\u25A6")},  {"flame", QString::fromUtf8("\u2668")},
        {"pin", QString::fromUtf8("\u26B2")},              {"gearshape", QString::fromUtf8("\u2699")},
        {"power", QString::fromUtf8("\u233D")},            {"rectangle.expand.vertical", QString::fromUtf8("\u21D5")},
        {"arrow.counterclockwise", QString::fromUtf8("\u21BA")},
        {"gauge.with.dots.needle.67percent", QString::fromUtf8("\u25D4")},
    };
    return glyphs.value(symbol, QString::fromUtf8("\u2022"));
}

QLabel* symbolLabel(const std::string& name, const QColor& colour, int pixels, QWidget* parent = nullptr) {
    const QString symbol = q(name);
    auto* label = new QLabel(parent);
    label->setAccessibleName(QString());
    if (platform::Symbols::hasBundledGlyph(symbol)) {
        label->setPixmap(platform::Symbols::tintedIcon(symbol, colour, QSize(pixels, pixels)).pixmap(pixels, pixels));
    } else {
        label->setText(fallbackGlyph(symbol));
        QFont font = label->font();
        font.setPixelSize(pixels);
        font.setBold(true);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A filled circle of one colour.
class Dot : public QWidget {
public:
    Dot(int side, QColor colour, QWidget* parent = nullptr) : QWidget(parent), colour_(colour) {
        setFixedSize(side, side);
    }
    void setColour(QColor colour) {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(rect());
    }

private:
    QColor colour_;
};

// A rounded panel of one fill and hairline, drawn with a style sheet so its
// children keep their own palettes.
QFrame* panel(const QString& name, const QColor& fill, const QColor& stroke, int radius, QWidget* parent = nullptr) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, kit::styleSheetColor(fill), kit::styleSheetColor(stroke))
                             .arg(radius));
    return frame;
}

// A faint 1-px separator line.
QFrame* hairline(const QPalette& pal, bool vertical) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(kit::styleSheetColor(withAlpha(kit::color(KitColor::primary, pal), 0.15))));
    return line;
}

// With no scroll bar shown, a mouse's vertical wheel is the only way to reach
// the chips past the column's edge: it moves the strip sideways.
class SidewaysWheel : public QObject {
public:
    explicit SidewaysWheel(QScrollArea* scroll) : QObject(scroll), scroll_(scroll) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        if (delta.y() == 0 || std::abs(delta.x()) >= std::abs(delta.y())) return false;
        QScrollBar* bar = scroll_->horizontalScrollBar();
        if (bar->maximum() <= bar->minimum()) return false;
        bar->setValue(bar->value() - delta.y() * bar->singleStep() / 40);
        return true;
    }

private:
    QScrollArea* scroll_;
};

// A strip with no control in it is a Tab stop of its own: the arrow keys
// move it a tile at a time, Page Up and Down a view, Home and End to its
// ends. A ring over it (taking no clicks, moving nothing) shows the focus.
class SidewaysKeys : public QObject {
public:
    SidewaysKeys(QScrollArea* scroll, int step) : QObject(scroll), scroll_(scroll), ring_(new Ring(scroll)) {
        scroll->horizontalScrollBar()->setSingleStep(step);
        ring_->hide();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            ring_->raise();
            ring_->show();
            break;
        case QEvent::FocusOut: ring_->hide(); break;
        case QEvent::Resize: ring_->setGeometry(scroll_->rect()); break;
        case QEvent::KeyPress: return scrolled(static_cast<QKeyEvent*>(event)->key());
        default: break;
        }
        return false;
    }

private:
    class Ring : public QWidget {
    public:
        explicit Ring(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    };

    bool scrolled(int key) {
        QScrollBar* bar = scroll_->horizontalScrollBar();
        switch (key) {
        case Qt::Key_Left: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
        case Qt::Key_Right: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
        case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
        case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
        case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); return true;
        case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); return true;
        default: return false;
        }
    }

    QScrollArea* scroll_;
    QWidget* ring_;
};

// Around each control of a strip: room for the keyboard focus ring.
constexpr int ringRoom = 3;
// The narrowest tile of the quota rail, and the step its arrow keys move.
constexpr int railTileWidth = 76;

QScrollArea* horizontalScroller(const QString& name, QWidget* content, const QString& accessible) {
    auto* scroll = new QScrollArea;
    scroll->viewport()->installEventFilter(new SidewaysWheel(scroll));
    scroll->setObjectName(name);
    scroll->setAccessibleName(accessible);
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(false);
    scroll->setWidget(content);
    content->adjustSize();
    scroll->setFixedHeight(content->sizeHint().height());
    scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

// A chip of the filter strip: a checkable button among its siblings (one is
// chosen), face with symbol, title and usage bar. Tab reaches the chosen
// chip, the arrow keys move along the strip, Space or Return chooses.
class FilterChip : public QAbstractButton, public in_place::Figures {
public:
    static constexpr int maximumChipTitleWidth = 150;
    bool takeFigures(QWidget& draft) override {
        auto& d = static_cast<FilterChip&>(draft);
        if (in_place::take(fill_, d.fill_) | in_place::take(stroke_, d.stroke_)) update();
        return true;
    }
    FilterChip(const PopoverFilterChip& chip, const QPalette& pal) {
        setObjectName(QStringLiteral("providerFilterChip"));
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setAutoExclusive(true);
        setChecked(chip.selected);
        // One stop for the strip: the chosen chip; the arrows reach the others.
        setFocusPolicy(chip.selected ? Qt::StrongFocus : Qt::ClickFocus);
        const QColor accent = kit::color(KitColor::accent, pal);
        fill_ = chip.selected ? withAlpha(accent, 0.14) : withAlpha(pal.color(QPalette::Base), 0.7);
        stroke_ = chip.selected ? withAlpha(accent, 0.4) : withAlpha(kit::color(KitColor::primary, pal), 0.06);
        setMinimumWidth(50);
        setAccessibleName(q(menubar_money::filledTranslation("MenuBarPopover", "Show %@ providers", "%@", chip.title)));
        setAccessibleDescription(q(chip.usageText));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 6, 8, 6);
        column->setSpacing(4);
        auto* face = new QHBoxLayout;
        face->setSpacing(4);
        const QColor ink = chip.selected ? accent : kit::color(KitColor::primary, pal);
        face->addWidget(symbolLabel(chip.symbol, ink, 11));
        // The provider's whole name on one line; a very long one ends in an
        // ellipsis and is whole in the tooltip.
        auto* title = textLabel(q(chip.title), 8, QFont::DemiBold, ink, Lines::one);
        title->setObjectName(QStringLiteral("providerFilterTitle"));
        title->setMaximumWidth(maximumChipTitleWidth);
        setToolTip(q(chip.title));
        face->addWidget(title);
        column->addLayout(face);
        auto* bar = new PaceProgressBar(chip.fraction, std::nullopt, kit::color(chip.tint, pal), 3);
        bar->setObjectName(QStringLiteral("providerFilterBar"));
        // As wide as the face, not the bar's own preferred width.
        bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(bar);
    }
    QSize sizeHint() const override { return layout()->totalSizeHint(); }
    QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(stroke_, 1));
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const QList<FilterChip*> chips = siblings();
        const int at = int(chips.indexOf(this));
        int to = at;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: to = at - 1; break;
        case Qt::Key_Right:
        case Qt::Key_Down: to = at + 1; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = int(chips.size()) - 1; break;
        default: QAbstractButton::keyPressEvent(event); return;
        }
        if (to < 0 || to >= chips.size() || to == at) return;
        // Moving the focus chooses nothing: the popup's content would change
        // under every key press otherwise. The chip reached is the strip's Tab
        // stop from now on (and shows the focus ring, which goes to Tab stops).
        for (FilterChip* chip : chips) chip->setFocusPolicy(chip == chips[to] ? Qt::StrongFocus : Qt::ClickFocus);
        chips[to]->setFocus(to < at ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* strip = qobject_cast<QScrollArea*>(w)) {
                strip->ensureWidgetVisible(this, 0, 0);
                break;
            }
    }

private:
    QList<FilterChip*> siblings() const {
        QList<FilterChip*> out;
        if (QWidget* row = parentWidget())
            for (QObject* child : row->children())
                if (auto* chip = dynamic_cast<FilterChip*>(child); chip && !chip->isHidden()) out << chip;
        return out;
    }

    QColor fill_;
    QColor stroke_;
};

QPushButton* plainButton(const QString& text, const std::string& symbol, const QColor& colour, qreal points,
                         const QString& name) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setText(symbol.empty() ? text : fallbackGlyph(q(symbol)) + (text.isEmpty() ? QString() : QStringLiteral(" ") + text));
    if (platform::Symbols::hasBundledGlyph(q(symbol))) {
        button->setText(text);
        button->setIcon(platform::Symbols::tintedIcon(q(symbol), colour, QSize(12, 12)));
    }
    QFont font = button->font();
    font.setPointSizeF(points);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 1px 2px; text-align: left; }")
                              .arg(kit::styleSheetColor(colour)));
    button->setAccessibleName(text);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWidget* hbox(int spacing, std::initializer_list<QWidget*> widgets, bool stretchAfter = false) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets) {
        if (w)
            layout->addWidget(w);
        else
            layout->addStretch(1);  // a null entry is a spacer
    }
    if (stretchAfter) layout->addStretch(1);
    return row;
}

}  // namespace

// ---- the ring ----

GaugeRing::GaugeRing(double percent, QColor tint, QString text, QWidget* parent, qreal stroke, int textPixels)
    : QWidget(parent), percent_(std::clamp(percent, 0.0, 1.0)), tint_(tint), text_(std::move(text)), stroke_(stroke),
      textPixels_(textPixels) {
    setObjectName(QStringLiteral("gaugeRing"));
    setFixedSize(86, 86);
}

bool GaugeRing::takeFigures(QWidget& draft) {
    auto& d = static_cast<GaugeRing&>(draft);
    if (in_place::take(percent_, d.percent_) | in_place::take(tint_, d.tint_) | in_place::take(text_, d.text_) |
        in_place::take(stroke_, d.stroke_) | in_place::take(textPixels_, d.textPixels_))
        update();
    return true;
}

void GaugeRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = stroke_;
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.setPen(QPen(withAlpha(kit::color(KitColor::secondary, palette()), 0.16), stroke, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    if (percent_ > 0) {
        p.setPen(QPen(tint_, stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise from 3 o'clock in 1/16 degrees.
        p.drawArc(ring, 90 * 16, -int(std::lround(percent_ * 360 * 16)));
    }
    QFont font = p.font();
    font.setPixelSize(textPixels_);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(kit::color(KitColor::primary, palette()));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- the column ----

MenuBarContentView::MenuBarContentView(Sources sources, Now now, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), now_(std::move(now)) {
    setObjectName(QStringLiteral("menuBarContentView"));
    setFixedWidth(MenuBarPopover::columnWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    column_ = new QVBoxLayout(this);
    const int pad = MenuBarPopover::columnPadding;
    column_->setContentsMargins(pad, pad, pad, pad);
    column_->setSpacing(12);
    buildHeader(column_);

    auto& store = sources_.store;
    connect(&store, &ProviderStore::providersChanged, this, &MenuBarContentView::scheduleRebuild);
    connect(&store, &ProviderStore::privacyChanged, this, &MenuBarContentView::scheduleRebuild);
    connect(&store, &ProviderStore::monthlyBudgetUSDChanged, this, &MenuBarContentView::scheduleRebuild);
    connect(&store, &ProviderStore::budgetMonitoringEnabledChanged, this, &MenuBarContentView::scheduleRebuild);
    connect(&sources_.prefs, &MenuBarPreferences::changed, this, &MenuBarContentView::scheduleRebuild);
    connect(&sources_.windows, &ProviderSortPreferenceStore::windowSelectionChanged, this,
            &MenuBarContentView::scheduleRebuild);
    rebuildNow();
}

PopoverInput MenuBarContentView::input() const {
    return PopoverInput{StatusLabelInput::of(sources_.store, sources_.windows.windowSelection(), now_()), selection_};
}

void MenuBarContentView::setProviderSelection(MenuBarProviderSelection selection) {
    selection_ = std::move(selection);
    rebuildNow();
}

void MenuBarContentView::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_) rebuildNow();
    });
}

void MenuBarContentView::buildHeader(QVBoxLayout* column) {
    const QPalette pal = palette();
    const QColor accent = kit::color(KitColor::accent, pal);
    const QColor secondary = kit::color(KitColor::secondary, pal);

    auto* refresh = plainButton(trText("Refresh"), "arrow.clockwise", accent, 8, QStringLiteral("popoverRefresh"));
    // Spoken by what each does and to what; the shown word starts the name.
    refresh->setAccessibleName(trText("Refresh all providers"));
    connect(refresh, &QPushButton::clicked, this, [this] { sources_.refresh.run(); });
    auto* divider = hairline(pal, true);
    divider->setFixedHeight(14);
    viewButton_ = new QToolButton;
    viewButton_->setObjectName(QStringLiteral("popoverViewMenu"));
    viewButton_->setText(trText("View"));
    viewButton_->setIcon(platform::Symbols::tintedIcon(QStringLiteral("gearshape"), accent, QSize(12, 12)));
    viewButton_->setIconSize(QSize(12, 12));
    viewButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    viewButton_->setAccessibleName(trText("View options"));
    viewButton_->setPopupMode(QToolButton::InstantPopup);
    viewButton_->setAutoRaise(true);
    viewButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; } "
                                              "QToolButton::menu-indicator { image: none; }")
                                   .arg(kit::styleSheetColor(accent)));
    QFont small = viewButton_->font();
    small.setPointSizeF(8);
    viewButton_->setFont(small);
    buildViewMenu();
    auto* openMain = plainButton(QString(), "rectangle.expand.vertical", secondary, 10,
                                 QStringLiteral("popoverOpenMainWindow"));
    openMain->setToolTip(trText("Open main window"));
    openMain->setAccessibleName(trText("Open main window"));
    connect(openMain, &QPushButton::clicked, this, [this] { sources_.router.showMainWindow(std::nullopt); });
    auto* header = hbox(8, {refresh, divider, viewButton_, nullptr, openMain});
    header->setObjectName(QStringLiteral("popoverHeader"));
    header->layout()->setContentsMargins(0, 0, 0, 4);  // 4 px more below the header
    column->addWidget(header);

    auto* gauge = symbolLabel("gauge.with.dots.needle.67percent", accent, 13);
    auto* title = textLabel(QStringLiteral("Corvane"), 11, QFont::Bold, kit::color(KitColor::primary, pal));
    title->setObjectName(QStringLiteral("popoverTitle"));
    titleDot_ = new QLabel;
    titleDot_->setObjectName(QStringLiteral("popoverAttentionDot"));
    titleDot_->setFixedSize(6, 6);
    version_ = textLabel(QString(), 7.5, QFont::Normal, secondary);
    version_->setObjectName(QStringLiteral("popoverCoreVersion"));
    auto* titleRow = hbox(6, {gauge, title, titleDot_, nullptr, version_});
    titleRow->setObjectName(QStringLiteral("popoverTitleRow"));
    column->addWidget(titleRow);
}

// Made once with the header: a rebuild only moves the style's check mark.
void MenuBarContentView::buildViewMenu() {
    auto* menu = new QMenu(viewButton_);
    menu->setObjectName(QStringLiteral("popoverViewMenuList"));
    viewButton_->setMenu(menu);
    QMenu* styles = menu->addMenu(trText("View style"));
    styles->setObjectName(QStringLiteral("popoverViewStyleMenu"));
    styles->menuAction()->setObjectName(QStringLiteral("popoverViewStyle"));
    styleGroup_ = new QActionGroup(styles);
    styleGroup_->setExclusive(true);
    // The three style names are shown as written.
    const std::pair<MenuBarContentStyle, const char*> entries[] = {
        {MenuBarContentStyle::compact, "Compact"}, {MenuBarContentStyle::bento, "Bento"}, {MenuBarContentStyle::gauge, "Gauge"}};
    for (const auto& [style, title] : entries) {
        QAction* action = styles->addAction(QString::fromLatin1(title));
        action->setObjectName(QStringLiteral("popoverStyle_") + QString::fromLatin1(title));
        action->setCheckable(true);
        action->setData(int(style));
        styleGroup_->addAction(action);
        connect(action, &QAction::triggered, this, [this, s = style] { sources_.prefs.setContentStyle(s); });
    }
    menu->addSeparator();
    const std::pair<MenuBarDisplayMode, const char*> modes[] = {
        {MenuBarDisplayMode::budgetTotal, QT_TRANSLATE_NOOP("MenuBarPopover", "Budget total")},
        {MenuBarDisplayMode::specificWindow, QT_TRANSLATE_NOOP("MenuBarPopover", "Specific window")},
        {MenuBarDisplayMode::mostRecentChange, QT_TRANSLATE_NOOP("MenuBarPopover", "Most recent change")}};
    for (const auto& [mode, title] : modes) {
        QAction* action = menu->addAction(trText(title));
        action->setObjectName(QStringLiteral("popoverMode_") + q(menubar_display_mode::rawValue(mode)));
        connect(action, &QAction::triggered, this, [this, m = mode] {
            sources_.prefs.setDisplayMode(m);
            sources_.prefs.setPinnedWindows({});
        });
    }
    menu->addSeparator();
    QAction* settings = menu->addAction(trText("Open Settings > Tray"));
    settings->setObjectName(QStringLiteral("popoverOpenSettings"));
    connect(settings, &QAction::triggered, this, [this] {
        // The router writes the main window's section and tells it so.
        sources_.router.showMainWindow(CorvaneDeepLinkRoute::of(CorvaneDeepLinkRoute::Kind::settings));
    });
}

void MenuBarContentView::checkCurrentStyle() {
    const int current = int(sources_.prefs.contentStyle());
    for (QAction* action : styleGroup_->actions())
        if (action->data().toInt() == current && !action->isChecked()) action->setChecked(true);
}

void MenuBarContentView::reconcileCatalogue() {
    const PopoverInput in = input();
    auto catalogue =
        MenuBarPopover::todayInput(MenuBarPopover::filteredProviders(in, sources_.prefs), in.store.now).windowDisplayCatalog();
    if (catalogue_ == catalogue) return;
    catalogue_ = catalogue;
    sources_.windows.reconcileWindows(catalogue);
}

void MenuBarContentView::rebuildNow() {
    rebuildPending_ = false;
    reconcileCatalogue();
    const PopoverInput in = input();
    const QPalette pal = palette();
    const bool attention = MenuBarLabel::needsAttention(in.store.providers);
    const QColor dot = kit::color(attention ? KitColor::accentSecondary : KitColor::accent, pal);
    auto paintDot = [&](QLabel* label) {
        label->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(kit::styleSheetColor(dot)));
    };
    paintDot(titleDot_);
    titleDot_->setAccessibleName(q(MenuBarPopover::attentionText(attention)));
    if (version_->text().isEmpty() && sources_.coreVersion)
        version_->setText(q(MenuBarPopover::coreVersionText(sources_.coreVersion())));
    checkCurrentStyle();

    // A new content style cross-fades from a picture of the old body while the popover is open.
    const auto style = sources_.prefs.contentStyle();
    const bool styleChanged = lastStyle_ && *lastStyle_ != style;
    lastStyle_ = style;
    QPixmap before;
    QPoint beforeAt;
    if (styleChanged && body_ && isVisible()) {
        before = body_->grab();
        beforeAt = body_->pos();
    }
    // Drawn afresh and laid over what is shown, so a chip, a pin button or the
    // scrolled strip keeps its place while figures change.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("popoverBody"));
    in_place::setOwnState(body);  // the cross-fade's effect is its own
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(filterStrip(in));
    const auto visible = MenuBarPopover::visibleProviders(in.store.providers, sources_.prefs);
    const auto rail = MenuBarPopover::quotaRailProviders(visible);
    if (!rail.empty())
        layout->addWidget(quotaRail(rail, MenuBarMoneyPrivacy::of(in.store.privacy).moneyHidden, in.store.now));
    if (auto line = MenuBarPopover::burnRateLine(in, sources_.prefs, sources_.history))
        layout->addWidget(burnRateLine(*line));
    layout->addWidget(usageSection(in));
    auto* divider = hairline(pal, false);
    divider->setObjectName(QStringLiteral("popoverDivider"));
    layout->addWidget(divider);
    // Header (0), title row (1), then the body; the footer follows it.
    in_place::show(body_, column_, 2, body);
    body_->show();  // counted by the column's size at once, not after the queued show

    if (!badge_) {
        const QColor accent = kit::color(KitColor::accent, pal);
        auto* openCorvane = plainButton(trText("Open Corvane"), "rectangle.expand.vertical", accent, 9,
                                        QStringLiteral("popoverOpenCorvane"));
        connect(openCorvane, &QPushButton::clicked, this, [this] { sources_.router.showMainWindow(std::nullopt); });
        auto* quit = plainButton(trText("Quit"), "power", kit::color(KitColor::secondary, pal), 9,
                                 QStringLiteral("popoverQuit"));
        quit->setAccessibleName(trText("Quit Corvane"));
        connect(quit, &QPushButton::clicked, this, [this] {
            if (sources_.quit) sources_.quit();
        });
        auto* buttons = new QWidget;
        buttons->setObjectName(QStringLiteral("popoverFooterButtons"));
        auto* stack = new QVBoxLayout(buttons);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        stack->addWidget(openCorvane);
        stack->addWidget(quit);
        column_->addWidget(buttons);
        footerDot_ = new QLabel;
        footerDot_->setFixedSize(6, 6);
        badge_ = new MenuBarDataAgeView(/*compact=*/false, [this] { return now_(); });
        auto* status = hbox(6, {footerDot_, badge_}, true);
        status->setObjectName(QStringLiteral("popoverFooterStatus"));
        column_->addWidget(status);
    }
    paintDot(footerDot_);
    badge_->setReadAt(oldestSourceReadAt(visible));
    ++rebuilds_;
    fitHeight();
    if (!before.isNull()) crossFade(before, beforeAt);
}

namespace {

// Lays out every part from the innermost out, so each size the column adds
// up is the current one, also while the popup is closed: Qt lays out only
// what is shown, and otherwise only after the event that changed it.
void settleLayouts(QWidget* root) {
    const QList<QWidget*> parts = root->findChildren<QWidget*>();
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (QLayout* layout = (*it)->layout(); layout && !(*it)->isWindow()) layout->activate();
    root->layout()->activate();
}

}  // namespace

// The width stays fixed; the height follows the content.
void MenuBarContentView::fitHeight() {
    settleLayouts(this);
    const int height = column_->hasHeightForWidth() ? column_->totalHeightForWidth(width())
                                                    : column_->totalSizeHint().height();
    if (height != minimumHeight() || height != maximumHeight()) setFixedHeight(height);
}

void MenuBarContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitHeight();
}

// A part that changed after the rebuild (a text, the end of a fade) asks
// the column to lay itself out again: the height follows.
bool MenuBarContentView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible()) fitHeight();
    return handled;
}

// The popup gives its content the focus as it opens: the chosen chip takes
// it, so the keyboard starts at the filter.
void MenuBarContentView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    QWidget* target = nullptr;
    for (auto* chip : findChildren<QAbstractButton*>(QStringLiteral("providerFilterChip"))) {
        if (chip->isChecked()) {
            target = chip;
            break;
        }
        if (!target) target = chip;  // none chosen: the first
    }
    if (!target) target = findChild<QPushButton*>(QStringLiteral("popoverRefresh"));
    if (target) target->setFocus(event->reason());
}

void MenuBarContentView::crossFade(const QPixmap& before, QPoint at) {
    if (styleTransition_) styleTransition_->stop();  // its end removes the earlier picture
    auto* ghost = new QLabel(this);
    ghost->setObjectName(QStringLiteral("popoverStyleGhost"));
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(before);
    ghost->setGeometry(QRect(at, before.deviceIndependentSize().toSize()));
    auto* ghostFade = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(ghostFade);
    ghost->show();
    ghost->raise();
    QPointer<QWidget> body = body_;
    auto* bodyFade = new QGraphicsOpacityEffect(body);
    bodyFade->setOpacity(0);
    body->setGraphicsEffect(bodyFade);

    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("popoverStyleTransition"));
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QGraphicsOpacityEffect> fadeIn = bodyFade;
    connect(animation, &QVariantAnimation::valueChanged, ghost, [ghostFade, fadeIn](const QVariant& value) {
        const double t = value.toDouble();
        ghostFade->setOpacity(1 - t);
        if (fadeIn) fadeIn->setOpacity(t);
    });
    connect(animation, &QAbstractAnimation::finished, this, [ghost, body] {
        ghost->deleteLater();
        if (body) body->setGraphicsEffect(nullptr);  // drawn directly again
    });
    styleTransition_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* MenuBarContentView::filterStrip(const PopoverInput& in) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(ringRoom, ringRoom, ringRoom, ringRoom);
    layout->setSpacing(7);
    for (const auto& chip : MenuBarPopover::filterChips(in, sources_.prefs)) {
        auto selection = chip.slug ? MenuBarProviderSelection::provider(*chip.slug) : MenuBarProviderSelection::all();
        auto* face = new FilterChip(chip, palette());
        in_place::setKey(face, chip.slug ? q(*chip.slug) : QString());
        in_place::on(face, &QAbstractButton::clicked, [this, selection] { setProviderSelection(selection); });
        layout->addWidget(face);
    }
    return horizontalScroller(QStringLiteral("providerFilterStrip"), row, trText("Provider filter"));
}

QWidget* MenuBarContentView::quotaRail(const std::vector<Provider>& providers, bool hideMoney, Date now) {
    const QPalette pal = palette();
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(8);
    for (const auto& provider : providers) {
        const auto tile = MenuBarPopover::railTile(provider, hideMoney, now, sources_.history);
        auto* face = panel(QStringLiteral("quotaRailTile"), withAlpha(pal.color(QPalette::Base), 0.7),
                           withAlpha(kit::color(KitColor::primary, pal), 0.07), 10);
        face->setMinimumWidth(railTileWidth);
        auto* stack = new QVBoxLayout(face);
        stack->setContentsMargins(8, 7, 8, 7);
        stack->setSpacing(5);
        auto* header = new QHBoxLayout;
        header->setSpacing(5);
        header->addWidget(symbolLabel(tile.symbol, kit::color(KitColor::accent, pal), 11));
        header->addWidget(textLabel(q(tile.shortName), 8, QFont::DemiBold, kit::color(KitColor::primary, pal)));
        header->addSpacing(2);
        header->addStretch(1);
        if (tile.bankedResets) {
            const QColor bankedInk = kit::color(tile.bankedTint, pal);
            header->addWidget(symbolLabel("arrow.counterclockwise", bankedInk, 8));
            auto* badge = textLabel(q(menubar_money::filledTranslation("MenuBarPopover", "%lld", "%lld",
                                                                       std::to_string(*tile.bankedResets))),
                                    6.5, QFont::Bold, bankedInk);
            badge->setObjectName(QStringLiteral("quotaRailBankedResets"));
            header->addWidget(badge);
        }
        stack->addLayout(header);
        auto* usage = new QHBoxLayout;
        usage->setSpacing(3);
        auto* percent = digits(textLabel(q(tile.percentText), 8.5, QFont::Bold, kit::color(tile.percentTint, pal)));
        percent->setObjectName(QStringLiteral("quotaRailPercent"));
        usage->addWidget(percent, 0, Qt::AlignBaseline);
        usage->addWidget(textLabel(q(tile.windowName), 6.5, QFont::Medium, secondary), 0, Qt::AlignBaseline);
        usage->addStretch(1);
        stack->addLayout(usage);
        if (tile.credit) {
            auto* credit = digits(textLabel(q(*tile.credit), 6.5, QFont::Medium, secondary));
            credit->setObjectName(QStringLiteral("quotaRailCredit"));
            stack->addWidget(credit);
        }
        layout->addWidget(face);
    }
    auto* rail = horizontalScroller(QStringLiteral("quotaRail"), row, trText("Usage and quota wallet"));
    // Its tiles are figures, not controls: the rail itself takes the keys.
    rail->setFocusPolicy(Qt::StrongFocus);
    rail->setAccessibleDescription(trText("Left and Right arrow keys scroll the tiles"));
    rail->installEventFilter(new SidewaysKeys(rail, railTileWidth + layout->spacing()));
    return rail;
}

QWidget* MenuBarContentView::burnRateLine(const PopoverBurnRateLine& line) {
    const QPalette pal = palette();
    const QColor tint = kit::color(line.tint, pal);
    auto* frame = panel(QStringLiteral("pinnedBurnRateLine"), withAlpha(pal.color(QPalette::Base), 0.7),
                        Qt::transparent, 8);
    frame->setAccessibleName(
        q(menubar_money::filledTranslation("MenuBarPopover", "Pinned window burn rate: %@", "%@", line.text)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    row->addWidget(symbolLabel("flame", tint, 10), 0, Qt::AlignTop);
    row->addWidget(textLabel(q(line.title), 7.5, QFont::DemiBold, kit::color(KitColor::secondary, pal)), 0, Qt::AlignTop);
    auto* text = digits(textLabel(q(line.text), 7.5, QFont::Normal, tint));
    text->setWordWrap(true);
    text->setMaximumHeight(2 * text->fontMetrics().lineSpacing() + 2);
    row->addWidget(text, 1, Qt::AlignTop);
    return frame;
}

QWidget* MenuBarContentView::usageSection(const PopoverInput& in) {
    const auto style = sources_.prefs.contentStyle();
    const auto form = MenuBarPopover::form(style, in.store.windowSelection.has_value());
    const auto filtered = MenuBarPopover::filteredProviders(in, sources_.prefs);
    const auto& privacy = in.store.privacy;
    const Date now = in.store.now;
    auto* wrapper = new QWidget;
    wrapper->setObjectName(QStringLiteral("popoverUsageSection"));
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style == MenuBarContentStyle::bento ? 11 : 6);
    if (MenuBarPopover::showsBudgetSummary(style)) layout->addWidget(budgetSummary(in.store));
    // The API accounts in the style's own form, with their month's spend.
    auto addAccounts = [&] {
        const auto accounts = MenuBarPopover::apiAccounts(filtered);
        if (accounts.empty()) return;
        if (style == MenuBarContentStyle::bento)
            layout->addWidget(bento(MenuBarPopover::bentoTiles(accounts, sources_.prefs, privacy, now)));
        else
            layout->addWidget(providerRows(MenuBarPopover::providerList(accounts, sources_.prefs, privacy, now).rows,
                                           QStringLiteral("popoverAccountList")));
    };
    switch (form) {
        case PopoverForm::capacityCard: {
            // In place of the subscriptions' rows; no card at all without a window to show.
            const auto rows = MenuBarPopover::capacityRows(in, sources_.prefs);
            if (!rows.empty()) {
                auto* card = new TodayCapacityCard(rows, now, MenuBarPopover::capacityRowLabel, {});
                card->setObjectName(QStringLiteral("popoverCapacityCard"));
                layout->addWidget(card);
            }
            addAccounts();
            break;
        }
        case PopoverForm::compact:
            layout->addWidget(providerList(MenuBarPopover::providerList(filtered, sources_.prefs, privacy, now)));
            break;
        case PopoverForm::bento:
            if (!filtered.empty())
                layout->addWidget(bento(MenuBarPopover::bentoTiles(filtered, sources_.prefs, privacy, now)));
            break;
        case PopoverForm::gauge: {
            const auto gauge =
                MenuBarPopover::gauge(MenuBarPopover::riskWindows(filtered, in.store.windowSelection, now),
                                      sources_.prefs, now);
            layout->addWidget(gaugeView(gauge));
            // A filter with no window to put in front (an API account's chip) still shows its spend.
            if (!gauge.hero) addAccounts();
            break;
        }
    }
    return wrapper;
}

QWidget* MenuBarContentView::budgetSummary(const StatusLabelInput& in) {
    const QPalette pal = palette();
    const auto summary = MenuBarPopover::budgetSummary(in);
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("popoverBudgetSummary"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* caption = textLabel(q(summary.caption), 8.5, QFont::Normal, secondary);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(1);
    auto* headline = digits(textLabel(q(summary.headline), 10, QFont::DemiBold, kit::color(KitColor::primary, pal)));
    headline->setObjectName(QStringLiteral("popoverBudgetHeadline"));
    figures->addWidget(headline, 0, Qt::AlignRight);
    if (summary.warning) {
        auto* warning = textLabel(q(*summary.warning), 7.5, QFont::Normal, QColor(255, 149, 0));
        warning->setObjectName(QStringLiteral("popoverPriceNotSet"));
        figures->addWidget(warning, 0, Qt::AlignRight);
    } else if (summary.note) {
        auto* note = textLabel(q(*summary.note), 7.5, QFont::Normal, secondary);
        note->setObjectName(QStringLiteral("popoverPriceEstimated"));
        figures->addWidget(note, 0, Qt::AlignRight);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(caption, 0, Qt::AlignTop);
    top->addStretch(1);
    top->addLayout(figures);
    stack->addLayout(top);
    if (summary.bar) {
        auto* bar = new PaceProgressBar(*summary.bar, std::nullopt, kit::color(summary.barTint, pal), 5);
        bar->setObjectName(QStringLiteral("popoverBudgetBar"));
        stack->addWidget(bar);
    }
    auto* subtitle = digits(textLabel(q(summary.subtitle), 7.5, QFont::Normal, secondary));
    subtitle->setObjectName(QStringLiteral("popoverBudgetSubtitle"));
    stack->addWidget(subtitle);
    return block;
}

namespace {

QWidget* providerIcon(const PopoverProviderRow& row, int size, const QPalette& pal) {
    const QColor accent = row.accent.custom ? *row.accent.custom : kit::color(row.accent.role, pal);
    auto* icon = symbolLabel(row.symbol, accent, size / 2 + 1);
    icon->setFixedSize(size, size);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(kit::styleSheetColor(withAlpha(accent, 0.16))).arg(size / 2));
    return icon;
}

QWidget* trailingLabel(const PopoverTrailingLabel& label, const QPalette& pal) {
    using Kind = PopoverTrailingLabel::Kind;
    const QColor secondary = kit::color(KitColor::secondary, pal);
    switch (label.kind) {
        case Kind::none: return nullptr;
        case Kind::apiKey:
        case Kind::noKey: return textLabel(q(label.text), 7.5, QFont::Normal, secondary);
        case Kind::setPrice: return textLabel(q(label.text), 7.5, QFont::DemiBold, QColor(255, 149, 0));
        case Kind::price: {
            auto* price = textLabel(q(label.text), 8.5, QFont::Normal, secondary);
            if (!label.estimate) return price;
            return hbox(4, {price, textLabel(q(*label.estimate), 7.5, QFont::Normal, secondary)});
        }
    }
    return nullptr;
}

// The provider list wraps a long name onto a second line; the bento tile keeps one.
QWidget* rowHeader(const PopoverProviderRow& row, int iconSize, int spacing, QFont::Weight weight, const QPalette& pal,
                   int lines) {
    auto* name = textLabel(q(row.name), 9, weight, kit::color(KitColor::primary, pal),
                           lines > 1 ? Lines::wrap : Lines::one);
    name->setObjectName(QStringLiteral("popoverProviderName"));
    if (lines > 1) {
        name->setWordWrap(true);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMaximumHeight(lines * name->fontMetrics().lineSpacing());
    }
    name->setMinimumWidth(40);
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(providerIcon(row, iconSize, pal));
    layout->addWidget(name, 1);
    if (QWidget* trailing = trailingLabel(row.trailing, pal)) layout->addWidget(trailing);
    return header;
}

}  // namespace

QWidget* MenuBarContentView::providerList(const PopoverProviderList& list) {
    const QColor secondary = kit::color(KitColor::secondary, palette());
    auto* block = providerRows(list.rows, QStringLiteral("popoverProviderList"));
    auto* stack = static_cast<QVBoxLayout*>(block->layout());
    stack->setContentsMargins(0, 2, 0, 0);
    int at = 0;
    stack->insertWidget(at++, textLabel(q(list.header), 8.5, QFont::Normal, secondary));
    if (list.legend) stack->insertWidget(at++, textLabel(q(*list.legend), 7.5, QFont::Normal, secondary));
    if (list.more) {
        auto* more = textLabel(q(*list.more), 7.5, QFont::Normal, secondary);
        more->setObjectName(QStringLiteral("popoverMoreProviders"));
        stack->addWidget(more);
    }
    return block;
}

QWidget* MenuBarContentView::providerRows(const std::vector<PopoverProviderRow>& rows, const QString& name) {
    const QPalette pal = palette();
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* block = new QWidget;
    block->setObjectName(name);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    for (const auto& row : rows) {
        auto* rowWidget = new QWidget;
        rowWidget->setObjectName(QStringLiteral("popoverProviderRow"));
        in_place::setKey(rowWidget, q(row.slug));
        auto* rowStack = new QVBoxLayout(rowWidget);
        rowStack->setContentsMargins(0, 0, 0, 0);
        rowStack->setSpacing(2);
        rowStack->addWidget(rowHeader(row, 16, 6, QFont::Medium, pal, 2));
        for (const auto& w : row.windows) {
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("popoverWindowRow"));
            in_place::setKey(line, q(w.label));
            auto* lineStack = new QVBoxLayout(line);
            lineStack->setContentsMargins(2, 0, 0, 0);
            lineStack->setSpacing(2);
            auto* top = new QHBoxLayout;
            top->setSpacing(5);
            auto* title = textLabel(q(w.title), 8.5, QFont::Normal, kit::color(KitColor::primary, pal), Lines::one);
            top->addWidget(title, 1);
            auto* percent = digits(textLabel(q(w.percentText), 8.5, QFont::DemiBold, kit::color(w.percentTint, pal)));
            percent->setObjectName(QStringLiteral("popoverWindowPercent"));
            percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            percent->setMinimumWidth(38);
            top->addWidget(percent);
            auto* reset = digits(textLabel(q(w.resetText), 7.5, QFont::Normal, secondary));
            reset->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            reset->setFixedWidth(108);
            top->addWidget(reset);
            auto* pin = new QToolButton;
            pin->setObjectName(QStringLiteral("popoverPinButton"));
            pin->setAutoRaise(true);
            const QColor pinInk = w.pinned ? kit::color(KitColor::accent, pal) : withAlpha(secondary, 0.6);
            pin->setIcon(platform::Symbols::tintedIcon(QStringLiteral("pin"), pinInk, QSize(12, 12)));
            pin->setIconSize(QSize(12, 12));
            pin->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(kit::styleSheetColor(pinInk)));
            pin->setToolTip(trText("Pin to tray"));
            pin->setAccessibleName(q(w.pinAccessibleText));
            pin->setCheckable(false);
            pin->setProperty("pinned", w.pinned);
            pin->setEnabled(w.pinEnabled);
            in_place::on(pin, &QToolButton::clicked, [this, slug = row.slug, label = w.label] {
                sources_.prefs.togglePin(slug, label);
            });
            top->addWidget(pin);
            lineStack->addLayout(top);
            if (w.showsBar) lineStack->addWidget(new PaceProgressBar(w.percent, w.elapsed, kit::color(w.percentTint, pal), 3));
            if (w.paceText) lineStack->addWidget(digits(textLabel(q(*w.paceText), 7, QFont::Normal, kit::color(w.paceTint, pal))));
            rowStack->addWidget(line);
        }
        stack->addWidget(rowWidget);
    }
    return block;
}

QWidget* MenuBarContentView::bento(const std::vector<PopoverBentoTile>& tiles) {
    const QPalette pal = palette();
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("popoverBento"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);
    for (const auto& tile : tiles) {
        const QColor accent = tile.header.accent.custom ? *tile.header.accent.custom : kit::color(tile.header.accent.role, pal);
        auto* card = new CardChrome(nullptr, withAlpha(pal.color(QPalette::Base), 0.7), withAlpha(accent, 0.18));
        card->setObjectName(QStringLiteral("popoverBentoTile"));
        card->contentLayout()->setSpacing(7);
        card->contentLayout()->addWidget(rowHeader(tile.header, 18, 7, QFont::DemiBold, pal, 1));
        if (tile.monthToDate) {
            auto* amount = digits(textLabel(q(*tile.monthToDate), 8.5, QFont::DemiBold, kit::color(KitColor::primary, pal)));
            amount->setObjectName(QStringLiteral("popoverMonthToDate"));
            card->contentLayout()->addWidget(hbox(6, {textLabel(trText("Month to date"), 7.5, QFont::Normal, secondary), nullptr, amount}));
        }
        for (const auto& w : tile.windows) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("popoverBentoWindow"));
            auto* rowStack = new QVBoxLayout(row);
            rowStack->setContentsMargins(0, 0, 0, 0);
            rowStack->setSpacing(3);
            auto* line = new QHBoxLayout;
            line->setSpacing(5);
            line->addWidget(textLabel(q(w.shortLabel), 7.5, QFont::Normal, kit::color(KitColor::primary, pal)));
            line->addSpacing(4);
            line->addStretch(1);
            if (w.paceText) line->addWidget(textLabel(q(*w.paceText), 7, QFont::DemiBold, kit::color(w.paceTint, pal)));
            line->addWidget(digits(textLabel(q(w.percentText), 8.5, QFont::DemiBold, kit::color(w.percentTint, pal))));
            rowStack->addLayout(line);
            rowStack->addWidget(new PaceProgressBar(w.percent, w.elapsed, kit::color(w.percentTint, pal), 4));
            rowStack->addWidget(digits(textLabel(q(w.resetText), 7, QFont::Normal, secondary, Lines::one)));
            card->contentLayout()->addWidget(row);
        }
        stack->addWidget(card);
    }
    return block;
}

QWidget* MenuBarContentView::gaugeView(const PopoverGauge& gauge) {
    const QPalette pal = palette();
    const QColor secondary = kit::color(KitColor::secondary, pal);
    const QColor control = pal.color(QPalette::Button);
    if (!gauge.hero) {
        auto* card = new CardChrome(nullptr, control, withAlpha(kit::color(KitColor::primary, pal), 0.08));
        card->setObjectName(QStringLiteral("popoverGaugeEmpty"));
        auto* text = textLabel(trText("No subscription windows for this provider filter."), 8.5, QFont::Normal, secondary);
        text->setWordWrap(true);
        card->contentLayout()->addWidget(text);
        return card;
    }
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("popoverGauge"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);
    const QColor tint = kit::color(gauge.heroTint, pal);
    auto* card = new CardChrome(nullptr, control, withAlpha(tint, 0.22));
    card->setObjectName(QStringLiteral("popoverGaugeHero"));
    auto* hero = new QWidget;
    auto* heroRow = new QHBoxLayout(hero);
    heroRow->setContentsMargins(0, 0, 0, 0);
    heroRow->setSpacing(16);
    auto* ring = new GaugeRing(gauge.hero->percent, tint, q(gauge.heroPercentText));
    ring->setAccessibleName(q(gauge.heroAccessibleName));
    ring->setAccessibleDescription(q(gauge.heroPercentText));
    heroRow->addWidget(ring);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(textLabel(trText("Most at risk"), 7.5, QFont::DemiBold, secondary));
    texts->addWidget(textLabel(q(gauge.hero->providerName), 10.5, QFont::DemiBold, kit::color(KitColor::primary, pal), Lines::one));
    texts->addWidget(textLabel(q(gauge.heroShortLabel), 8.5, QFont::Normal, secondary));
    if (gauge.paceText) {
        const QColor pace = kit::color(gauge.paceTint, pal);
        auto* chip = digits(textLabel(q(*gauge.paceText), 7.5, QFont::DemiBold, pace));
        chip->setObjectName(QStringLiteral("popoverGaugePace"));
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 3px 7px;").arg(kit::styleSheetColor(withAlpha(pace, 0.14))));
        chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        texts->addWidget(chip, 0, Qt::AlignLeft);
    }
    texts->addStretch(1);
    heroRow->addLayout(texts, 1);
    card->setContent(hero);
    stack->addWidget(card);
    for (const auto& row : gauge.rows) {
        auto* name = textLabel(q(row.providerName), 8.5, QFont::Medium, kit::color(KitColor::primary, pal), Lines::one);
        auto* rowWidget = hbox(6, {name, textLabel(q(row.shortLabel), 7.5, QFont::Normal, secondary), nullptr,
                                   digits(textLabel(q(row.percentText), 8.5, QFont::DemiBold, kit::color(row.tint, pal))),
                                   digits(textLabel(q(row.resetText), 7, QFont::Normal, secondary))});
        rowWidget->setObjectName(QStringLiteral("popoverRiskRow"));
        rowWidget->setAccessibleName(q(row.accessibleName));
        rowWidget->setAccessibleDescription(q(row.percentText + " " + row.resetText).trimmed());
        stack->addWidget(rowWidget);
    }
    return block;
}

QWidget* MenuBarPopoverContent::make(QWidget* parent) {
    auto* view = new MenuBarContentView(sources_, dateNow, parent);
    return view;
}

}  // namespace corvane

#include "moc_MenuBarContentView.cpp"
