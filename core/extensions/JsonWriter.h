#pragma once

#include <string>
#include <vector>

namespace ql {

// A streaming JSON text writer: names and values are written in the order
// they are given, with commas placed between the members of each open
// object or array. Strings are escaped; nothing is indented. The caller
// keeps the nesting balanced. Single-threaded.
class JsonWriter {
public:
    void WriteStartObject();
    void WriteEndObject();
    void WriteStartArray();
    void WriteEndArray();
    void WritePropertyName(const std::string& name);
    void WriteValue(const std::string& value);
    void WriteValue(double value);
    void WriteValue(bool value);
    void WriteNull();

    const std::string& ToString() const noexcept { return _text; }

private:
    void BeforeValue();
    void WriteString(const std::string& text);

    std::string _text;
    // Per open container: whether a member was already written.
    std::vector<bool> _hasMember;
    bool _afterName = false;
};

}  // namespace ql
