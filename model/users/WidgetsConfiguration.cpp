/*
 * Flattens the server's list of widget unions into plain pairs of kind and id, keeping the order.
 */
#include "model/users/WidgetsConfiguration.h"

#include "protocol/User_generated.h"

namespace ql {

namespace {

// Works for any widget table with an id; an absent id becomes an empty string.
template <class Table>
std::string IdOf(const Table* widget) {
    return widget->id() ? widget->id()->str() : std::string();
}

}  // namespace

WidgetsConfiguration::WidgetsConfiguration(const fbs::networking::socket::user::GetVWWidgetsResponse& response) {
    if (!response.widgets())
        return;
    _widgets.reserve(response.widgets()->size());
    for (const fbs::home::HomeWidget* entry : *response.widgets()) {
        const auto kind = entry->widget_type();
        // Each accessor gives null unless the union holds that table, so at most one branch runs
        // and other kinds add nothing.
        if (const auto* list = entry->widget_as_ListWidget())
            _widgets.push_back({kind, IdOf(list)});
        else if (const auto* event = entry->widget_as_EventWidget())
            _widgets.push_back({kind, IdOf(event)});
        else if (const auto* placed = entry->widget_as_StaticWidget())
            _widgets.push_back({kind, IdOf(placed)});
    }
}

}  // namespace ql
