/*
 * Turns XML markup into a reusable tree of nodes and builds live UI elements from it as often as
 * asked. Parsing runs a Reader over the text, which checks each element against the factory
 * registry and stores nodes, style sheets, errors and warnings in the asset. Nested templates are
 * read recursively when declared, and their problems are copied up to the declaring asset.
 * Instantiate and CloneTree then walk the stored nodes without touching the XML again. Element
 * types therefore have to be registered before the markup that uses them is parsed, because nodes
 * keep pointers to registry entries.
 */
#include "engine/ui/VisualTreeAsset.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "engine/ui/BaseField.h"
#include "engine/ui/BindableElement.h"
#include "engine/ui/DropdownField.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SliderInt.h"
#include "engine/ui/TemplateContainer.h"
#include "engine/ui/TextElement.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/TwoPaneSplitView.h"
#include "engine/ui/UiResources.h"

namespace ql::engine {

// ---- attributes ----

const std::string* TemplateAttributes::Find(std::string_view name) const {
    // Linear search in stored order, so the first of two attributes with the same name wins. The
    // result points into values and stays usable only until that vector changes.
    for (const auto& [n, v] : values)
        if (n == name)
            return &v;
    return nullptr;
}

// The fallback applies only when the attribute is absent; one written as an empty string returns
// the empty string.
std::string TemplateAttributes::GetString(std::string_view name, std::string fallback) const {
    const auto* v = Find(name);
    return v ? *v : fallback;
}

namespace {
// The whole string has to be consumed: for "12px" parsing stops at the p, end is not the end of
// the text, and the result is false. Leading spaces, a leading plus sign, empty text and values
// outside the range of int fail too. On failure out must not be used, since it may be unset or
// half meaningful.
bool ParseInt(std::string_view s, int& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}
// from_chars accepts "inf" and "nan", so the isfinite test is what keeps them out of layout and
// range values.
bool ParseFloat(std::string_view s, float& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}
bool ParseBool(std::string_view s, bool& out) {
    if (s == "true" || s == "True") {
        out = true;
        return true;
    }
    if (s == "false" || s == "False") {
        out = false;
        return true;
    }
    return false;
}
}  // namespace

// out is read only after ParseInt succeeded, because && stops early; that is why it can stay
// uninitialised. An absent attribute and a malformed one both give the fallback. The float and
// bool getters follow the same pattern.
int TemplateAttributes::GetInt(std::string_view name, int fallback) const {
    const auto* v = Find(name);
    int out;
    return v && ParseInt(*v, out) ? out : fallback;
}

float TemplateAttributes::GetFloat(std::string_view name, float fallback) const {
    const auto* v = Find(name);
    float out;
    return v && ParseFloat(*v, out) ? out : fallback;
}

bool TemplateAttributes::GetBool(std::string_view name, bool fallback) const {
    const auto* v = Find(name);
    bool out;
    return v && ParseBool(*v, out) ? out : fallback;
}

// ---- factories ----

namespace {

using Type = TemplateAttributeType;
using Entry = TemplateFactories::Entry;

// Cuts at sep, trims spaces from each piece and drops pieces that end up empty: "A, B,,C" split at
// a comma gives A, B and C. Only the space character is trimmed, which is enough for attribute
// values because pugixml's default parsing turns tabs and line breaks in them into spaces.
std::vector<std::string> SplitWords(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t i = 0;
    // The bound includes s.size() so that empty input and a trailing separator take one last pass
    // with an empty piece, which is then dropped. Setting i to j + 1 after the final piece moves
    // past the bound and ends the loop.
    while (i <= s.size()) {
        size_t j = s.find(sep, i);
        if (j == std::string_view::npos)
            j = s.size();
        std::string_view w = s.substr(i, j - i);
        while (!w.empty() && w.front() == ' ')
            w.remove_prefix(1);
        while (!w.empty() && w.back() == ' ')
            w.remove_suffix(1);
        if (!w.empty())
            out.emplace_back(w);
        i = j + 1;
    }
    return out;
}

// A template because it calls SetLabel on the concrete field type. Without a label attribute the
// field is left untouched, while label="" does set an empty label.
template <class Field>
void ApplyFieldLabel(Field& f, const TemplateAttributes& a) {
    if (const auto* label = a.Find("label"))
        f.SetLabel(*label);
}

// Maps a type name to its create function and the attributes that function reads. The two halves
// must agree by hand: ReadElement uses the list for its warnings, while the create function looks
// values up by name with its own fallbacks. A name left out of the list still reaches the create
// function but is reported as unknown.
std::unordered_map<std::string, Entry>& Registry() {
    // Filled on first use, so other code can register types during static initialisation whatever
    // the order. The map is never deleted, so it also stays usable while other statics are being
    // destroyed at exit.
    static std::unordered_map<std::string, Entry>* registry = [] {
        auto* r = new std::unordered_map<std::string, Entry>();
        auto plain = [](const TemplateAttributes&) { return std::make_shared<VisualElement>(); };
        (*r)["VisualElement"] = {plain, {}};
        (*r)["BindableElement"] = {
            [](const TemplateAttributes&) { return std::make_shared<BindableElement>(); }, {}};
        // Wraps a maker of a text element into a create function that also sets the text. make is
        // captured by value because the returned lambda outlives this call.
        auto text = [](auto make) {
            return [make](const TemplateAttributes& a) {
                auto e = make();
                e->SetText(a.GetString("text"));
                return std::static_pointer_cast<VisualElement>(e);
            };
        };
        (*r)["TextElement"] = {text([] { return std::make_shared<TextElement>(); }),
                               {{"text", Type::String}}};
        (*r)["Label"] = {text([] { return std::make_shared<Label>(); }), {{"text", Type::String}}};
        (*r)["Button"] = {text([] { return std::make_shared<Button>(); }), {{"text", Type::String}}};
        (*r)["Image"] = {[](const TemplateAttributes& a) {
                             auto e = std::make_shared<Image>();
                             if (const auto* src = a.Find("src"))
                                 e->SetImage(UiResources::FindTexture(*src));
                             // An unrecognised mode ends up as ScaleToFit. It raises no warning,
                             // since the attribute is declared as a string and every string passes
                             // the reader's check; the ScrollView modes below behave the same way.
                             const std::string mode = a.GetString("scale-mode", "scale-to-fit");
                             e->SetScaleMode(mode == "stretch-to-fill"  ? ScaleMode::StretchToFill
                                             : mode == "scale-and-crop" ? ScaleMode::ScaleAndCrop
                                                                        : ScaleMode::ScaleToFit);
                             return std::static_pointer_cast<VisualElement>(e);
                         },
                         {{"src", Type::String}, {"scale-mode", Type::String}}};
        (*r)["TextField"] = {[](const TemplateAttributes& a) {
                                 auto e = std::make_shared<TextField>();
                                 // The limits and mode flags are set before the value, so the
                                 // field already has its final configuration when the text
                                 // arrives.
                                 e->maxLength = a.GetInt("max-length", -1);
                                 e->multiline = a.GetBool("multiline");
                                 e->isPasswordField = a.GetBool("password");
                                 ApplyFieldLabel(*e, a);
                                 e->SetValueWithoutNotify(a.GetString("value"));
                                 return std::static_pointer_cast<VisualElement>(e);
                             },
                             {{"value", Type::String},
                              {"label", Type::String},
                              {"max-length", Type::Int},
                              {"multiline", Type::Bool},
                              {"password", Type::Bool}}};
        (*r)["SliderInt"] = {[](const TemplateAttributes& a) {
                                 auto e = std::make_shared<SliderInt>();
                                 // The range goes in before the value, so the value is set against
                                 // the markup's limits and not those the slider was constructed
                                 // with.
                                 e->SetRange(a.GetInt("low-value", 0), a.GetInt("high-value", 10));
                                 ApplyFieldLabel(*e, a);
                                 e->SetValueWithoutNotify(a.GetInt("value", 0));
                                 return std::static_pointer_cast<VisualElement>(e);
                             },
                             {{"low-value", Type::Int},
                              {"high-value", Type::Int},
                              {"value", Type::Int},
                              {"label", Type::String}}};
        (*r)["DropdownField"] = {[](const TemplateAttributes& a) {
                                     auto e = std::make_shared<DropdownField>();
                                     e->choices = SplitWords(a.GetString("choices"), ',');
                                     ApplyFieldLabel(*e, a);
                                     // The index counts the choices left after splitting, where
                                     // empty ones are gone: with "A,,B" index 1 selects B. The
                                     // default of -1 and anything past the end select nothing.
                                     const int index = a.GetInt("index", -1);
                                     if (index >= 0 && index < static_cast<int>(e->choices.size()))
                                         e->SetValueWithoutNotify(e->choices[static_cast<size_t>(index)]);
                                     return std::static_pointer_cast<VisualElement>(e);
                                 },
                                 {{"choices", Type::String}, {"index", Type::Int}, {"label", Type::String}}};
        (*r)["ProgressBar"] = {[](const TemplateAttributes& a) {
                                   auto e = std::make_shared<ProgressBar>();
                                   e->lowValue = a.GetFloat("low-value", 0);
                                   e->highValue = a.GetFloat("high-value", 100);
                                   e->SetValue(a.GetFloat("value", 0));
                                   e->SetTitle(a.GetString("title"));
                                   return std::static_pointer_cast<VisualElement>(e);
                               },
                               {{"low-value", Type::Float},
                                {"high-value", Type::Float},
                                {"value", Type::Float},
                                {"title", Type::String}}};
        (*r)["Toggle"] = {[](const TemplateAttributes& a) {
                              auto e = std::make_shared<Toggle>();
                              ApplyFieldLabel(*e, a);
                              e->SetText(a.GetString("text"));
                              e->SetValueWithoutNotify(a.GetBool("value"));
                              return std::static_pointer_cast<VisualElement>(e);
                          },
                          {{"label", Type::String}, {"text", Type::String}, {"value", Type::Bool}}};
        (*r)["ScrollView"] = {
            [](const TemplateAttributes& a) {
                const std::string mode = a.GetString("mode", "vertical");
                auto e = std::make_shared<ScrollView>(mode == "horizontal" ? ScrollViewMode::Horizontal
                                                      : mode == "vertical-and-horizontal"
                                                          ? ScrollViewMode::VerticalAndHorizontal
                                                          : ScrollViewMode::Vertical);
                const std::string touch = a.GetString("touch-scroll-type", "clamped");
                e->touchScrollBehavior = touch == "elastic" ? ScrollView::TouchScrollBehavior::Elastic
                                         : touch == "unrestricted"
                                             ? ScrollView::TouchScrollBehavior::Unrestricted
                                             : ScrollView::TouchScrollBehavior::Clamped;
                e->SetElasticity(a.GetFloat("elasticity", 0.1f));
                return std::static_pointer_cast<VisualElement>(e);
            },
            {{"mode", Type::String}, {"touch-scroll-type", Type::String}, {"elasticity", Type::Float}}};
        (*r)["TwoPaneSplitView"] = {[](const TemplateAttributes& a) {
                                        auto e = std::make_shared<TwoPaneSplitView>();
                                        e->Configure(a.GetInt("fixed-pane-index", 0),
                                                     a.GetFloat("fixed-pane-initial-dimension", 100),
                                                     a.GetString("orientation") == "vertical"
                                                         ? TwoPaneSplitViewOrientation::Vertical
                                                         : TwoPaneSplitViewOrientation::Horizontal);
                                        return std::static_pointer_cast<VisualElement>(e);
                                    },
                                    {{"fixed-pane-index", Type::Int},
                                     {"fixed-pane-initial-dimension", Type::Float},
                                     {"orientation", Type::String}}};
        return r;
    }();
    return *registry;
}

// Names accepted on every element type without being declared in its entry. ReadElement handles
// class and style itself; ApplyCommon reads the others when an element is built.
constexpr std::string_view kCommonAttributes[] = {"name",         "class",   "style",
                                                  "binding-path", "enabled", "picking-mode"};

}  // namespace

// Registering an existing name overwrites its entry in place. Assets parsed earlier hold a pointer
// to that same entry, so their next instantiation uses the new create function.
void TemplateFactories::Register(const std::string& typeName, Entry entry) {
    Registry()[typeName] = std::move(entry);
}

// The returned pointer survives later registrations, because unordered_map does not move its
// elements when it rehashes. Null means the type is unknown.
const TemplateFactories::Entry* TemplateFactories::Find(std::string_view typeName) {
    auto& r = Registry();
    auto it = r.find(std::string(typeName));
    return it == r.end() ? nullptr : &it->second;
}

// ---- reading ----

struct VisualTreeAsset::Node {
    std::string type;  // "Instance" for an instance of a nested template
    // Null for an instance of a nested template, otherwise a pointer into the registry.
    // ReadElement drops any element that would have neither this nor nested, and Build relies on
    // that when it dereferences.
    const TemplateFactories::Entry* factory = nullptr;
    std::shared_ptr<const VisualTreeAsset> nested;  // for an instance
    TemplateAttributes attributes;
    std::vector<std::string> classes;
    // The element's own style attribute, parsed once here and shared by all elements built from
    // this node.
    std::shared_ptr<const StyleSheet> markupStyle;
    std::vector<std::shared_ptr<Node>> children;
    int line = 0;
};

// State for reading one template text. Each nested template gets its own Reader, sharing only the
// sources and the template stack with the outer one.
struct Reader {
    VisualTreeAsset& asset;
    const VisualTreeAsset::Sources& sources;
    // Names of the templates now being read, outermost first. It is shared by reference through
    // the whole recursion, so every push needs its matching pop.
    std::vector<std::string>& templateStack;
    std::string_view text;
    // Offsets of the line breaks in ascending order, as the binary search in LineAt requires.
    std::vector<size_t> newlines;
    // Templates declared so far in this text, by their local name. Declarations inside a nested
    // template are not visible here, nor the other way round.
    std::unordered_map<std::string, std::shared_ptr<const VisualTreeAsset>> nested;
    bool capped = false;

