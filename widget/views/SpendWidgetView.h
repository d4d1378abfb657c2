#pragma once
// The one view every placed widget draws for an entry: the privacy and
// no-data blocks, the gauge, the window lists with their footer and the
// budget summaries, each family at its own size. Fits-first containers take
// the first arrangement whose measured size fits; the choices are kept so
// that tests and the host can read them. To a screen reader it is one button,
// "Open Corvane", whose children are the drawn rows and lines in words.
// Tab goes from the whole widget through every drawn link (a row's
// provider, the way to the window choice or the providers) and round again, a ring around
// the one that has the keyboard; the arrows go round them too; Return, Enter
// or Space opens the one that has it.
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <vector>

#include "shared/kitwidgets/AccessibleFace.h"

#include "platform/qt/user_defaults.h"
#include "widget/views/WidgetViewModel.h"

namespace corvane {

class SpendWidgetView : public QWidget {
    Q_OBJECT
public:
    struct Preferences {
        bool privacyMode = false;
        bool lockScreenCompact = true;
        bool desktopUpgradeRequired = false;
        bool accessibilityTextSize = false;
        bool operator==(const Preferences&) const = default;
    };
    // "corvane.widget.privacyMode" and "corvane.widget.lockScreenCompact" of
    // the suite; the upgrade latch as given.
    static Preferences readPreferences(const platform::UserDefaults* suite, bool desktopUpgradeRequired);
    static QSize familySize(WidgetFamily family);

    SpendWidgetView(SpendEntry entry, WidgetFamily family, Preferences preferences, QWidget* parent = nullptr);

    const SpendEntry& entry() const { return entry_; }
    void setEntry(SpendEntry entry);
    // The moment the texts are drawn for (ages, countdowns); the entry's
    // date until set. The host moves it on every minute between entries.
    void setDisplayDate(std::optional<Date> date);
    // The entry, the moment and the preferences at once, as the host hands
    // them on every tick: one repaint, and none when nothing it draws from
    // changed.
    void display(SpendEntry entry, std::optional<Date> date, Preferences preferences);
    Date displayDate() const { return displayDate_.value_or(entry_.date); }
    widget_view::Content content() const;
    QUrl tapURL() const { return widget_view::tapURL(entry_); }
    // "list:5", "footer:2", "row0:1"... of the last paint.
    QStringList arrangements() const { return arrangements_; }
    // Whether every fits-first choice of the last paint fitted its rectangle.
    bool allFitted() const { return allFitted_; }
    // The texts of the last paint that only an ellipsis could end.
    QStringList elidedTexts() const { return elidedTexts_; }
    // The link a click at `point` opens: a medium or large row's provider,
    // else the widget's.
    QUrl linkAt(QPoint point) const;
    // The Tab stop that has the keyboard: -1 the whole widget, else the
    // drawn link of that index; its rectangle and link.
    int focusedStop() const { return focusedStop_; }
    int stopCount() const { return int(stops_.size()); }
    QRect focusedRect() const;
    QUrl focusedLink() const;
    // Whether the focus ring is drawn (the keyboard brought the focus).
    bool showsFocusRing() const { return hasFocus() && ringShown_; }

signals:
    void linkActivated(const QUrl& url);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Painter;
    void draw(QPainter& p);
    SpendEntry entry_;
    std::optional<Date> displayDate_;
    WidgetFamily family_;
    Preferences preferences_;
    QStringList arrangements_;
    bool allFitted_ = true;
    QStringList elidedTexts_;
    std::vector<std::pair<QRect, QString>> elidedAt_;  // where each was drawn, with its whole text
    std::vector<std::pair<QRect, QUrl>> links_;
    struct Stop {
        QRect rect;
        QUrl link;
    };
    std::vector<Stop> stops_;  // the drawn links Tab reaches, in drawing order
    int focusedStop_ = -1;
    bool ringShown_ = false;
    // Tells a screen reader which stop has the keyboard now.
    void announceFocus();
    void drawFocusRing(QPainter& p);
    std::vector<kit::AccessiblePart> parts_;
    bool partsStale_ = true;  // drawn since the entry, the moment or the preferences changed
};

}  // namespace corvane
