/*
 * Builds the Overview's spend, sync and budget cards, and the small widgets that they and other
 * sections are put together from. The make functions read their figures once, stack them in a body
 * column and hand that body to a card. The clickable card and the spend chart can later take new
 * values through takeFigures(), from a draft of the same class. The tile pair, button row and line
 * row choose between side by side and stacked from their width. The line row does so without a
 * layout, so its measuring and its placing have to use the same arithmetic.
 */
#include "app/screens/overview/OverviewTiles.h"

#include <QApplication>
#include <QBoxLayout>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/screens/overview/OverviewLayoutHelpers.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kit/Bento.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/overview/OverviewViewModel.h"

namespace corvane {

namespace overview_kit {

// Returns a KitLabel behind a QWidget pointer. name() and title() cast the result back, so a
// different class created here would break both of them.
QWidget* label(const QString& text, TextStyle style, QFont::Weight weight, KitTint tint, bool wraps) {
    auto* l = new today_kit::KitLabel(text, style, weight, tint, wraps);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Leading texts take the room a row gives them instead of floating in it.
    QSizePolicy policy = l->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    l->setSizePolicy(policy);
    return l;
}

// A label set to elide. The static_cast holds because label() creates a KitLabel whatever its
// arguments are.
QWidget* name(const QString& text, TextStyle style, QFont::Weight weight, KitTint tint) {
    auto* l = static_cast<today_kit::KitLabel*>(label(text, style, weight, tint));
    l->setElides(true);
    return l;
}

QWidget* title(const QString& text, TextStyle style, QFont::Weight weight, KitTint tint) {
    auto* l = static_cast<today_kit::KitLabel*>(label(text, style, weight, tint, true));
    l->setOneLineFirst(true);
    return l;
}

QWidget* figure(const QString& text, int pointSize) {
    auto* l = new QLabel(text);
    // Plain text keeps QLabel from guessing at rich text, so a figure holding markup characters
    // shows them as they are.
    l->setTextFormat(Qt::PlainText);
    QFont f = QApplication::font();
    f.setPointSize(pointSize);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    return l;
}

QWidget* statusPill(const QString& text, StatusPillTone tone) {
    return new today_kit::CapsuleBadge({text, statusPillForeground(tone), statusPillBackground(tone)},
                                       TextStyle::caption2, QFont::DemiBold, 7, 2);
}

}  // namespace overview_kit

using overview_kit::label;
using TS = today_kit::TextStyle;

namespace {

// An overlay that draws the dashed border above a section. It lets the mouse through, because it
// covers the whole frame.
class DashedOutline : public QWidget {
public:
    explicit DashedOutline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // Worked out from the palette at each call, so a repaint after a theme change picks up the new
    // accent.
    QColor stroke() const {
        QColor c = kit::color(KitColor::accent, palette());
        c.setAlphaF(0.45f);
        return c;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(stroke(), 1);
        // Qt counts dash lengths in pen widths. With the pen 1 wide, the pattern's numbers are
        // also its lengths in logical pixels.
        pen.setDashPattern(OverviewEditFrame::dashes());
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so a 1 wide line on the bare rect would lose its outer
        // half to the widget's edge. Insetting by 0.5 keeps the full line inside: in a frame 100
        // wide the path runs from 0.5 to 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), OverviewEditFrame::radius,
                          OverviewEditFrame::radius);
    }
};

}  // namespace

// Wraps a section for editing. The layout takes over the section as a child and sizes it, while
// the outline stays outside the layout and gets its geometry in resizeEvent().
OverviewEditFrame::OverviewEditFrame(QWidget* section, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overview-edit-frame"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(section);
    // The attribute covers the section's children too, so buttons and cards inside do not react to
    // the mouse while framed. With the frame itself also transparent, the events go to whatever
    // lies around or beneath it.
    section->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    outline_ = new DashedOutline(this);
    outline_->setObjectName(QStringLiteral("overview-edit-outline"));
    outline_->raise();
}

// The cast relies on the constructor having made outline_ a DashedOutline.
QColor OverviewEditFrame::stroke() const { return static_cast<DashedOutline*>(outline_)->stroke(); }

void OverviewEditFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the outline, so without this line it would keep its old size while the
    // section grows or shrinks.
    outline_->setGeometry(rect());
    outline_->raise();
}

