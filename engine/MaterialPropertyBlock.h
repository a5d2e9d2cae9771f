#pragma once

#include <unordered_map>

#include "engine/math/Color.h"
#include "engine/math/Vector4.h"

namespace ql::engine {

// Per-renderer overrides of material properties by property id: a block
// has a property once a value was set for it. Plain value, main thread only.
class MaterialPropertyBlock {
public:
    bool HasProperty(int id) const { return _values.contains(id); }
    bool IsEmpty() const noexcept { return _values.empty(); }
    void Clear() { _values.clear(); }

    float GetFloat(int id) const;
    void SetFloat(int id, float value) { _values[id] = {value, 0, 0, 0}; }
    Color GetColor(int id) const;
    void SetColor(int id, const Color& c) { _values[id] = {c.r, c.g, c.b, c.a}; }
    Vector4 GetVector(int id) const;
    void SetVector(int id, const Vector4& v) { _values[id] = v; }

private:
    std::unordered_map<int, Vector4> _values;
};

}  // namespace ql::engine