    int LineAt(ptrdiff_t offset) const {
        return static_cast<int>(std::lower_bound(newlines.begin(), newlines.end(),
                                                 static_cast<size_t>(std::max<ptrdiff_t>(0, offset))) -
                                newlines.begin()) +
               1;
    }
    int LineOf(const pugi::xml_node& n) const { return LineAt(n.offset_debug()); }
    void Error(int line, std::string message) { asset._errors.push_back({line, std::move(message)}); }
    void Warning(int line, std::string message) { asset._warnings.push_back({line, std::move(message)}); }

    // A sheet that cannot be found is an error, but errors inside a sheet become warnings and the
    // sheet is still added. They carry the line of the Style element, with the sheet's own line
    // inside the message.
    void ReadStyle(const pugi::xml_node& n) {
        const std::string src = n.attribute("src").as_string();
        const int line = LineOf(n);
        // The optional keeps an empty sheet, which is valid, apart from a missing one. A source
        // callback that was not supplied counts as missing.
        std::optional<std::string> css;
        if (!src.empty() && sources.styleSheets)
            css = sources.styleSheets(src);
        if (!css) {
            Error(line, "The style sheet '" + src.substr(0, 64) + "' was not found.");
            return;
        }
        auto sheet = StyleSheet::Parse(*css, src, sources.styleSheets);
        for (const auto& e : sheet->Errors())
            Warning(line, src + " line " + std::to_string(e.line) + ": " + e.message);
        asset._sheets.push_back(std::move(sheet));
    }

