// The UI's style sheets: the parser with imports (the sheet may import
// itself, or a fixed base sheet), then the variable rewrite and expansion of
// every declaration it kept. Errors are reported with their line, never
// thrown.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/StyleSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using ql::engine::StyleSheet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto sheet =
        StyleSheet::Parse(text, "fuzz.uss", [text](std::string_view name) -> std::optional<std::string> {
            if (name == "self" || name == "fuzz.uss")
                return std::string(text);
            if (name == "base")
                return std::string(
                    ":root { --accent: #ff8800; } .a { color: var(--accent); margin: 1px 2px; }");
            return std::nullopt;
        });
    if (!sheet)
        __builtin_trap();
    std::vector<std::string> custom;
    for (const auto& rule : sheet->Rules())
        for (const auto& declaration : rule.declarations) {
            if (declaration.property.rfind("--", 0) == 0)
                custom.push_back(declaration.property);
            std::vector<StyleSheet::Assignment> out;
            std::string error;
            (void)StyleSheet::Expand(declaration.property, declaration.text, out, error);
        }
    for (const auto& name : custom)
        (void)sheet->SetVariable(name, text.substr(0, 32));
    return 0;
}
