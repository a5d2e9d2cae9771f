#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ui/StyleSheet.h"

namespace ql::engine {

class TemplateContainer;
class VisualElement;

// The raw attributes of one element of a template, as written. Typed reads
// fall back to the default when the value is absent or does not parse (the
// asset reported that as a warning when it was read).
class TemplateAttributes {
public:
    std::vector<std::pair<std::string, std::string>> values;

    const std::string* Find(std::string_view name) const;
    std::string GetString(std::string_view name, std::string fallback = {}) const;
    int GetInt(std::string_view name, int fallback = 0) const;
    float GetFloat(std::string_view name, float fallback = 0) const;
    bool GetBool(std::string_view name, bool fallback = false) const;
};

enum class TemplateAttributeType : uint8_t { String, Int, Float, Bool };

// Element factories by type name: what a template may contain. Each declares
// the typed attributes it reads besides the common ones (name, class, style,
// binding-path, enabled, picking-mode). The engine's own types are
// registered on first use; the client registers its views and controls.
class TemplateFactories {
public:
    using Factory = std::function<std::shared_ptr<VisualElement>(const TemplateAttributes&)>;
    struct Entry {
        Factory create;
        std::vector<std::pair<std::string, TemplateAttributeType>> attributes;
    };
    static void Register(const std::string& typeName, Entry entry);
    static const Entry* Find(std::string_view typeName);
};

// A template read from our markup, once, into a tree of element
// descriptions; every instance is a fresh, independent tree made through the
// factories.
//
//   <Template>
//     <Style src="list.css"/>                         sheets of the instance's root
//     <Template name="Row" src="row"/>                a nested template, by name
//     <VisualElement name="list" class="a b" style="flex-grow: 1">
//       <Instance template="Row" name="first"/>       an instance of a nested one
//       <Label text="Hello"/>
//     </VisualElement>
//   </Template>
//
// Reading never throws: markup errors, unknown types, missing templates or
// sheets, cycles and caps are errors, unknown or mistyped attributes are
// warnings, each with its line. Caps: the text, the elements per template
// (nested ones included) and the depth of nesting. Main thread only.
class VisualTreeAsset {
public:
    static constexpr size_t MaxTextBytes = 1 << 20;
    static constexpr size_t MaxElements = 20000;
    static constexpr int MaxDepth = 64;
    static constexpr int MaxTemplateNesting = 8;

    struct Sources {
        // The markup of a nested template by its src, or nothing.
        std::function<std::optional<std::string>(std::string_view)> templates;
        // The text of a sheet by its src, or nothing (imports go through it too).
        std::function<std::optional<std::string>(std::string_view)> styleSheets;
    };

    static std::shared_ptr<VisualTreeAsset> Parse(std::string_view markup, std::string name = {},
                                                  const Sources& sources = {});

    const std::string& Name() const noexcept { return _name; }
    const std::vector<UiDiagnostic>& Errors() const noexcept { return _errors; }
    const std::vector<UiDiagnostic>& Warnings() const noexcept { return _warnings; }
    size_t ElementCount() const noexcept { return _elementCount; }

    // A new tree: a container holding the template's elements, with its sheets.
    std::shared_ptr<TemplateContainer> Instantiate() const;
    // Adds the template's elements and sheets to `target`.
    void CloneTree(VisualElement& target) const;

    struct Node;

private:
    friend struct Reader;
    std::string _name;
    std::vector<UiDiagnostic> _errors;
    std::vector<UiDiagnostic> _warnings;
    std::vector<std::shared_ptr<const StyleSheet>> _sheets;
    std::vector<std::shared_ptr<Node>> _roots;
    size_t _elementCount = 0;
};

}  // namespace ql::engine
