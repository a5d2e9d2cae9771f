#pragma once

#include "engine/Transform.h"
#include "engine/math/Vector2.h"

namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// The transform of a UI element of the canvas UI: anchors (fractions of the
// parent rectangle), a pivot (a fraction of its own rectangle), the pivot's
// position relative to the anchors and the size relative to them. The
// offsets are the rectangle's corners relative to the anchors, derived from
// those; setting one moves that corner and keeps the other. The depth of the
// anchored position is the local position's z. Added with
// GameObject::AddComponent<RectTransform>, it replaces the plain transform.
class RectTransform final : public Transform {
public:
    const Vector2& AnchoredPosition() const noexcept { return _anchoredPosition; }
    void SetAnchoredPosition(const Vector2& value) noexcept { _anchoredPosition = value; }
    Vector3 AnchoredPosition3D() const noexcept {
        return {_anchoredPosition.x, _anchoredPosition.y, LocalPosition().z};
    }
    void SetAnchoredPosition3D(const Vector3& value) noexcept;
    const Vector2& AnchorMin() const noexcept { return _anchorMin; }
    void SetAnchorMin(const Vector2& value) noexcept { _anchorMin = value; }
    const Vector2& AnchorMax() const noexcept { return _anchorMax; }
    void SetAnchorMax(const Vector2& value) noexcept { _anchorMax = value; }
    const Vector2& SizeDelta() const noexcept { return _sizeDelta; }
    void SetSizeDelta(const Vector2& value) noexcept { _sizeDelta = value; }
    const Vector2& Pivot() const noexcept { return _pivot; }
    void SetPivot(const Vector2& value) noexcept { _pivot = value; }
    Vector2 OffsetMin() const noexcept { return _anchoredPosition - Vector2::Scale(_sizeDelta, _pivot); }
    void SetOffsetMin(const Vector2& value) noexcept;
    Vector2 OffsetMax() const noexcept {
        return _anchoredPosition + Vector2::Scale(_sizeDelta, Vector2::One() - _pivot);
    }
    void SetOffsetMax(const Vector2& value) noexcept;

private:
    Vector2 _anchoredPosition;
    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _sizeDelta{100, 100};
    Vector2 _pivot{0.5f, 0.5f};
};

// Tweenable by name: "anchoredPosition", "anchoredPosition3D", "anchorMin",
// "anchorMax", "offsetMin", "offsetMax", "sizeDelta", "pivot" and the
// transform's own members.
void RegisterMembers(base::MemberTypeBuilder<RectTransform>& type);

}  // namespace ql::engine