    void ReadNestedDeclaration(const pugi::xml_node& n) {
        const std::string name = n.attribute("name").as_string();
        const std::string src = n.attribute("src").as_string();
        const int line = LineOf(n);
        if (name.empty() || src.empty()) {
            Error(line, "A nested template needs a name and a src.");
            return;
        }
        // Catches cycles before the text is loaded. If A declares B and B declares A, the stack
        // holds A and B when A comes up again, and the recursion stops there. Declaring the same
        // src twice side by side is allowed, because it is popped after each read.
        if (std::find(templateStack.begin(), templateStack.end(), src) != templateStack.end()) {
            Error(line, "The template '" + src.substr(0, 64) + "' includes itself.");
            return;
        }
        // The stack includes the outermost template, so the limit counts levels below it: with a
        // limit of 2, A may declare B and B may declare C, but a declaration in C finds three
        // names and is refused.
        if (static_cast<int>(templateStack.size()) > VisualTreeAsset::MaxTemplateNesting) {
            Error(line, "Templates are nested too deeply.");
            return;
        }
        std::optional<std::string> markup;
        if (sources.templates)
            markup = sources.templates(src);
        if (!markup) {
            Error(line, "The template '" + src.substr(0, 64) + "' was not found.");
            return;
        }
        templateStack.push_back(src);
        auto inner = std::make_shared<VisualTreeAsset>();
        inner->_name = src;
        ReadInto(*inner, *markup, sources, templateStack);
        templateStack.pop_back();
        // Problems move up one level at a time, each adding its src and line in front, so a
        // message from deep inside shows the path to it. The line recorded here is that of the
        // declaration in this text.
        for (const auto& e : inner->_errors)
            Error(line, src + " line " + std::to_string(e.line) + ": " + e.message);
        for (const auto& w : inner->_warnings)
            Warning(line, src + " line " + std::to_string(w.line) + ": " + w.message);
        // Elements of the nested template count towards this template's element limit. This has to
        // come before the move below, which empties inner.
        asset._elementCount += inner->_elementCount;
        // Stored even when the inner template had errors, so instances still resolve and show what
        // could be read. A later declaration with the same name replaces it, while instances
        // already read keep the earlier one.
        nested[name] = std::move(inner);
    }

