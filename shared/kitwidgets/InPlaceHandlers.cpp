#include "shared/kitwidgets/InPlacePass.h"

// The handlers a builder attaches with `on`: kept with their sender and
// carried from a draft to the live widget that takes its place.

#include <map>

namespace corvane::in_place {

namespace {

constexpr const char* handlersProperty = "_corvane_in_place_handlers";
constexpr const char* ownWiringProperty = "_corvane_in_place_own_wiring";

using HandlerTable = std::map<int, std::shared_ptr<detail::SignalHandlers>>;

std::shared_ptr<HandlerTable> tableOf(const QObject* sender) {
    return sender->property(handlersProperty).value<std::shared_ptr<HandlerTable>>();
}

}  // namespace

namespace detail {

std::shared_ptr<SignalHandlers> handlersOf(const QObject* sender, int signalIndex) {
    const auto table = tableOf(sender);
    if (!table) return nullptr;
    const auto found = table->find(signalIndex);
    return found == table->end() ? nullptr : found->second;
}

void keepHandlers(QObject* sender, int signalIndex, std::shared_ptr<SignalHandlers> handlers) {
    auto table = tableOf(sender);
    if (!table) {
        table = std::make_shared<HandlerTable>();
        sender->setProperty(handlersProperty, QVariant::fromValue(table));
    }
    (*table)[signalIndex] = std::move(handlers);
}

void carryHandlers(QObject* live, QObject* draft) {
    const auto mine = tableOf(live);
    const auto theirs = tableOf(draft);
    if (mine)
        for (auto& [index, set] : *mine)
            if (!theirs || !theirs->count(index)) set->handlers.clear();  // the drawing has none there now
    if (!theirs) return;
    for (const auto& [index, set] : *theirs) {
        auto target = handlersOf(live, index);
        if (!target) target = set->attach(live);
        target->handlers = set->handlers;
    }
}

}  // namespace detail

void setOwnWiring(QObject* widget) { widget->setProperty(ownWiringProperty, true); }

}  // namespace corvane::in_place
