#pragma once

#include <optional>
#include <string>

namespace ql {

// The persisted settings that the app foundation reads and writes, under the
// keys "Quillmar.Language" and "Quillmar.InputLanguage". The settings store
// of the engine is not in the tree yet, so the values are held by this class
// for the life of the process; the accessors stay when the store lands.
// Thread-safe.
class Settings {
public:
    // The language code the user chose; nullopt when never set.
    static std::optional<std::string> Language();
    static void SetLanguage(std::optional<std::string> code);

    // The keyboard input language last reported by the device.
    static std::optional<std::string> InputLanguage();
    static void SetInputLanguage(std::string language);

    static constexpr const char* LanguageKey = "Quillmar.Language";
    static constexpr const char* InputLanguageKey = "Quillmar.InputLanguage";
};

}  // namespace ql
