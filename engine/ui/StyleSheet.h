#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/ui/Length.h"
#include "engine/ui/PseudoStates.h"

namespace ql::engine {

// One line of trouble found while reading markup or a sheet: 1-based line and
// a finished English message.
struct UiDiagnostic {
    int line = 0;
    std::string message;
};

// A style sheet in the CSS subset the screens use: rules of selectors
// (type, .class, #name, *, :pseudo-states, descendant and ">" combinators,
// lists with ","), declarations of the properties the inline style holds and
// of custom properties ("--name: value"), var() with fallbacks, and
// "@import url(...)" of sheets found through a resolver.
//
// Reading never throws: what cannot be understood is skipped with an error
// or a warning that names its line. Caps: the text, the number of rules,
// declarations and compounds per selector, and the depth of imports.
// Immutable after parsing except for SetVariable, which rewrites custom
// property values in place (every element that uses the sheet restyles).
class StyleSheet {
public:
    static constexpr size_t MaxTextBytes = 1 << 20;
    static constexpr size_t MaxRules = 20000;
    static constexpr size_t MaxDeclarationsPerRule = 256;
    static constexpr size_t MaxSelectorCompounds = 32;
    static constexpr int MaxImportDepth = 8;

    // Returns the text of an imported sheet by the name in url(...), or
    // nothing when there is none.
    using ImportResolver = std::function<std::optional<std::string>(std::string_view name)>;

    static std::shared_ptr<StyleSheet> Parse(std::string_view text, std::string name = {},
                                             const ImportResolver& imports = {});

    struct Compound {
        std::string type;  // empty: any
        std::string name;  // empty: any
        std::vector<std::string> classes;
        PseudoStates pseudo = PseudoStates::None;
        // How this compound relates to the one on its right.
        enum class Combinator : uint8_t { None, Descendant, Child } combinator = Combinator::None;
    };
    struct Selector {
        std::vector<Compound> compounds;  // left to right
        int specificity = 0;              // ids * 10000 + classes and states * 100 + types
    };

    // One longhand assignment, ready to apply, or the raw text of a value
    // that uses var() and is expanded per element.
    struct Value {
        enum class Kind : uint8_t { Keyword, Length, Number, Color, Enum, String, Transitions, Url };
        Kind kind = Kind::Number;
        int keyword = 0;  // StyleKeyword for Keyword
        float number = 0;
        LengthUnit unit = LengthUnit::Pixel;
        float number2 = 0;  // the second of a pair (translate, scale)
        LengthUnit unit2 = LengthUnit::Pixel;
        Color color;
        int enumValue = 0;
        std::string text;
    };
    struct Assignment {
        uint16_t property = 0;
        Value value;
    };
    struct Declaration {
        std::string property;  // as written, lower case; custom ones start with "--"
        std::string text;      // the raw value
        bool usesVar = false;
        std::vector<Assignment> expanded;  // when !usesVar and not custom
        int line = 0;
    };
    struct Rule {
        std::vector<Selector> selectors;
        std::vector<Declaration> declarations;
    };

    const std::string& Name() const noexcept { return _name; }
    // Imported sheets' rules come first, in import order, then this sheet's.
    const std::vector<Rule>& Rules() const noexcept { return _rules; }
    const std::vector<UiDiagnostic>& Errors() const noexcept { return _errors; }
    const std::vector<UiDiagnostic>& Warnings() const noexcept { return _warnings; }
    // Whether some selector needs a pseudo-state on an ancestor, so that a
    // state change must restyle the subtree and not only the element.
    bool HasAncestorPseudoStates() const noexcept { return _ancestorPseudo; }

    // Rewrites the value of every declaration of custom property `name`
    // ("--name"); false when the sheet declares none.
    bool SetVariable(std::string_view name, std::string_view value);

    // Bumped by every SetVariable on any sheet; panels restyle when it moves.
    static uint64_t RewriteGeneration() noexcept;

    // Expands a declaration's value into longhand assignments; false with a
    // message when the property is unknown or the value does not fit it.
    static bool Expand(std::string_view property, std::string_view value, std::vector<Assignment>& out,
                       std::string& error);

private:
    void ParseInto(std::string_view text, const ImportResolver& imports,
                   std::vector<std::string>& importStack);
    std::string _name;
    std::vector<Rule> _rules;
    std::vector<UiDiagnostic> _errors;
    std::vector<UiDiagnostic> _warnings;
    bool _ancestorPseudo = false;
};

}  // namespace ql::engine