    // Returns null for an element that is skipped, and its whole subtree goes with it because
    // children are read last. The depth starts at 1 for top-level elements and starts again in
    // each nested template.
    std::shared_ptr<VisualTreeAsset::Node> ReadElement(const pugi::xml_node& n, int depth) {
        const int line = LineOf(n);
        if (depth > VisualTreeAsset::MaxDepth) {
            if (!capped)
                Error(line, "Elements are nested too deeply; the deeper ones were skipped.");
            // Silences further messages about either limit but does not stop the reading: after a
            // depth error, shallower elements that follow are still read.
            capped = true;
            return nullptr;
        }
        if (asset._elementCount >= VisualTreeAsset::MaxElements) {
            if (!capped)
                Error(line, "The template has too many elements; the rest were skipped.");
            capped = true;
            return nullptr;
        }
        auto node = std::make_shared<VisualTreeAsset::Node>();
        node->type = n.name();
        node->line = line;
        // Counted before the type is resolved, so unknown elements use up the limit as well.
        ++asset._elementCount;
        std::vector<std::pair<std::string, TemplateAttributeType>> known;
        if (node->type == "Instance") {
            const std::string templateName = n.attribute("template").as_string();
            // Only templates declared earlier in the document are found, since declarations are
            // stored as the reader reaches them.
            auto it = nested.find(templateName);
            if (it == nested.end()) {
                Error(line, "The instance names an unknown template '" + templateName.substr(0, 64) + "'.");
                return nullptr;
            }
            node->nested = it->second;
            known.emplace_back("template", TemplateAttributeType::String);
        } else {
            // The name is matched exactly as written, including any namespace prefix.
            node->factory = TemplateFactories::Find(node->type);
            if (!node->factory) {
                Error(line, "Unknown element type '" + node->type.substr(0, 64) + "'.");
                return nullptr;
            }
            known = node->factory->attributes;
        }
        for (const auto& a : n.attributes()) {
            const std::string name = a.name();
            const std::string value = a.value();
            if (name.starts_with("xmlns"))
                continue;
            // Stored before any check, so unknown and malformed values are kept too. The getters
            // parse the text again at build time and fall back on failure, which is what the
            // warning below about the default promises.
            node->attributes.values.emplace_back(name, value);
            if (name == "class") {
                for (auto& c : SplitWords(value, ' '))
                    node->classes.push_back(std::move(c));
            } else if (name == "style") {
                // Wrapping the declarations in a rule lets the ordinary style sheet parser read
                // them: style="color: red" is parsed as "* {color: red}".
                auto sheet = StyleSheet::Parse("* {" + value + "}");
                for (const auto& e : sheet->Errors())
                    Warning(line, "style: " + e.message);
                for (const auto& w : sheet->Warnings())
                    Warning(line, "style: " + w.message);
                node->markupStyle = std::move(sheet);
            }
            if (std::find(std::begin(kCommonAttributes), std::end(kCommonAttributes), name) !=
                std::end(kCommonAttributes))
                continue;
            auto k = std::find_if(known.begin(), known.end(), [&](const auto& p) { return p.first == name; });
            if (k == known.end()) {
                Warning(line, "Unknown attribute '" + name.substr(0, 64) + "' on '" + node->type + "'.");
                continue;
            }
            // Scratch targets for the check only; the parsed values are thrown away and the
            // attribute stays stored as text.
            int i;
            float f;
            bool b;
            const bool ok = k->second == TemplateAttributeType::String  ? true
                            : k->second == TemplateAttributeType::Int   ? ParseInt(value, i)
                            : k->second == TemplateAttributeType::Float ? ParseFloat(value, f)
                                                                        : ParseBool(value, b);
            if (!ok)
                Warning(line, "The attribute '" + name + "' of '" + node->type + "' is not a valid " +
                                  (k->second == TemplateAttributeType::Int     ? "whole number"
                                   : k->second == TemplateAttributeType::Float ? "number"
                                                                               : "true or false") +
                                  "; its default is used.");
        }
        for (const auto& c : n.children()) {
            // Text between tags is skipped, so an element's text has to come from an attribute.
            if (c.type() != pugi::node_element)
                continue;
            if (auto child = ReadElement(c, depth + 1))
                node->children.push_back(std::move(child));
        }
        return node;
    }

