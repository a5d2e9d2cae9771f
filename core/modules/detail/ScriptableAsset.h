#pragma once

#include <string>
#include <utility>

namespace ql::detail {

// The part of an engine asset that modules and loaders need: a name and
// liveness (a destroyed asset stays in memory but reads as dead). Main
// thread only.
class ScriptableAsset {
public:
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    bool IsDestroyed() const { return _destroyed; }
    void Destroy() { _destroyed = true; }

protected:
    ScriptableAsset() = default;
    ~ScriptableAsset() = default;

private:
    std::string _name;
    bool _destroyed = false;
};

}  // namespace ql::detail