// Mouse, keyboard and the accessibility action all end in activate(), which emits activated. An
// empty action is not hooked up, since calling an empty std::function throws; such a card still
// emits the signal for other listeners.
OverviewClickableCard::OverviewClickableCard(std::function<void()> action, QWidget* parent) : CardChrome(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (action) in_place::on(this, &OverviewClickableCard::activated, std::move(action));
    kit::exposeAsControl(this, QAccessible::Button, [this] { activate(); });
}

// An invalid colour removes the stripe. The left margin is computed from the constant padding and
// not from the present margin, so setting a stripe twice does not push the content in twice.
void OverviewClickableCard::setStripe(const QColor& colour) {
    stripe_ = colour;
    QMargins margins = contentLayout()->contentsMargins();
    margins.setLeft(CorvaneBento::padding + (stripe_.isValid() ? stripeWidth : 0));
    contentLayout()->setContentsMargins(margins);
    update();
}

// The draft must be an OverviewClickableCard, as the cast is unchecked. The stripe goes through
// setStripe() and not a plain assignment, because the content margin has to change along with it.
bool OverviewClickableCard::takeFigures(QWidget& draft) {
    CardChrome::takeFigures(draft);
    auto& d = static_cast<OverviewClickableCard&>(draft);
    if (d.stripe_ != stripe_) setStripe(d.stripe_);
    return true;
}

void OverviewClickableCard::paintEvent(QPaintEvent* event) {
    // The base paints first, so the stripe lies on top of the card's own painting.
    CardChrome::paintEvent(event);
    if (!stripe_.isValid()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), CorvaneBento::cardRadius, CorvaneBento::cardRadius);
    // The stripe is a plain rectangle at the left edge; clipping to the card's rounded shape stops
    // its corners from sticking out past the curve.
    painter.setClipPath(card);
    painter.fillRect(QRectF(0, 0, stripeWidth, height()), stripe_);
}

void OverviewClickableCard::activate() { emit activated(); }

void OverviewClickableCard::mouseReleaseEvent(QMouseEvent* event) {
    // The release has to happen within the card, so dragging off it before letting go cancels the
    // click. Other buttons do nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void OverviewClickableCard::keyPressEvent(QKeyEvent* event) {
    // Key_Return is the main key and Key_Enter the one on the keypad, so both are needed. A
    // handled key stops here; the rest go on to the base class.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        activate();
        return;
    }
    CardChrome::keyPressEvent(event);
}

SpendChart::SpendChart(std::vector<SpendBarPoint> points, std::string currency, bool hideMoney, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), currency_(std::move(currency)), hideMoney_(hideMoney) {
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    describe();
}

// A chart of one bar a day, read day by day; the placeholder is a picture of its words.
void SpendChart::describe() {
    setAccessibleName(showsBars() ? tr("Spend, last 14 days") : tr("14 days"));
    if (!showsBars()) return kit::setAccessibleFace(this, {.role = QAccessible::Graphic});
    // The parts are built from the members when the callback runs, so they follow the current
    // points, currency and privacy setting. It captures this, and so must not be called after the
    // chart is gone.
    kit::setAccessibleFace(this, {.role = QAccessible::Chart, .parts = [this] {
                                      std::vector<kit::AccessiblePart> parts;
                                      for (const auto& point : points_)
                                          parts.push_back({OverviewFigures::spendBarText(point, currency_, hideMoney_)});
                                      return parts;
                                  }});
}

bool SpendChart::takeFigures(QWidget& draft) {
    auto& d = static_cast<SpendChart&>(draft);
    // The single | is deliberate: || would skip taking hideMoney_ whenever the currency had
    // already reported a change, leaving the old privacy setting in place.
    const bool said = in_place::take(currency_, d.currency_) | in_place::take(hideMoney_, d.hideMoney_);
    const bool drawn = in_place::take(points_, d.points_);
    if (drawn) update();
    if (said || drawn) {
        // Runs after all the values are taken, because describe() chooses between bars and
        // placeholder and must see the new state. A change in currency or privacy alone alters
        // what is read out, so it comes here without asking for a repaint.
        describe();
        kit::announceChange(this);
    }
    return true;
}

void SpendChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (!showsBars()) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::color(KitColor::quaternary, palette()));
        p.drawRoundedRect(r, 4, 4);
        QFont f = today_kit::font(TS::caption2, QFont::Normal, font());
        p.setFont(f);
        p.setPen(kit::color(KitColor::secondary, palette()));
        p.drawText(r, Qt::AlignCenter, tr("14 days"));
        return;
    }
    double top = 0;
    // The tallest bar sets the scale. A top of 0 means that no amount is positive, and then the
    // loop below never divides by it.
    for (const auto& pt : points_) top = std::max(top, pt.amount);
    const double n = static_cast<double>(points_.size());
    const double slot = r.width() / n;
    // The bar takes 70% of its slot and is centred in it. A chart 280 wide with 14 points has
    // slots of 20, bars of 14 and 3 free on each side. The floor of 2 keeps bars visible in a
    // narrow chart.
    const double barWidth = std::max(2.0, slot * 0.7);
    const QColor accent = kit::color(KitColor::accent, palette());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        // Heights are relative to the largest amount. At a height of 44 with a top of 10, an
        // amount of 5 gives 22, and 0.1 gives 0.44, which is raised to 1 so that a small spend
        // still shows. Zero and negative amounts draw nothing but keep their slot, so the other
        // days stay in position.
        const double h = points_[i].amount > 0 ? std::max(1.0, r.height() * points_[i].amount / top) : 0;
        if (h <= 0) continue;
        const QRectF bar(r.left() + slot * static_cast<double>(i) + (slot - barWidth) / 2, r.bottom() - h, barWidth, h);
        QLinearGradient g(bar.topLeft(), bar.bottomLeft());
        g.setColorAt(0, accent);
        QColor faded = accent;
        faded.setAlphaF(0.55f);
        g.setColorAt(1, faded);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(bar, 2, 2);
    }
}

namespace {

using overview_detail::column;

QWidget* headingWithSymbol(const char* symbol, const QString& text) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(5);
    h->addWidget(new today_kit::SymbolView(symbol, TS::caption, {KitColor::secondary, 1}));
    h->addWidget(label(text, TS::caption, QFont::DemiBold, {KitColor::secondary, 1}));
    h->addStretch();
    return w;
}

}  // namespace

QWidget* makeSpendTile(OverviewViewModel& model) {
    auto* card = new CardChrome;
    card->setObjectName(QStringLiteral("overview-spend-tile"));
    auto* body = new QWidget;
    auto* v = column(body, 8);
    v->addWidget(headingWithSymbol("chart.bar", QCoreApplication::translate("Overview", "Spend")));
    v->addWidget(overview_kit::figure(model.spendAmountText(), 20));
    // The chart receives its points, currency and privacy flag by value, so a later change in the
    // model does not reach it by itself.
    v->addWidget(new SpendChart(model.recentDailySpend(), model.displayCurrency(), model.privacy().hideMoney));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(5);
    // The forecast wraps and has the row's stretch, so a long text grows downwards and leaves the
    // badge its width.
    h->addWidget(label(model.forecastText(), TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true), 1);
    h->addWidget(new today_kit::CapsuleBadge({QCoreApplication::translate("Overview", "estimate"),
                                              {KitColor::accentSecondary, 1}, {KitColor::accentSecondary, 0.14}},
                                             TS::caption2, QFont::DemiBold, 5, 2));
    v->addWidget(row);
    card->setContent(body);
    return card;
}

OverviewTilePair::OverviewTilePair() : box_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(gap);
    in_place::setOwnState(box_);
}

void OverviewTilePair::add(QWidget* tile) {
    // Aligned, so each card is as tall as its wrapped texts need at its
    // width, not only its preferred height.
    box_->addWidget(tile, 1, Qt::AlignTop);
}

bool OverviewTilePair::sideBySide() const { return box_->direction() == QBoxLayout::LeftToRight; }

