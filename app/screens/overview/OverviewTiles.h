#pragma once
// The Overview's thin tiles over its view model: the header with its layout
// controls, the spend and sync tiles, the budget card and the small drawn
// pieces they share (status pill, clickable card, 14-day chart).

#include <QWidget>

#include <functional>
#include <vector>

#include "app/screens/today/TodayWidgetKit.h"
#include "shared/kitwidgets/CardChrome.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/overview/OverviewFigures.h"

class QToolButton;

namespace corvane {

class OverviewViewModel;

namespace overview_kit {
using today_kit::TextStyle;
// Plain text in a text style and a colour role.
QWidget* label(const QString& text, TextStyle style, QFont::Weight weight, KitTint tint, bool wraps = false);
// A name or label on one line, cut at the tail with an ellipsis in a
// narrower row instead of widening the card.
QWidget* name(const QString& text, TextStyle style, QFont::Weight weight, KitTint tint);
// A title on one line, wrapped in a narrower row instead of widening the card.
QWidget* title(const QString& text, TextStyle style, QFont::Weight weight, KitTint tint);
// A large figure ("$41.27"), plain text.
QWidget* figure(const QString& text, int pointSize);
QWidget* statusPill(const QString& text, StatusPillTone tone);
}  // namespace overview_kit

// A card that is one button over its whole rectangle; buttons inside it
// take their own clicks.
class OverviewClickableCard : public CardChrome {
    Q_OBJECT
public:
    static constexpr int stripeWidth = 4;
    // `action` runs on a click, through in_place::on.
    explicit OverviewClickableCard(std::function<void()> action, QWidget* parent = nullptr);
    void activate();
    // A stripe of the colour down the whole left edge, inside the rounded
    // corners; the content moves over to clear it. Invalid: none.
    void setStripe(const QColor& colour);
    QColor stripe() const { return stripe_; }
    bool takeFigures(QWidget& draft) override;

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor stripe_;
};

// A section in layout edit mode: the section under a dashed accent outline
// that shows it can move; the whole of it ignores clicks, so only its edit
// row reacts.
class OverviewEditFrame : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    static constexpr double radius = 14;
    explicit OverviewEditFrame(QWidget* section, QWidget* parent = nullptr);
    QColor stroke() const;
    bool takeFigures(QWidget&) override { return true; }
    static QVector<qreal> dashes() { return {5, 4}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* outline_;
};

// Bars of the last days' spend, or the "14 days" placeholder; 44 px high.
class SpendChart : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    // `currency` and `hideMoney` say how a screen reader hears each bar's amount.
    SpendChart(std::vector<SpendBarPoint> points, std::string currency, bool hideMoney, QWidget* parent = nullptr);
    bool takeFigures(QWidget& draft) override;
    bool showsBars() const { return OverviewFigures::chartHasBars(points_); }
    const std::vector<SpendBarPoint>& points() const { return points_; }
    QSize sizeHint() const override { return {160, 44}; }
    QSize minimumSizeHint() const override { return {40, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();
    std::vector<SpendBarPoint> points_;
    std::string currency_;
    bool hideMoney_ = false;
};

// Tiles side by side while each keeps a readable width, one above the other
// in a narrower cell (squeezed, the sync tile's one line wrapped into five).
class OverviewTilePair : public QWidget, public in_place::Figures {
public:
    static constexpr int minimumTileWidth = 190;
    static constexpr int gap = 11;
    OverviewTilePair();
    // Its direction is its own (set from its width); the tiles follow the draft's.
    bool takeFigures(QWidget&) override { return true; }
    void add(QWidget* tile);
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    class QBoxLayout* box_;
};

// Buttons side by side at the end of a row, one under the other where the
// row is narrower than they are together (a longer Polish title).
class OverviewButtonRow : public QWidget, public in_place::Figures {
public:
    static constexpr int spacing = 8;
    OverviewButtonRow();
    // Its direction is its own (set from its width); the buttons follow the draft's.
    bool takeFigures(QWidget&) override { return true; }
    void add(QWidget* button);
    bool sideBySide() const;
    // As narrow as its widest button: narrower than all side by side, they stack.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowWidth() const;
    class QBoxLayout* box_;
};

// A line of two parts: the lead, then the trail at its end while both fit
// on one line, or under the lead where the row is narrower (a window's name
// and value, then its reset and pill).
class OverviewLineRow : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    static constexpr int spacing = 6;
    OverviewLineRow(QWidget* lead, QWidget* trail);
    // Where its parts go is its own (from its width).
    bool takeFigures(QWidget&) override { return true; }
    bool sideBySide() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* part(int index) const;
    bool fits(int width) const;
    void place();
};

QWidget* makeSpendTile(OverviewViewModel& model);
// A click runs `refresh`; a refresh under way is joined by whoever runs it.
QWidget* makeSyncTile(OverviewViewModel& model, std::function<void()> refresh);
QWidget* makeBudgetCard(const OverviewFigures::BudgetCard& card, std::function<void()> manageMonitoring);

}  // namespace corvane
