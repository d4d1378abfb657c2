/*
 * Keeps a row of icon labels in step with the status service. The constructor, the service's
 * change signal and a new list of feeds all lead to rebuild, which discards the old marks and
 * creates one for each feed whose indicator counts as an incident. Each rebuild ends by setting
 * the view's own visibility, which is also checked again when the parent changes.
 */
#include "app/screens/providers/ProviderStatusIncidentView.h"

#include <QHBoxLayout>
#include <QLabel>

#include "platform/qt/kit/symbols.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/PlainToolTip.h"

namespace corvane {

// The service is held by reference and must outlive the view. The first rebuild shows the state
// already known, without waiting for a signal.
ProviderStatusIncidentView::ProviderStatusIncidentView(ProviderStatusService& service,
                                                       std::vector<ProviderStatusFeed> feeds, QWidget* parent)
    : QWidget(parent), service_(service), feeds_(std::move(feeds)) {
    setObjectName(QStringLiteral("providerStatusIncidents"));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    connect(&service_, &ProviderStatusService::statesChanged, this, &ProviderStatusIncidentView::rebuild);
    rebuild();
}

void ProviderStatusIncidentView::setFeeds(std::vector<ProviderStatusFeed> feeds) {
    feeds_ = std::move(feeds);
    rebuild();
}

bool ProviderStatusIncidentView::takeFigures(QWidget& draft) {
    auto& d = static_cast<ProviderStatusIncidentView&>(draft);
    // The signal connection belongs to the service given at construction, so a draft on another
    // service is refused. Equal feeds skip the rebuild, as the marks already follow the service.
    if (&d.service_ != &service_) return false;
    if (d.feeds_ != feeds_) setFeeds(d.feeds_);
    return true;
}

// The pointers are valid until the next rebuild, which deletes the labels; callers should not keep
// them.
std::vector<QLabel*> ProviderStatusIncidentView::marks() const {
    std::vector<QLabel*> out;
    for (int i = 0; i < layout_->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(layout_->itemAt(i)->widget())) out.push_back(l);
    return out;
}

void ProviderStatusIncidentView::rebuild() {
    // takeAt removes just the layout item, while the label stays a child of the view, so both are
    // deleted. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor tint = namedColor(CorvaneNamedColor::accentSecondary, dark);
    // Sized to four fifths of the text height in whole pixels: a height of 16 gives 12.
    const int size = QFontMetrics(font()).height() * 4 / 5;
    for (ProviderStatusFeed feed : feeds_) {
        const auto state = service_.state(feed);
        if (!isIncident(state.indicator)) continue;
        const QString name = provider_status::displayName(feed);
        const QString description = QString::fromStdString(state.description);
        auto* mark = new QLabel(this);
        mark->setObjectName(QStringLiteral("incident-") + QString::fromStdString(provider_status::rawValue(feed)));
        mark->setPixmap(platform::Symbols::tintedIcon(QStringLiteral("exclamationmark.circle"), tint, QSize(size, size))
                            .pixmap(size, size));
        // The vendor's words as they wrote them, whatever they hold.
        mark->setToolTip(plainToolTip(tr("%1: %2").arg(name, description)));
        mark->setAccessibleName(tr("%1 status: %2").arg(name, description));
        layout_->addWidget(mark);
    }
    applyVisibility();
}

bool ProviderStatusIncidentView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Qt hides a widget when its parent changes, so marks built earlier need this second check to
    // appear.
    if (event->type() == QEvent::ParentChange) applyVisibility();
    return handled;
}

// Hidden without marks, so the heading keeps no gap for it. Shown only once
// it has a parent: a widget shown before that is a window of its own, which
// flashed on the desktop at every redraw of the Overview during an incident.
void ProviderStatusIncidentView::applyVisibility() {
    // With marks but no parent, neither branch runs and the visibility waits for the ParentChange
    // event.
    const bool any = !marks().empty();
    if (!any) {
        hide();
    } else if (parentWidget()) {
        show();
    }
}

}  // namespace corvane

#include "moc_ProviderStatusIncidentView.cpp"