// Uses the width from the event and sets the direction before passing the event on.
void OverviewTilePair::resizeEvent(QResizeEvent* event) {
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

void OverviewTilePair::arrange(int width) {
    // One tile alone stays in the row direction at any width. Two need both minimum widths and the
    // gap; exactly that much is enough. The limit does not depend on the present direction, so the
    // pair cannot flip back and forth at one width.
    const bool fits = box_->count() < 2 || width >= 2 * minimumTileWidth + gap;
    const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Returning early means that the surrounding layouts are asked again only when the direction,
    // and with it the needed height, really changes.
    if (box_->direction() == direction) return;
    box_->setDirection(direction);
    updateGeometry();
}

OverviewButtonRow::OverviewButtonRow() : box_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(spacing);
    // The stretch comes before the buttons and pushes them to the right in a row, or to the bottom
    // in a stack. It is also an item without a widget, which the loops over box_ have to step
    // over.
    box_->addStretch(1);
    in_place::setOwnState(box_);
}

void OverviewButtonRow::add(QWidget* button) { box_->addWidget(button, 0, Qt::AlignRight); }

bool OverviewButtonRow::sideBySide() const { return box_->direction() == QBoxLayout::LeftToRight; }

// The buttons' widths together, with the gaps between them.
int OverviewButtonRow::rowWidth() const {
    // Summed from the buttons and not read from the layout, whose hint follows the direction it
    // has now: once stacked, it would report only the widest button. isHidden() leaves out buttons
    // hidden on purpose but still counts those of a row not yet shown. Buttons of 80, 100 and 60
    // need 240 plus two spacings.
    int width = 0, buttons = 0;
    for (int i = 0; i < box_->count(); ++i)
        if (QWidget* w = box_->itemAt(i)->widget(); w && !w->isHidden()) {
            width += w->sizeHint().width();
            ++buttons;
        }
    return width + std::max(buttons - 1, 0) * spacing;
}

// The least width is that of the stacked form, the widest single button. The layout's own minimum
// in the row direction would add the buttons up and could keep the row from ever getting narrow
// enough to stack.
QSize OverviewButtonRow::minimumSizeHint() const {
    int width = 0;
    for (int i = 0; i < box_->count(); ++i)
        if (QWidget* w = box_->itemAt(i)->widget(); w && !w->isHidden()) width = std::max(width, w->minimumSizeHint().width());
    return {width, QWidget::minimumSizeHint().height()};
}

void OverviewButtonRow::resizeEvent(QResizeEvent* event) {
    const auto direction = event->size().width() >= rowWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (box_->direction() != direction) {
        box_->setDirection(direction);
        updateGeometry();
    }
    QWidget::resizeEvent(event);
}

namespace {

const char* const linePart = "corvane.overviewLinePart";

// A wrapped text's size hint gives the height at its preferred width only, so widgets that can
// answer for a given width are asked. A missing part counts as 0.
int heightAt(const QWidget* w, int width) {
    if (!w) return 0;
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}
QSize hintOf(const QWidget* w) { return w ? w->sizeHint() : QSize(0, 0); }
QSize leastOf(const QWidget* w) { return w ? w->minimumSizeHint() : QSize(0, 0); }

}  // namespace

// No layout of its own: a layout's height for a width is what the layouts
// around would ask, and it follows the direction the row has now, not the
// one a width gives.
OverviewLineRow::OverviewLineRow(QWidget* lead, QWidget* trail) {
    // Both parts must be non-null here, although the measuring methods and place() cope with one
    // missing later. The row becomes their parent, and the index marks which is the lead (0) and
    // which the trail (1).
    for (auto [w, index] : {std::pair{lead, 0}, std::pair{trail, 1}}) {
        w->setParent(this);
        w->setProperty(linePart, index);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With no layout installed, this flag is what makes the layouts around call heightForWidth();
    // without it they would go by sizeHint() and cut off wrapped or stacked parts.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QWidget* OverviewLineRow::part(int index) const {
    // Found by its mark, each time: an in-place update may put a new part here.
    QWidget* found = nullptr;
    // The isValid() check matters for index 0: a child without the mark has an invalid property,
    // which also converts to 0 and would pass for the lead. If two children carry the same mark,
    // the later one in the list wins.
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w->property(linePart).toInt() == index &&
                                                  w->property(linePart).isValid())
            found = w;
    return found;
}

// Compares preferred widths, so the row stacks before the lead would have to wrap. Parts
// preferring 80 and 40 need 120 plus the spacing.
bool OverviewLineRow::fits(int width) const {
    return width >= hintOf(part(0)).width() + spacing + hintOf(part(1)).width();
}

bool OverviewLineRow::sideBySide() const { return fits(width()); }

