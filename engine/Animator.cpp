/*
 * Turns parameter names into integer ids and reads or writes declared parameters by id, with
 * floats and integers in separate tables.
 */
#include "engine/Animator.h"

#include <cstdint>

namespace ql::engine {

int Animator::StringToHash(const std::string& name) {
    // FNV-1a over the bytes: stable across runs and platforms.
    std::uint32_t hash = 2166136261u;
    // Read as unsigned char so bytes above 127 are not sign-extended into the hash; the unsigned
    // multiply wraps by design.
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

float Animator::GetFloat(int id) const {
    auto it = _floats.find(id);
    return it == _floats.end() ? 0.0f : it->second;
}
void Animator::SetFloat(int id, float value) {
    // Uses find because operator[] would declare the missing parameter.
    if (auto it = _floats.find(id); it != _floats.end())
        it->second = value;
}
int Animator::GetInteger(int id) const {
    auto it = _ints.find(id);
    return it == _ints.end() ? 0 : it->second;
}
void Animator::SetInteger(int id, int value) {
    if (auto it = _ints.find(id); it != _ints.end())
        it->second = value;
}

}  // namespace ql::engine
