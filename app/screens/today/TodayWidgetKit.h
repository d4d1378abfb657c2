#pragma once
// Small drawn pieces the Today cards and the wallet card are made of: plain
// text labels in the kit's text styles and colour roles, capsule badges,
// symbol images, the capacity bar and the row that may be clicked.

#include <functional>
#include <optional>
#include <string>

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"

class QBoxLayout;

namespace corvane {

// A provider key handed to whoever selects a provider; empty: nothing is clickable.
using ProviderAction = std::function<void(const std::string&)>;

namespace today_kit {

enum class TextStyle { body, subheadline, caption, caption2, title3 };

QFont font(TextStyle style, QFont::Weight weight, const QFont& base);

// Plain text (never markup) in a text style and a colour role; the colour
// follows the parent's palette.
class KitLabel : public QLabel, public in_place::Figures {
    Q_OBJECT
public:
    KitLabel(const QString& text, TextStyle style, QFont::Weight weight, KitTint tint, bool wraps,
             QWidget* parent = nullptr);
    KitTint tint() const { return tint_; }
    TextStyle textStyle() const { return style_; }
    // One line that a narrower row cuts at the tail with an ellipsis instead
    // of being widened by it (a name); text() keeps the whole text.
    void setElides(bool elides);
    bool isElided() const;
    // A wrapped text that asks for its one line, so it wraps only in a row
    // narrower than that line (a title beside a pill).
    void setOneLineFirst(bool oneLineFirst);
    QSize sizeHint() const override;
    // Wrapped text asks for one line at least; its height for the width it
    // gets comes from heightForWidth, so layouts leave no gaps under it.
    QSize minimumSizeHint() const override;
    bool takeFigures(QWidget& draft) override;

protected:
    // Hovered while cut short, it shows its whole text (and its own tooltip).
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTint();
    KitTint tint_;
    TextStyle style_;
    bool applying_ = false;
    bool elides_ = false;
    bool oneLineFirst_ = false;
};

// A one-line text on a capsule; never narrower than its text.
class CapsuleBadge : public QWidget, public in_place::Figures {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    CapsuleBadge(const KitBadgeModel& model, TextStyle style, QFont::Weight weight, int paddingX, int paddingY,
                 QWidget* parent = nullptr);
    const KitBadgeModel& model() const { return model_; }
    QString text() const { return model_.text; }
    QSize sizeHint() const override;
    // With it, a narrower badge cuts its text at the tail with an ellipsis
    // (a long pace); without, it keeps its whole text.
    void setElides(bool elides);
    // With it, a narrower badge breaks its text into lines on a rounded
    // box instead (a pace beside the hero ring).
    void setWraps(bool wraps);
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;
    bool isElided() const;
    bool takeFigures(QWidget& draft) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KitBadgeModel model_;
    bool elides_ = false;
    bool wraps_ = false;
    int paddingX_;
    int paddingY_;
};

// One symbol, drawn in a colour role at the size of a text style's line.
class SymbolView : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    SymbolView(const std::string& symbolName, TextStyle style, KitTint tint, QWidget* parent = nullptr);
    QString symbolName() const { return symbol_; }
    KitTint tint() const { return tint_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool takeFigures(QWidget& draft) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    KitTint tint_;
    int side_;
};

// The 5-px capsule of an available-now row: the track, and over it the share left.
class CapacityBar : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    static constexpr int barHeight = 5;
    CapacityBar(double fraction, KitTint tint, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    KitTint tint() const { return tint_; }
    // The filled width at the bar's current width.
    int filledWidth() const;
    QSize sizeHint() const override { return {40, barHeight}; }
    QSize minimumSizeHint() const override { return {0, barHeight}; }
    bool takeFigures(QWidget& draft) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    KitTint tint_;
};

// A column of lines that becomes a button over its whole rectangle when it
// has an action: pointer, focus, Space or Return, a click inside.
class TodayRow : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    TodayRow(int spacing, QWidget* parent = nullptr);
    QBoxLayout* lines() const { return lines_; }
    // Runs on a click, through in_place::on.
    void setAction(std::function<void()> action);
    bool isClickable() const { return clickable_; }
    // Run the action as a click would.
    void activate();
    bool takeFigures(QWidget& draft) override;

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setClickable(bool clickable);
    QBoxLayout* lines_;
    bool clickable_ = false;
    bool pressed_ = false;
};

// A horizontal line of a row: the leading text takes the room, the trailing
// widget keeps its width.
QBoxLayout* titleLine(QWidget* leading, QWidget* trailing, int spacing);

}  // namespace today_kit

}  // namespace corvane