QSize OverviewLineRow::sizeHint() const {
    const QSize lead = hintOf(part(0)), trail = hintOf(part(1));
    return {lead.width() + spacing + trail.width(), std::max(lead.height(), trail.height())};
}

// Takes the wider part, not the sum, since the row can always stack: least widths of 40 and 60
// give 60.
QSize OverviewLineRow::minimumSizeHint() const {
    // The height at a width comes from heightForWidth; a taller least
    // height here would hold the row above it in a wider column.
    const int width = std::max(leastOf(part(0)).width(), leastOf(part(1)).width());
    return {width, std::max(leastOf(part(0)).height(), leastOf(part(1)).height())};
}

// Must give the parts the same widths as place(), or the row is handed a height its parts do not
// fit. For parts of 80 by 20 and 40 by 16 with fixed heights, a width of 100 is too narrow, so the
// answer is 20 plus the spacing plus 16.
int OverviewLineRow::heightForWidth(int width) const {
    const int trail = hintOf(part(1)).width();
    if (fits(width)) return std::max(heightAt(part(0), width - spacing - trail), heightAt(part(1), trail));
    return heightAt(part(0), width) + spacing + heightAt(part(1), std::min(width, trail));
}

void OverviewLineRow::place() {
    QWidget* lead = part(0);
    QWidget* trail = part(1);
    if (!lead || !trail) return;
    const int w = width();
    const int trailWidth = std::min(w, hintOf(trail).width());
    const int trailHeight = heightAt(trail, trailWidth);
    if (fits(w)) {
        const int leadWidth = w - spacing - trailWidth;
        const int leadHeight = heightAt(lead, leadWidth);
        // Each part is centred on the taller one and not on the widget's height, so any extra
        // height stays below the line. With heights of 20 and 15 the shorter part starts at 2, as
        // the division drops the half.
        const int line = std::max(leadHeight, trailHeight);
        lead->setGeometry(0, (line - leadHeight) / 2, leadWidth, leadHeight);
        trail->setGeometry(w - trailWidth, (line - trailHeight) / 2, trailWidth, trailHeight);
    } else {
        const int leadHeight = heightAt(lead, w);
        lead->setGeometry(0, 0, w, leadHeight);
        trail->setGeometry(0, leadHeight + spacing, trailWidth, trailHeight);
    }
}

void OverviewLineRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool OverviewLineRow::event(QEvent* event) {
    // A part's new text: ask the layouts around again, and place the parts.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // New text may leave the row's own size as it was, and then no resize event follows; the
        // parts would keep their old geometry without this call.
        place();
        return true;
    }
    return QWidget::event(event);
}

QWidget* makeSyncTile(OverviewViewModel& model, std::function<void()> refresh) {
    auto* card = new OverviewClickableCard(std::move(refresh));
    card->setObjectName(QStringLiteral("overview-sync-tile"));
    card->setAccessibleName(QCoreApplication::translate("Overview", "Refresh provider usage"));
    card->setAccessibleDescription(QCoreApplication::translate("Overview", "Refreshes provider usage"));
    auto* body = new QWidget;
    // Presses on the texts and symbols pass through to the card, so the whole tile acts as one
    // button.
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* v = column(body, 9);
    auto* head = new QWidget;
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    // A badge with empty text and a fixed size serves as the dot; its colour depends on whether
    // the model reports a provider error at build time.
    auto* dot = new today_kit::CapsuleBadge({QString(), {}, {OverviewFigures::syncDotColor(model.anyProviderError()), 1}},
                                            TS::caption2, QFont::Normal, 4, 0);
    dot->setObjectName(QStringLiteral("overview-sync-dot"));
    dot->setFixedSize(8, 8);
    h->addWidget(dot);
    h->addWidget(label(QCoreApplication::translate("Overview", "Sync"), TS::caption, QFont::DemiBold,
                       {KitColor::secondary, 1}));
    h->addStretch();
    v->addWidget(head);
    v->addWidget(new today_kit::SymbolView("arrow.triangle.2.circlepath", TS::title3, {KitColor::accent, 1}));
    v->addWidget(label(model.refreshStatusText(), TS::subheadline, QFont::DemiBold, {KitColor::primary, 1}, true));
    if (auto name = model.desktopNameLine()) {
        auto* n = overview_kit::name(*name, TS::caption2, QFont::Normal, {KitColor::secondary, 1});
        n->setObjectName(QStringLiteral("overview-sync-desktop-name"));
        v->addWidget(n);
    }
    // Takes up spare height, so the lines stay together at the top when the card is taller than
    // they need.
    v->addStretch();
    card->setContent(body);
    return card;
}