    // Shared entry for the outermost and the nested templates. Failures go into the asset's errors
    // and reading simply returns, leaving an asset without roots that can still be instantiated as
    // an empty tree.
    static void ReadInto(VisualTreeAsset& asset, std::string_view text,
                         const VisualTreeAsset::Sources& sources, std::vector<std::string>& stack) {
        if (text.size() > VisualTreeAsset::MaxTextBytes) {
            asset._errors.push_back({1, "The template is larger than 1 MiB and was not read."});
            return;
        }
        Reader reader{asset, sources, stack, text, {}, {}, false};
        // Indexed before parsing, because a markup error also needs its offset turned into a line.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                reader.newlines.push_back(i);
        // Owns all names and values that the XML nodes refer to. Nodes of the asset copy what they
        // need into strings, so nothing points here after the return.
        pugi::xml_document doc;
        // No entity expansion beyond the predefined ones: pugixml does not
        // expand DTD entities, so a billion-laughs text stays small.
        const auto result =
            doc.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype);
        if (!result) {
            asset._errors.push_back(
                {reader.LineAt(result.offset),
                 std::string("The markup is not well formed: ") + result.description() + "."});
            return;
        }
        const pugi::xml_node root = doc.document_element();
        if (std::string_view(root.name()) != "Template") {
            asset._errors.push_back({reader.LineOf(root), "The markup's root element must be 'Template'."});
            return;
        }
        // Runs in document order, which decides the order of the sheets and requires a nested
        // template to be declared above its instances. Style and Template have this special
        // meaning only directly under the root; deeper down they are looked up as element types.
        for (const auto& n : root.children()) {
            if (n.type() != pugi::node_element)
                continue;
            const std::string_view name = n.name();
            if (name == "Style")
                reader.ReadStyle(n);
            else if (name == "Template")
                reader.ReadNestedDeclaration(n);
            else if (auto node = reader.ReadElement(n, 1))
                asset._roots.push_back(std::move(node));
        }
    }
};

