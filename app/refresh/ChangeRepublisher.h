#pragma once
// Every change a person makes reaches the surfaces outside this window at
// once, not at the next refresh: a provider switched on or off, a price or
// its currency, the budget, privacy, a window choice. A short moment after
// the last of a burst of changes the refresher writes the widget's snapshot
// again, tells the widget host and commits the state the phone reads
// (UsageRefresher::publishChange). The window, the popover and the tray
// label follow the stores themselves.
//
// A refresh's own merge is no person's change: its finish writes and
// commits anyway. While a refresh runs the publication waits for its end,
// so that it builds on what that refresh wrote. GUI thread only.

#include <QObject>
#include <QTimer>

#include <functional>

namespace corvane {

class ProviderSortPreferenceStore;
class ProviderStore;
class UsageRefresher;

class ChangeRepublisher final : public QObject {
    Q_OBJECT

public:
    // Long enough to take a burst of changes (a switch and the window
    // choices it brings) as one, short enough to be in place within a second.
    static constexpr int settleMilliseconds = 100;

    struct Sources {
        ProviderStore& store;
        // None: window choices are not followed.
        ProviderSortPreferenceStore* windows = nullptr;
        UsageRefresher& refresher;
        // Whether a refresh is under way (it writes and commits itself).
        std::function<bool()> refreshing;
        // Whether the program is ending: nothing starts any more.
        std::function<bool()> ending;
    };
    explicit ChangeRepublisher(Sources sources, QObject* parent = nullptr);

    // Publications started so far, and whether one runs (for tests).
    int publications() const { return publications_; }
    bool isPublishing() const { return running_; }

signals:
    // After each publication; `written`: the snapshot changed and was written.
    void published(bool written);

private:
    void figuresChanged();
    void windowsChanged();
    void publish();

    Sources sources_;
    QTimer settle_;
    bool figures_ = false;
    bool windows_ = false;
    bool running_ = false;
    int publications_ = 0;
};

}  // namespace corvane
