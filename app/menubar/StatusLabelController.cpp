#include "app/menubar/StatusLabelController.h"

#include "shared/menubar/MenuBarPreferences.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

namespace corvane {

StatusLabelController::StatusLabelController(Sources sources, Now now, QObject* parent)
    : QObject(parent), sources_(sources), now_(std::move(now)) {
    auto& store = sources_.store;
    connect(&store, &ProviderStore::providersChanged, this, &StatusLabelController::reevaluate);
    connect(&store, &ProviderStore::privacyChanged, this, &StatusLabelController::reevaluate);
    connect(&store, &ProviderStore::monthlyBudgetUSDChanged, this, &StatusLabelController::reevaluate);
    connect(&store, &ProviderStore::budgetMonitoringEnabledChanged, this, &StatusLabelController::reevaluate);
    connect(&sources_.prefs, &MenuBarPreferences::changed, this, &StatusLabelController::reevaluate);
    connect(&sources_.windows, &ProviderSortPreferenceStore::windowSelectionChanged, this,
            &StatusLabelController::reevaluate);
    reevaluate();
}

void StatusLabelController::reevaluate() {
    // Reconciling and reporting publish changes that land here again; they
    // are folded into one more pass instead of nesting.
    if (evaluating_) {
        again_ = true;
        return;
    }
    evaluating_ = true;
    do {
        again_ = false;
        evaluateOnce();
    } while (again_);
    evaluating_ = false;
}

void StatusLabelController::evaluateOnce() {
    auto& prefs = sources_.prefs;
    const Date now = now_();
    auto catalog = MenuBarLabel::labelWindowCatalog(sources_.store.providers(), now);
    const bool catalogChanged = !catalog_ || *catalog_ != catalog;
    if (catalogChanged) {
        catalog_ = catalog;
        sources_.windows.reconcileWindows(catalog);
    }
    const auto input = StatusLabelInput::of(sources_.store, sources_.windows.windowSelection(), now);
    // The cycle counts the list last reported, so every change of the shown
    // windows is reported (pins, a selection, hidden or added providers); the
    // preferences publish only a list that differs.
    prefs.updateGlobalWindowPins(MenuBarLabel::labelWindows(input, prefs));
    auto model = StatusLabelModel::make(input, prefs);
    if (model == model_ && modelChanges_ > 0) return;
    model_ = std::move(model);
    ++modelChanges_;
    emit modelChanged();
}

}  // namespace corvane

#include "moc_StatusLabelController.cpp"
