#pragma once

#include <string>
#include <typeinfo>

namespace ql::engine {

// The label of an entry in the frame-loop tree: a runtime type whose short
// name (the demangled name without namespaces or enclosing classes) is how
// code finds the entry. A default-constructed label is absent. Labels are
// cheap values; the name of each type is computed once and lives for the
// process. Thread-safe.
class LoopLabel {
public:
    LoopLabel() = default;

    template <class T>
    static LoopLabel Of() {
        static const Info info{&typeid(T), ShortName(typeid(T))};
        return LoopLabel(&info);
    }

    bool IsSet() const noexcept { return _info != nullptr; }
    explicit operator bool() const noexcept { return IsSet(); }

    // The short name; empty for an absent label.
    const std::string& Name() const noexcept;

    // The type the label was made from; null for an absent label.
    const std::type_info* Type() const noexcept { return _info ? _info->type : nullptr; }

    friend bool operator==(const LoopLabel& a, const LoopLabel& b) noexcept {
        if (!a._info || !b._info) return a._info == b._info;
        return *a._info->type == *b._info->type;
    }

    // "ql::engine::PlayerLoopTypes::Update::ScriptRunBehaviourUpdate" gives
    // "ScriptRunBehaviourUpdate"; template arguments are kept ("Box<int>").
    static std::string ShortName(const std::type_info& type);

private:
    struct Info {
        const std::type_info* type;
        std::string name;
    };
    explicit LoopLabel(const Info* info) : _info(info) {}

    const Info* _info = nullptr;
};

}  // namespace ql::engine
