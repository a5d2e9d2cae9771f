#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ql {

// The language of user content (a room's language, the feed's languages), by
// the code the server uses ("en", "pt-BR"), shown by its own native name. The
// display name is fixed when the value is made, in the interface language of
// that moment. Immutable.
class ContentLanguage {
public:
    explicit ContentLanguage(std::string code)
        : _code(std::move(code)), _displayName(ParseDisplayName(_code)) {}

    const std::string& Code() const { return _code; }
    const std::string& DisplayName() const { return _displayName; }

    // The native name of the culture the code names ("Deutsch" for "de"); the
    // localized text of the key unknown when it names none.
    static std::string ParseDisplayName(std::string_view code);

    // Both the code and the display name are equal.
    bool Equals(const ContentLanguage& other) const {
        return _displayName == other._displayName && _code == other._code;
    }
    // Only the codes (exact) are equal: the identity of the language whatever
    // the interface language was when each was made.
    bool SameCode(const ContentLanguage& other) const { return _code == other._code; }

    friend bool operator==(const ContentLanguage& a, const ContentLanguage& b) { return a.Equals(b); }

    size_t Hash() const {
        size_t h = std::hash<std::string>{}(_displayName);
        return h ^ (std::hash<std::string>{}(_code) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }

private:
    std::string _code;
    std::string _displayName;
};

}  // namespace ql

template <>
struct std::hash<ql::ContentLanguage> {
    size_t operator()(const ql::ContentLanguage& language) const { return language.Hash(); }
};