// Monitoring decides the lower half: with it, the budget row, bar and share; without it, the
// breakdown and a button that leads to the monitoring settings. The heading and amount are the
// same in both.
QWidget* makeBudgetCard(const OverviewFigures::BudgetCard& c, std::function<void()> manageMonitoring) {
    auto* card = new CardChrome;
    card->setObjectName(QStringLiteral("overview-budget-card"));
    card->contentLayout()->setContentsMargins(16, 16, 16, 16);
    auto* body = new QWidget;
    auto* v = column(body, 10);
    auto* head = new QWidget;
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(overview_kit::title(c.heading, TS::body, QFont::DemiBold, {KitColor::primary, 1}), 1);
    h->addStretch();
    auto* figures = new QWidget;
    auto* fv = column(figures, 2);
    auto* amount = overview_kit::figure(c.amount, 22);
    amount->setObjectName(QStringLiteral("overview-budget-amount"));
    fv->addWidget(amount, 0, Qt::AlignRight);
    if (c.currencyNote)
        fv->addWidget(label(*c.currencyNote, TS::caption2, QFont::DemiBold, {KitColor::secondary, 1}), 0, Qt::AlignRight);
    // The price note goes below any currency note, so both can show at once. Any value other than
    // these two adds no line.
    if (c.priceNote == ProviderStore::PriceNote::notSet)
        fv->addWidget(label(QCoreApplication::translate("Overview", "(price not set)"), TS::caption2, QFont::Normal,
                            {KitColor::systemOrange, 1}),
                      0, Qt::AlignRight);
    else if (c.priceNote == ProviderStore::PriceNote::estimated)
        fv->addWidget(label(QCoreApplication::translate("Overview", "(estimated price)"), TS::caption2, QFont::Normal,
                            {KitColor::secondary, 1}),
                      0, Qt::AlignRight);
    h->addWidget(figures);
    v->addWidget(head);
    if (c.monitoring) {
        auto* budgetRow = new QWidget;
        auto* b = new QHBoxLayout(budgetRow);
        b->setContentsMargins(0, 0, 0, 0);
        b->addWidget(label(QCoreApplication::translate("Overview", "Budget"), TS::subheadline, QFont::Normal,
                           {KitColor::secondary, 1}));
        b->addStretch();
        b->addWidget(label(c.budgetText, TS::subheadline, QFont::Normal, {KitColor::secondary, 1}));
        v->addWidget(budgetRow);
        auto* bar = new today_kit::CapacityBar(c.barFraction, {c.barColor, 1});
        bar->setObjectName(QStringLiteral("overview-budget-bar"));
        v->addWidget(bar);
        // The share, then the note under it: side by side in a third of the
        // window, each squeezed the other into a column of single words.
        auto* share = label(c.shareText, TS::caption, QFont::Normal, {KitColor::secondary, 1}, true);
        share->setObjectName(QStringLiteral("overview-budget-share"));
        v->addWidget(share);
        v->addWidget(label(QCoreApplication::translate("Overview", "Subscriptions fixed \u00b7 API + extra: see groups below"),
                           TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
    } else {
        v->addWidget(label(c.breakdownText, TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
        auto* manage = new QPushButton(platform::Symbols::icon(QStringLiteral("slider.horizontal.3")),
                                       QCoreApplication::translate("Overview", "Manage monitoring"));
        manage->setObjectName(QStringLiteral("overview-manage-monitoring"));
        manage->setAccessibleName(manage->text());
        // The lambda keeps its own copy of the callback, which outlives this function, and checks
        // it at the click, so an empty one gives a button that does nothing.
        in_place::on(manage, &QPushButton::clicked, [manageMonitoring] {
            if (manageMonitoring) manageMonitoring();
        });
        v->addWidget(manage, 0, Qt::AlignLeft);
    }
    card->setContent(body);
    return card;
}

}  // namespace corvane

#include "moc_OverviewTiles.cpp"
