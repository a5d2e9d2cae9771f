#pragma once

#include <string>
#include <vector>

namespace fbs::home {
enum class AnyWidget : uint8_t;
}
namespace fbs::networking::socket::user {
struct GetVWWidgetsResponse;
}

namespace ql {

// The widgets the server places in a world or room, in its order: each
// one's kind and id, which is what the screens look the widget up by.
class WidgetsConfiguration {
public:
    struct Widget {
        fbs::home::AnyWidget Kind{};
        std::string Id;
        friend bool operator==(const Widget&, const Widget&) = default;
    };

    // An entry without a widget table is left out.
    explicit WidgetsConfiguration(const fbs::networking::socket::user::GetVWWidgetsResponse& response);

    const std::vector<Widget>& Widgets() const { return _widgets; }

private:
    std::vector<Widget> _widgets;
};

}  // namespace ql
