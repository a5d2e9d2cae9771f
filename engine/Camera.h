#pragma once

#include "engine/Behaviour.h"

namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// A camera, as far as scripts change it: its vertical field of view in
// degrees. Main thread only.
class Camera final : public Behaviour {
public:
    float FieldOfView() const noexcept { return _fieldOfView; }
    void SetFieldOfView(float degrees) noexcept { _fieldOfView = degrees; }

private:
    float _fieldOfView = 60;
};

// Tweenable by name: "fieldOfView".
void RegisterMembers(base::MemberTypeBuilder<Camera>& type);

}  // namespace ql::engine
