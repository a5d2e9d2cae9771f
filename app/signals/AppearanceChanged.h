#pragma once

namespace ql {

// Signal payload: the appearance flag changed; IsDark is the new flag.
class AppearanceChanged {
public:
    explicit AppearanceChanged(bool isDark) : _isDark(isDark) {}
    bool IsDark() const noexcept { return _isDark; }

private:
    bool _isDark;
};

}  // namespace ql
