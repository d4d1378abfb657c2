#pragma once
// The popover's column, 340 px wide: header with Refresh, the View menu and
// the main-window button; the title with the attention dot and the core's
// version; the provider filter strip; the quota rail; the burn-rate line;
// the usage section in the chosen form; the footer buttons and the data-age
// line. Every text and colour comes from shared/menubar/PopoverModel; the
// parts (PopoverParts.h) only lay them out. The body is rebuilt (coalesced, after the event
// that caused it) whenever the store, the menu-bar settings or the window
// selection change, and with the badge's minute clock while it is shown;
// the header, footer and badge stay, so that clock keeps running.

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/menubar/MenuBarDataAgeView.h"
#include "app/services/ShellServices.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/menubar/PopoverModel.h"

class QActionGroup;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class CorvaneWindowRouter;
class HourlyUsageStore;
class MenuBarPreferences;
class ProviderSortPreferenceStore;
class ProviderStore;

// The ring of the gauge: a faint full track, the used share from 12 o'clock
// clockwise with round caps, the percentage in the middle.
class GaugeRing : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    // The popover's ring: 86 px, a 9-px stroke and 22-px figures; a larger
    // ring (the Overview's hero tile) gives its own stroke and figure size.
    GaugeRing(double percent, QColor tint, QString text, QWidget* parent = nullptr, qreal stroke = 9,
              int textPixels = 22);
    double percent() const { return percent_; }
    qreal stroke() const { return stroke_; }
    int textPixels() const { return textPixels_; }
    bool takeFigures(QWidget& draft) override;
    QSize sizeHint() const override { return {86, 86}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double percent_;
    QColor tint_;
    QString text_;
    qreal stroke_;
    int textPixels_;
};

class MenuBarContentView : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        ProviderStore& store;
        MenuBarPreferences& prefs;
        ProviderSortPreferenceStore& windows;
        HourlyUsageStore& history;
        StandardRefresh& refresh;
        CorvaneWindowRouter& router;
        std::function<std::string()> coreVersion;  // the bindings' libraryVersion
        std::function<void()> quit;
    };
    using Now = std::function<Date()>;

    explicit MenuBarContentView(Sources sources, Now now = dateNow, QWidget* parent = nullptr);

    const MenuBarProviderSelection& providerSelection() const { return selection_; }
    void setProviderSelection(MenuBarProviderSelection selection);
    // Rebuilds the body now (the change signals schedule it for later).
    void rebuildNow();
    int rebuilds() const { return rebuilds_; }
    PopoverInput input() const;
    QToolButton* viewMenuButton() const { return viewButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void scheduleRebuild();
    void fitHeight();
    void buildHeader(QVBoxLayout* column);
    void buildViewMenu();
    void checkCurrentStyle();
    void reconcileCatalogue();
    void crossFade(const QPixmap& before, QPoint at);

    QWidget* usageSection(const PopoverInput& in);

    Sources sources_;
    Now now_;
    MenuBarProviderSelection selection_ = MenuBarProviderSelection::all();
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    QToolButton* viewButton_ = nullptr;
    QActionGroup* styleGroup_ = nullptr;
    QLabel* titleDot_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* footerDot_ = nullptr;
    MenuBarDataAgeView* badge_ = nullptr;
    bool rebuildPending_ = false;
    int rebuilds_ = 0;
    std::optional<std::vector<WindowDisplayCatalogEntry>> catalogue_;
    std::optional<MenuBarContentStyle> lastStyle_;
    QPointer<QVariantAnimation> styleTransition_;
};

// What the popup window shows: a new column over the shell's services.
class MenuBarPopoverContent final : public PopoverContent {
public:
    explicit MenuBarPopoverContent(MenuBarContentView::Sources sources) : sources_(std::move(sources)) {}
    QWidget* make(QWidget* parent) override;

private:
    MenuBarContentView::Sources sources_;
};

}  // namespace corvane
