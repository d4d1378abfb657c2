#pragma once
// The incident marks next to an overview section heading: one warning mark
// per given vendor status feed that currently reports an incident, none for
// a feed without one. Redraws whenever the status service's states change.

#include <QWidget>

#include <vector>

#include "shared/kitwidgets/InPlace.h"
#include "shared/providers/ProviderStatusService.h"

class QHBoxLayout;
class QLabel;

namespace corvane {

class ProviderStatusIncidentView : public QWidget, public in_place::Figures {
    Q_OBJECT

public:
    ProviderStatusIncidentView(ProviderStatusService& service, std::vector<ProviderStatusFeed> feeds,
                               QWidget* parent = nullptr);

    void setFeeds(std::vector<ProviderStatusFeed> feeds);
    // The marks shown, in feed order.
    std::vector<QLabel*> marks() const;
    // Its marks follow the service's states, drawn by itself.
    bool takeFigures(QWidget& draft) override;
    Children childPolicy() const override { return Children::own; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    void applyVisibility();

    ProviderStatusService& service_;
    std::vector<ProviderStatusFeed> feeds_;
    QHBoxLayout* layout_ = nullptr;
};

}  // namespace corvane
