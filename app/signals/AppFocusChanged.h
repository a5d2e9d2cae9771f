#pragma once

namespace ql {

// Signal payload: the app gained (true) or lost (false) focus.
class AppFocusChanged {
public:
    explicit AppFocusChanged(bool hasFocus) : _hasFocus(hasFocus) {}
    bool HasFocus() const noexcept { return _hasFocus; }

private:
    bool _hasFocus;
};

}  // namespace ql
