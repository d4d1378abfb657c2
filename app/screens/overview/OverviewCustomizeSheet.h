#pragma once
// Customize Overview: columns, tiles, sections and provider order in one
// window-modal sheet. Every control writes through the layout store at once;
// "Done" only closes, "Reset" restores the defaults.

#include <QDialog>

#include <vector>

#include "shared/kitwidgets/InPlace.h"
#include "shared/model/Provider.h"

class QVBoxLayout;

namespace corvane {

class OverviewLayoutStore;

class OverviewCustomizeSheet : public QDialog {
    Q_OBJECT

public:
    OverviewCustomizeSheet(std::vector<Provider> providers, OverviewLayoutStore& layout, QWidget* parent = nullptr);

private:
    void rebuild();

    std::vector<Provider> providers_;
    OverviewLayoutStore& layout_;
    QWidget* body_ = nullptr;
    QVBoxLayout* outer_ = nullptr;
    in_place::QueuedDraw draw_{this, [this] { rebuild(); }};
};

}  // namespace corvane
