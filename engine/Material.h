#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"

namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// A material: the property values of its shader by property id (see
// Shader::PropertyToID). The shader is described by the names of the
// properties it declares; values of undeclared properties are neither
// stored nor read (reads give 0). The main colour is the property "_Color".
// Main thread only.
class Material final : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    Material(Passkey, std::vector<std::string> shaderProperties);
    static std::shared_ptr<Material> Create(std::vector<std::string> shaderProperties = {"_Color"});

    bool HasProperty(int id) const { return _values.contains(id); }
    bool HasProperty(const std::string& name) const;

    float GetFloat(int id) const;
    void SetFloat(int id, float value);
    Color GetColor(int id) const;
    void SetColor(int id, const Color& value);
    Vector4 GetVector(int id) const;
    void SetVector(int id, const Vector4& value);

    Color MainColor() const;
    void SetMainColor(const Color& color);

private:
    // Floats keep their number in x, colours their channels in x, y, z, w.
    std::unordered_map<int, Vector4> _values;
};

// Tweenable by name: "color" (the main colour).
void RegisterMembers(base::MemberTypeBuilder<Material>& type);

}  // namespace ql::engine
