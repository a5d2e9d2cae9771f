#pragma once

#include "engine/Behaviour.h"

namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// The opacity of a subtree of the canvas UI. Main thread only.
class CanvasGroup final : public Behaviour {
public:
    float Alpha() const noexcept { return _alpha; }
    void SetAlpha(float alpha) noexcept { _alpha = alpha; }

private:
    float _alpha = 1;
};

// Tweenable by name: "alpha".
void RegisterMembers(base::MemberTypeBuilder<CanvasGroup>& type);

}  // namespace ql::engine
