#pragma once
// Keeps the status label's model current: re-evaluates it on every change
// of the provider store, the menu-bar preferences and the window selection,
// and reports a change only when the model differs. When the label's window
// catalogue changes it reconciles the window selection; whenever the windows
// it shows change it reports them to the preferences, which count them for
// cycling. Main thread only.

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/menubar/StatusLabelModel.h"

namespace corvane {

class MenuBarPreferences;
class ProviderSortPreferenceStore;
class ProviderStore;

class StatusLabelController : public QObject {
    Q_OBJECT
public:
    struct Sources {
        ProviderStore& store;
        MenuBarPreferences& prefs;
        ProviderSortPreferenceStore& windows;
    };
    using Now = std::function<Date()>;

    // Evaluates once at once, as the label does when first shown.
    explicit StatusLabelController(Sources sources, Now now = dateNow, QObject* parent = nullptr);

    const StatusLabelModel& model() const { return model_; }
    Date now() const { return now_(); }
    // How often the model changed since creation.
    int modelChanges() const { return modelChanges_; }

public slots:
    void reevaluate();

signals:
    void modelChanged();

private:
    void evaluateOnce();

    Sources sources_;
    Now now_;
    StatusLabelModel model_;
    int modelChanges_ = 0;
    bool evaluating_ = false;
    bool again_ = false;
    // The catalogue the window selection was last reconciled with.
    std::optional<std::vector<WindowDisplayCatalogEntry>> catalog_;
};

}  // namespace corvane
