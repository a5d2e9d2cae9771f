#pragma once

#include <flatbuffers/reflection_generated.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ql::test {

// The wire layout of the schemas as the protocol's tables give it, read from
// the pin files of tests/protocol/wire/ (README.md there describes them), and
// compared with the reflection schemas that flatc emits from our .fbs files.
class WirePins {
public:
    // Adds the declarations of one pin file; `file` is its base name, which
    // is also the base name of the .fbs file it pins. A malformed line throws
    // std::runtime_error naming the file and the line.
    void Add(const std::string& file, const std::string& text);

    // Every difference between the declarations pinned for `file` and those
    // that `file`.fbs makes in the reflection schema, one sentence each;
    // empty when they agree.
    std::vector<std::string> Compare(const std::string& file, const reflection::Schema& schema) const;

private:
    enum class Required { No, Yes, ByServer };

    struct Field {
        int slot = 0;
        bool reserved = false;
        std::string name;
        std::string type;
        std::optional<std::string> defaultValue;
        Required required = Required::No;
    };

    struct Member {
        std::string name;
        int64_t value = 0;
        std::string table;  // empty: the member's name
    };

    enum class Kind { Table, Enum, Union };

    struct Declaration {
        Kind kind = Kind::Table;
        std::string name;
        std::string file;
        std::string underlying;
        std::vector<Field> fields;
        std::vector<Member> members;
    };

    // A type as the comparison spells it: canonical scalar names, "string",
    // "[element]", or the full name of a pinned declaration; nullopt when the
    // name is neither.
    std::optional<std::string> Resolve(const Declaration& scope, const std::string& type) const;
    const Declaration* Find(const std::string& fullName) const;

    void CompareTable(const Declaration& pinned, const reflection::Object& object,
                      const reflection::Schema& schema, std::vector<std::string>& problems) const;
    void CompareEnum(const Declaration& pinned, const reflection::Enum& declared,
                     const reflection::Schema& schema, std::vector<std::string>& problems) const;

    std::map<std::string, Declaration> _declarations;
};

}  // namespace ql::test
