#include "app/refresh/ChangeRepublisher.h"

#include <QPointer>

#include "app/refresh/UsageRefresher.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

namespace corvane {

ChangeRepublisher::ChangeRepublisher(Sources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &ChangeRepublisher::publish);
    ProviderStore* store = &sources_.store;
    connect(store, &ProviderStore::providersChanged, this, &ChangeRepublisher::figuresChanged);
    connect(store, &ProviderStore::monthlyBudgetUSDChanged, this, &ChangeRepublisher::figuresChanged);
    connect(store, &ProviderStore::budgetMonitoringEnabledChanged, this, &ChangeRepublisher::figuresChanged);
    connect(store, &ProviderStore::privacyChanged, this, &ChangeRepublisher::figuresChanged);
    if (sources_.windows)
        connect(sources_.windows, &ProviderSortPreferenceStore::windowSelectionChanged, this,
                &ChangeRepublisher::windowsChanged);
}

void ChangeRepublisher::figuresChanged() {
    if (sources_.refresher.isMergingResults()) return;
    figures_ = true;
    settle_.start();
}

void ChangeRepublisher::windowsChanged() {
    windows_ = true;
    settle_.start();
}

void ChangeRepublisher::publish() {
    if (sources_.ending && sources_.ending()) return;
    // One at a time, and never beside a refresh: the next try comes after.
    if (running_ || (sources_.refreshing && sources_.refreshing())) {
        settle_.start();
        return;
    }
    const bool figures = std::exchange(figures_, false);
    const bool windows = std::exchange(windows_, false);
    if (!figures && !windows) return;
    running_ = true;
    ++publications_;
    QPointer<ChangeRepublisher> self(this);
    refresh::startDetached(sources_.refresher.publishChange(windows), std::function<void(bool)>([self](bool written) {
                               if (!self) return;
                               self->running_ = false;
                               emit self->published(written);
                           }));
}

}  // namespace corvane
