#pragma once

#include <optional>
#include <string>

namespace ql {

// The persisted settings that the app foundation reads and writes, kept in
// the engine's settings store under "Quillmar.Language" and
// "Quillmar.InputLanguage". Needs a running engine, as the store does.
// Thread-safe.
class Settings {
public:
    // The language code the user chose; nullopt when never set.
    static std::optional<std::string> Language();
    // nullopt removes the choice.
    static void SetLanguage(std::optional<std::string> code);

    // The keyboard input language last reported by the device.
    static std::optional<std::string> InputLanguage();
    static void SetInputLanguage(std::string language);

    static constexpr const char* LanguageKey = "Quillmar.Language";
    static constexpr const char* InputLanguageKey = "Quillmar.InputLanguage";
};

}  // namespace ql
