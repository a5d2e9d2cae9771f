#pragma once

#include <string>
#include <unordered_map>

#include "engine/Behaviour.h"

namespace ql::engine {

// An animation state machine, as far as scripts drive it: its float and
// integer parameters by name hash. Parameters must be declared; setting an
// undeclared one does nothing and reading it gives 0. Main thread only.
class Animator final : public Behaviour {
public:
    // The id of a parameter name (a stable 32-bit hash of its UTF-8 bytes).
    static int StringToHash(const std::string& name);

    void AddFloatParameter(const std::string& name, float value = 0) { _floats[StringToHash(name)] = value; }
    void AddIntegerParameter(const std::string& name, int value = 0) { _ints[StringToHash(name)] = value; }

    float GetFloat(int id) const;
    void SetFloat(int id, float value);
    int GetInteger(int id) const;
    void SetInteger(int id, int value);

private:
    std::unordered_map<int, float> _floats;
    std::unordered_map<int, int> _ints;
};

}  // namespace ql::engine
