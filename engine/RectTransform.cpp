/*
 * Holds the setters that have to change more than one stored value, and registers the properties
 * under their names. The corner offsets are not stored: their setters turn a corner's move into a
 * new size and anchored position.
 */
#include "engine/RectTransform.h"

#include "base/reflection/MemberRegistry.h"

namespace ql::engine {

void RectTransform::SetAnchoredPosition3D(const Vector3& value) noexcept {
    _anchoredPosition = {value.x, value.y};
    // Only the depth goes to the local position; its x and y are written back as they were.
    const Vector3 local = LocalPosition();
    SetLocalPosition({local.x, local.y, value.z});
}

// With position 0, size 100 and pivot 0.5 on an axis, the corners are -50 and 50. Setting -30
// gives a shift of 20, size 80 and position 10, so the other corner stays at 10 + 40 = 50.
void RectTransform::SetOffsetMin(const Vector2& value) noexcept {
    const Vector2 shift = value - OffsetMin();
    _sizeDelta = _sizeDelta - shift;
    _anchoredPosition = _anchoredPosition + Vector2::Scale(shift, Vector2::One() - _pivot);
}

void RectTransform::SetOffsetMax(const Vector2& value) noexcept {
    // Must be taken before the fields change, as OffsetMax is computed from them.
    const Vector2 shift = value - OffsetMax();
    _sizeDelta = _sizeDelta + shift;
    _anchoredPosition = _anchoredPosition + Vector2::Scale(shift, _pivot);
}

// Offsets share state with sizeDelta and anchoredPosition, so writing one by name changes those
// too.
void RegisterMembers(base::MemberTypeBuilder<RectTransform>& type) {
    using R = RectTransform;
    type.Base<Transform>()
        .Property<Vector2>(
            "anchoredPosition", [](R& r) { return r.AnchoredPosition(); },
            [](R& r, const Vector2& v) { r.SetAnchoredPosition(v); })
        .Property<Vector3>(
            "anchoredPosition3D", [](R& r) { return r.AnchoredPosition3D(); },
            [](R& r, const Vector3& v) { r.SetAnchoredPosition3D(v); })
        .Property<Vector2>(
            "anchorMin", [](R& r) { return r.AnchorMin(); },
            [](R& r, const Vector2& v) { r.SetAnchorMin(v); })
        .Property<Vector2>(
            "anchorMax", [](R& r) { return r.AnchorMax(); },
            [](R& r, const Vector2& v) { r.SetAnchorMax(v); })
        .Property<Vector2>(
            "offsetMin", [](R& r) { return r.OffsetMin(); },
            [](R& r, const Vector2& v) { r.SetOffsetMin(v); })
        .Property<Vector2>(
            "offsetMax", [](R& r) { return r.OffsetMax(); },
            [](R& r, const Vector2& v) { r.SetOffsetMax(v); })
        .Property<Vector2>(
            "sizeDelta", [](R& r) { return r.SizeDelta(); },
            [](R& r, const Vector2& v) { r.SetSizeDelta(v); })
        .Property<Vector2>(
            "pivot", [](R& r) { return r.Pivot(); }, [](R& r, const Vector2& v) { r.SetPivot(v); });
}

}  // namespace ql::engine
