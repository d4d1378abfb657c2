#pragma once
// Customize Overview: columns, tiles, sections and provider order in one
// window-modal sheet. Every control writes through the layout store at once;
// "Done" only closes, "Reset" restores the defaults. It arranges the
// providers the store has at each drawing: one that comes or goes while it
// is open is drawn in place, and the arrows move among those listed now.

#include <QDialog>

#include "shared/kitwidgets/InPlace.h"

class QVBoxLayout;

namespace corvane {

class OverviewLayoutStore;
class ProviderStore;

class OverviewCustomizeSheet : public QDialog {
    Q_OBJECT

public:
    OverviewCustomizeSheet(const ProviderStore& providers, OverviewLayoutStore& layout, QWidget* parent = nullptr);

private:
    void rebuild();

    const ProviderStore& providers_;
    OverviewLayoutStore& layout_;
    QWidget* body_ = nullptr;
    QVBoxLayout* outer_ = nullptr;
    in_place::QueuedDraw draw_{this, [this] { rebuild(); }};
};

}  // namespace corvane