// Always returns an asset, never null; callers have to look at its errors to learn whether the
// markup was read completely.
std::shared_ptr<VisualTreeAsset> VisualTreeAsset::Parse(std::string_view markup, std::string name,
                                                        const Sources& sources) {
    auto asset = std::make_shared<VisualTreeAsset>();
    asset->_name = std::move(name);
    // Seeds the cycle check with this template's own name. A nested declaration is recognised as
    // pointing back here only if its src equals that name.
    std::vector<std::string> stack{asset->_name};
    Reader::ReadInto(*asset, markup, sources, stack);
    return asset;
}

namespace {

void ApplyCommon(VisualElement& e, const VisualTreeAsset::Node& node);

// Declared ahead because AddChildren and Build call each other to walk down the tree.
std::shared_ptr<VisualElement> Build(const VisualTreeAsset::Node& node);

void AddChildren(VisualElement& parent, const std::vector<std::shared_ptr<VisualTreeAsset::Node>>& children) {
    for (const auto& c : children)
        if (auto e = Build(*c))
            parent.Add(std::move(e));
}

// Creates the element, applies the common attributes, then adds the children. For an instance, the
// element is the nested template's container, so name, classes and style land on that container,
// and children written inside the Instance tag follow the template's own roots. The recursion ends
// because cycles were refused during reading.
std::shared_ptr<VisualElement> Build(const VisualTreeAsset::Node& node) {
    std::shared_ptr<VisualElement> e;
    if (node.nested) {
        e = node.nested->Instantiate();
    } else {
        e = node.factory->create(node.attributes);
        // A create function may decline by returning null; the element and its children are then
        // left out.
        if (!e)
            return nullptr;
    }
    ApplyCommon(*e, node);
    AddChildren(*e, node.children);
    return e;
}

// Runs after the create function, so what the markup says here overrides what the type set up.
void ApplyCommon(VisualElement& e, const VisualTreeAsset::Node& node) {
    if (const auto* name = node.attributes.Find("name"))
        e.SetName(*name);
    for (const auto& c : node.classes)
        e.AddToClassList(c);
    if (node.markupStyle)
        e.SetMarkupStyle(node.markupStyle);
    // Only bindable types have a path; on others the attribute has no effect.
    if (auto* b = dynamic_cast<BindableElement*>(&e))
        b->bindingPath = node.attributes.GetString("binding-path");
    // Acts only on a clear false. An absent or unreadable value counts as true and leaves the
    // element as it was created.
    if (!node.attributes.GetBool("enabled", true))
        e.SetEnabled(false);
    if (node.attributes.GetString("picking-mode") == "ignore")
        e.pickingMode = PickingMode::Ignore;
    // Absent, the element keeps what its type chose.
    e.focusable = node.attributes.GetBool("focusable", e.focusable);
    e.tabIndex = node.attributes.GetInt("tabindex", e.tabIndex);
}

}  // namespace

// Each call builds new elements under a new container that records the template's name, while the
// parsed style sheets are shared between all copies.
std::shared_ptr<TemplateContainer> VisualTreeAsset::Instantiate() const {
    auto container = std::make_shared<TemplateContainer>();
    container->templateId = _name;
    CloneTree(*container);
    return container;
}

// Adds to the target directly, without a container, and keeps what is already there, so calling it
// twice gives two copies of the roots. The sheets are attached first, in document order, so they
// are in place when the children are added.
void VisualTreeAsset::CloneTree(VisualElement& target) const {
    for (const auto& s : _sheets)
        target.AddStyleSheet(s);
    AddChildren(target, _roots);
}

}  // namespace ql::engine
