/*
 * Stores property values as vectors keyed by an integer id, for materials and for property blocks
 * alike. Names become ids through one process-wide table; the typed getters and setters then pack
 * floats and colours into a vector and unpack them again. A material's set of ids is fixed in its
 * constructor, while a block gains ids as values are set.
 */
#include "engine/Material.h"

#include <mutex>

#include "base/reflection/MemberRegistry.h"
#include "engine/MaterialPropertyBlock.h"
#include "engine/Shader.h"

namespace ql::engine {

namespace {
Vector4 Read(const std::unordered_map<int, Vector4>& values, int id) {
    auto it = values.find(id);
    return it == values.end() ? Vector4() : it->second;
}
int MainColorId() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}
}  // namespace

int Shader::PropertyToID(const std::string& name) {
    // The table is never freed, so lookups still work while other statics are destroyed at exit.
    static auto* ids = new std::unordered_map<std::string, int>();
    // A known name keeps its id. A new one gets the current size plus 1, so the first name is 1,
    // the second 2, and 0 is never handed out.
    auto [it, added] = ids->try_emplace(name, static_cast<int>(ids->size()) + 1);
    return it->second;
}

Material::Material(Passkey, std::vector<std::string> shaderProperties) : Object("Material") {
    for (const std::string& name : shaderProperties)
        _values.emplace(Shader::PropertyToID(name), Vector4());
}

std::shared_ptr<Material> Material::Create(std::vector<std::string> shaderProperties) {
    return std::make_shared<Material>(Passkey{}, std::move(shaderProperties));
}

bool Material::HasProperty(const std::string& name) const {
    return HasProperty(Shader::PropertyToID(name));
}

float Material::GetFloat(int id) const {
    return Read(_values, id).x;
}
void Material::SetFloat(int id, float value) {
    // A write to an undeclared id is dropped; inserting it would make HasProperty report a
    // property that was not declared.
    if (auto it = _values.find(id); it != _values.end())
        it->second = {value, 0, 0, 0};
}
Color Material::GetColor(int id) const {
    const Vector4 v = Read(_values, id);
    return {v.x, v.y, v.z, v.w};
}
void Material::SetColor(int id, const Color& c) {
    if (auto it = _values.find(id); it != _values.end())
        it->second = {c.r, c.g, c.b, c.a};
}
Vector4 Material::GetVector(int id) const {
    return Read(_values, id);
}
void Material::SetVector(int id, const Vector4& value) {
    if (auto it = _values.find(id); it != _values.end())
        it->second = value;
}
Color Material::MainColor() const {
    return GetColor(MainColorId());
}
void Material::SetMainColor(const Color& color) {
    SetColor(MainColorId(), color);
}

float MaterialPropertyBlock::GetFloat(int id) const {
    return Read(_values, id).x;
}
Color MaterialPropertyBlock::GetColor(int id) const {
    const Vector4 v = Read(_values, id);
    return {v.x, v.y, v.z, v.w};
}
Vector4 MaterialPropertyBlock::GetVector(int id) const {
    return Read(_values, id);
}

void RegisterMembers(base::MemberTypeBuilder<Material>& type) {
    type.Property<Color>(
        "color", [](Material& m) { return m.MainColor(); },
        [](Material& m, const Color& c) { m.SetMainColor(c); });
}

}  // namespace ql::engine
