/*
 * Computes the resolved style of the elements in a UI tree, top down. The walk collects style
 * sheets from the ancestors and the element itself, finds and sorts the matching rules, settles
 * custom properties, applies the declarations in rising priority and puts the inline style on top.
 * Children are visited after their parent because they inherit from its finished style, and
 * subtrees with nothing pending are skipped unless a change above can reach them. Changed values
 * may also become transition requests, whose four-float form is read and written by the functions
 * at the end.
 */
#include "engine/ui/detail/StyleResolver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ui/StyleSheet.h"
#include "engine/ui/UiResources.h"
#include "engine/ui/VisualElement.h"
#include "engine/ui/detail/StyleProperty.h"
#include "engine/ui/detail/TransitionStyle.h"

namespace ql::engine::detail {

namespace {

using P = StyleProperty;
using Kind = StyleSheet::Value::Kind;

// A match of a hostile selector against a deep tree may try many paths;
// past this many steps it counts as no match.
constexpr int kMatchBudget = 4096;
// var() references resolved inside one value, and the size a value may
// grow to: beyond them the declaration is invalid (cycles end here).
constexpr int kMaxVarDepth = 16;
constexpr size_t kMaxValueBytes = 16 * 1024;

// An empty type or name in the compound constrains nothing, so a compound with no parts at all
// fits any element. Otherwise the conditions add up: type, name, the listed classes and the pseudo
// states must hold together.
bool MatchCompound(const StyleSheet::Compound& c, const VisualElement& e) {
    if (!c.type.empty() && c.type != e.TypeName())
        return false;
    if (!c.name.empty() && c.name != e.Name())
        return false;
    for (const auto& cls : c.classes)
        if (!e.ClassListContains(cls))
            return false;
    return HasAll(e.pseudoStates(), c.pseudo);
}

// Matches right to left: index is the compound this element must satisfy, and the ones before it
// are looked for among its ancestors. The budget is shared by reference over the whole search, so
// failed branches use it up too, and once it is below zero any further call fails at once.
bool MatchFrom(const StyleSheet::Selector& sel, size_t index, const VisualElement& e, int& budget) {
    if (--budget < 0)
        return false;
    const auto& c = sel.compounds[index];
    if (!MatchCompound(c, e))
        return false;
    // The leftmost compound has nothing before it, so reaching it completes the match and its own
    // combinator is not read.
    if (index == 0)
        return true;
    // A compound's combinator ties it to the compound on its left. For ".a > .b .c" the Child
    // combinator sits on .b, so once .b is found, .a has to be its direct parent.
    if (c.combinator == StyleSheet::Compound::Combinator::Child) {
        const VisualElement* p = e.hierarchyParent();
        return p && MatchFrom(sel, index - 1, *p, budget);
    }
    // The nearest fitting ancestor may lead nowhere, so the search goes on upwards. With ".a > .b
    // .c", the closest .b may lack an .a parent while a .b further up has one.
    for (const VisualElement* p = e.hierarchyParent(); p; p = p->hierarchyParent())
        if (MatchFrom(sel, index - 1, *p, budget))
            return true;
    return false;
}

// Returns a pointer into vars, valid while that list is left unchanged. A name declared with an
// empty value is still found, which differs from null: a fallback is used for null alone.
const std::string* FindVar(const CustomProperties& vars, std::string_view name) {
    // Later entries shadow earlier ones (an element's own after inherited).
    for (auto it = vars.rbegin(); it != vars.rend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

// Replaces every var(--name[, fallback]) in `text`; false when a name has no
// value and no fallback, on a cycle or when the result grows too large.
bool Substitute(std::string_view text, const CustomProperties& vars, int depth, std::string& out) {
    // The outermost text is depth 0 and each nested value or fallback adds one, so depth 16 still
    // resolves and 17 fails. A cycle such as --a using --b and --b using --a ends here.
    if (depth > kMaxVarDepth)
        return false;
    size_t i = 0;
    while (i < text.size()) {
        const size_t at = text.find("var(", i);
        if (at == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, at - i));
        // Scans from just after the opening parenthesis to its partner. For "var(--a, 4px)" at 0,
        // the scan starts at 4, finds the comma at 7 and stops with j at 13, so close is 12, the
        // name is "--a" and the trimmed fallback is "4px".
        size_t j = at + 4;
        int parens = 1;
        size_t comma = std::string_view::npos;
        for (; j < text.size() && parens > 0; ++j) {
            // Counting parentheses keeps a nested call such as rgba(0, 0, 0, 1) inside the
            // fallback. The first comma at the outer level is the separator and later ones belong
            // to the fallback, so "var(--f, a, b)" falls back to "a, b".
            if (text[j] == '(')
                ++parens;
            else if (text[j] == ')')
                --parens;
            else if (text[j] == ',' && parens == 1 && comma == std::string_view::npos)
                comma = j;
        }
        // The text ended before the parenthesis was closed, which makes the whole value invalid.
        if (parens != 0)
            return false;
        const size_t close = j - 1;
        auto trim = [](std::string_view s) {
            while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
                s.remove_prefix(1);
            while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
                s.remove_suffix(1);
            return s;
        };
        const auto name =
            trim(text.substr(at + 4, (comma == std::string_view::npos ? close : comma) - at - 4));
        // Stored values are raw text and may hold var() themselves, so they are resolved here
        // against the current element's list. When a name exists but its value cannot be resolved,
        // the declaration fails without trying the fallback.
        if (const std::string* value = FindVar(vars, name)) {
            if (!Substitute(*value, vars, depth + 1, out))
                return false;
        } else if (comma != std::string_view::npos) {
            // The fallback may contain var() too, so it takes the same path and counts towards the
            // depth.
            if (!Substitute(trim(text.substr(comma + 1, close - comma - 1)), vars, depth + 1, out))
                return false;
        } else {
            return false;
        }
        // Nested calls append to the same string, so this caps the total. Without it, a chain of
        // names that each use the next one twice would double per level: sixteen levels give 65536
        // copies, while the cap is 16384 bytes.
        if (out.size() > kMaxValueBytes)
            return false;
        i = close + 1;
    }
    // Catches literal text appended after the last reference, or a value that had no reference at
    // all.
    return out.size() <= kMaxValueBytes;
}

// Carries a keyword such as auto through as a keyword. Apply handles Initial before it gets here,
// so that one is replaced by the default and not stored.
StyleLength ToLength(const StyleSheet::Value& v) {
    if (v.kind == Kind::Keyword)
        return StyleLength(static_cast<StyleKeyword>(v.keyword));
    return StyleLength(Length(v.number, v.unit));
}

// Writes one assignment into r, overwriting what an earlier one left there, so callers must apply
// in rising priority. The transition cases are the exception: they gather their parts in lists,
// which Compute combines after the last declaration.
void Apply(ResolvedStyle& r, const ResolvedStyle& parent, P property, const StyleSheet::Value& v,
           TransitionLists& lists) {
    // A default-constructed style supplies the initial values. For an inherited property such as
    // color, "initial" therefore gives this default and not the parent's value.
    static const ResolvedStyle kInitial;
    const bool initial =
        v.kind == Kind::Keyword && static_cast<StyleKeyword>(v.keyword) == StyleKeyword::Initial;
    (void)parent;
    // Lengths keep other keywords through ToLength, while the number, colour and enum helpers know
    // Initial alone and otherwise read the value's own field.
    auto len = [&](StyleLength& field, const StyleLength& init) { field = initial ? init : ToLength(v); };
    auto num = [&](float& field, float init) { field = initial ? init : v.number; };
    auto col = [&](Color& field, const Color& init) { field = initial ? init : v.color; };
    auto en = [&](auto& field, auto init) {
        field = initial ? init : static_cast<decltype(init)>(v.enumValue);
    };
    switch (property) {
        case P::Display:
            en(r.display, kInitial.display);
            break;
        case P::Visibility:
            en(r.visibility, kInitial.visibility);
            break;
        case P::Overflow:
            en(r.overflow, kInitial.overflow);
            break;
        case P::Position:
            en(r.position, kInitial.position);
            break;
        case P::Left:
            len(r.left, kInitial.left);
            break;
        case P::Top:
            len(r.top, kInitial.top);
            break;
        case P::Right:
            len(r.right, kInitial.right);
            break;
        case P::Bottom:
            len(r.bottom, kInitial.bottom);
            break;
        case P::Width:
            len(r.width, kInitial.width);
            break;
        case P::Height:
            len(r.height, kInitial.height);
            break;
        case P::MinWidth:
            len(r.minWidth, kInitial.minWidth);
            break;
        case P::MinHeight:
            len(r.minHeight, kInitial.minHeight);
            break;
        case P::MaxWidth:
            len(r.maxWidth, kInitial.maxWidth);
            break;
        case P::MaxHeight:
            len(r.maxHeight, kInitial.maxHeight);
            break;
        case P::FlexDirection:
            en(r.flexDirection, kInitial.flexDirection);
            break;
        case P::FlexWrap:
            en(r.flexWrap, kInitial.flexWrap);
            break;
        case P::FlexGrow:
            num(r.flexGrow, kInitial.flexGrow);
            break;
        case P::FlexShrink:
            num(r.flexShrink, kInitial.flexShrink);
            break;
        case P::FlexBasis:
            len(r.flexBasis, kInitial.flexBasis);
            break;
        case P::JustifyContent:
            en(r.justifyContent, kInitial.justifyContent);
            break;
        case P::AlignItems:
            en(r.alignItems, kInitial.alignItems);
            break;
        case P::AlignSelf:
            en(r.alignSelf, kInitial.alignSelf);
            break;
        case P::AlignContent:
            en(r.alignContent, kInitial.alignContent);
            break;
        case P::MarginLeft:
            len(r.marginLeft, kInitial.marginLeft);
            break;
        case P::MarginTop:
            len(r.marginTop, kInitial.marginTop);
            break;
        case P::MarginRight:
            len(r.marginRight, kInitial.marginRight);
            break;
        case P::MarginBottom:
            len(r.marginBottom, kInitial.marginBottom);
            break;
        case P::PaddingLeft:
            len(r.paddingLeft, kInitial.paddingLeft);
            break;
        case P::PaddingTop:
            len(r.paddingTop, kInitial.paddingTop);
            break;
        case P::PaddingRight:
            len(r.paddingRight, kInitial.paddingRight);
            break;
        case P::PaddingBottom:
            len(r.paddingBottom, kInitial.paddingBottom);
            break;
        case P::BorderLeftWidth:
            num(r.borderLeftWidth, 0);
            break;
        case P::BorderTopWidth:
            num(r.borderTopWidth, 0);
            break;
        case P::BorderRightWidth:
            num(r.borderRightWidth, 0);
            break;
        case P::BorderBottomWidth:
            num(r.borderBottomWidth, 0);
            break;
        case P::BorderLeftColor:
            col(r.borderLeftColor, kInitial.borderLeftColor);
            break;
        case P::BorderTopColor:
            col(r.borderTopColor, kInitial.borderTopColor);
            break;
        case P::BorderRightColor:
            col(r.borderRightColor, kInitial.borderRightColor);
            break;
        case P::BorderBottomColor:
            col(r.borderBottomColor, kInitial.borderBottomColor);
            break;
        // Radii in pixels; a percentage is of the element's own size and is
        // not supported, so it counts as its number of pixels.
        case P::BorderTopLeftRadius:
            num(r.borderTopLeftRadius, 0);
            break;
        case P::BorderTopRightRadius:
            num(r.borderTopRightRadius, 0);
            break;
        case P::BorderBottomRightRadius:
            num(r.borderBottomRightRadius, 0);
            break;
        case P::BorderBottomLeftRadius:
            num(r.borderBottomLeftRadius, 0);
            break;
        case P::Color:
            col(r.color, kInitial.color);
            break;
        case P::BackgroundColor:
            col(r.backgroundColor, kInitial.backgroundColor);
            break;
        case P::BackgroundImage:
            // Anything but a URL, "initial" included, clears the image.
            r.backgroundImage = v.kind == Kind::Url ? UiResources::FindTexture(v.text) : nullptr;
            break;
        case P::BackgroundImageTintColor:
            col(r.backgroundImageTintColor, kInitial.backgroundImageTintColor);
            break;
        case P::BackgroundScaleMode:
            en(r.backgroundScaleMode, kInitial.backgroundScaleMode);
            break;
        case P::FontFamily:
            r.fontFamily = initial ? std::string() : v.text;
            break;
        // Uses the parent's size and not r's, so competing declarations do not compound: with a
        // parent at 20, 50% followed by 150% gives 30, not 15. Units other than percent are taken
        // as the plain number.
        case P::FontSize:
            // A percentage is of the inherited size.
            r.fontSize = initial                         ? kInitial.fontSize
                         : v.unit == LengthUnit::Percent ? parent.fontSize * v.number / 100.0f
                                                         : v.number;
            break;
        case P::FontStyle:
            en(r.fontStyleAndWeight, kInitial.fontStyleAndWeight);
            break;
        case P::TextAlign:
            en(r.textAlign, kInitial.textAlign);
            break;
        case P::WhiteSpace:
            en(r.whiteSpace, kInitial.whiteSpace);
            break;
        case P::TextOverflow:
            en(r.textOverflow, kInitial.textOverflow);
            break;
        case P::LetterSpacing:
            num(r.letterSpacing, 0);
            break;
        case P::Opacity:
            num(r.opacity, 1);
            break;
        case P::Translate:
            r.translate =
                initial ? Translate{} : Translate{Length(v.number, v.unit), Length(v.number2, v.unit2)};
            break;
        case P::Rotate:
            r.rotate = initial ? Rotate{} : Rotate{Angle(v.number)};
            break;
        case P::Scale:
            r.scale = initial ? Scale{} : Scale{Vector3(v.number, v.number2, 1)};
            break;
        case P::Transition:
            // Transition values arrive as raw text, so "initial" is compared as a string here and
            // not through the keyword test above.
            if (v.text == "initial")
                ResetTransitions(lists);
            else
                ApplyTransitionShorthand(lists, v.text);
            break;
        case P::TransitionProperty:
        case P::TransitionDuration:
        case P::TransitionDelay:
        case P::TransitionTimingFunction: {
            const TransitionList which = property == P::TransitionProperty   ? TransitionList::Property
                                         : property == P::TransitionDuration ? TransitionList::Duration
                                         : property == P::TransitionDelay    ? TransitionList::Delay
                                                                             : TransitionList::Easing;
            if (v.text == "initial") {
                // Back to the list's own initial value.
                TransitionLists fresh;
                fresh.properties = {"all"};
                fresh.durations = {0};
                fresh.delays = {0};
                fresh.easings = {"ease"};
                // Setting the flag makes Compute combine the lists even when this is the sole
                // transition declaration. The other three lists stay as earlier declarations left
                // them.
                lists.set = true;
                switch (which) {
                    case TransitionList::Property:
                        lists.properties = fresh.properties;
                        break;
                    case TransitionList::Duration:
                        lists.durations = fresh.durations;
                        break;
                    case TransitionList::Delay:
                        lists.delays = fresh.delays;
                        break;
                    case TransitionList::Easing:
                        lists.easings = fresh.easings;
                        break;
                }
            } else {
                ApplyTransitionLonghand(lists, which, v.text);
            }
            break;
        }
        // Marks the end of the enumerators and has no field to write.
        case P::Count:
            break;
    }
}

template <class T, class F>
void Inline(const T& value, F&& apply) {
    if (value.keyword != StyleKeyword::Null)
        apply(value);
}

// Overlays the inline style on the sheet result. In a field, keyword Null means not set inline, so
// the sheet value stays; Undefined means a plain value is present. Any new inline field needs this
// same Null test, or unset fields would wipe out what the sheets decided.
void ApplyInline(ResolvedStyle& r, const Style& s) {
    static const ResolvedStyle kInitial;
    // A length can itself be a keyword such as auto, so it is copied whole and Initial alone is
    // swapped for the default.
    auto len = [](StyleLength& field, const StyleLength& v, const StyleLength& init) {
        if (v.keyword == StyleKeyword::Null)
            return;
        field = v.keyword == StyleKeyword::Initial ? init : v;
    };
    // Numbers, colours and enums have no place for a keyword in the resolved style, so any keyword
    // besides Null and Undefined falls back to the initial value.
    auto num = [](float& field, const StyleFloat& v, float init) {
        if (v.keyword == StyleKeyword::Null)
            return;
        field = v.keyword == StyleKeyword::Undefined ? v.value : init;
    };
    auto col = [](Color& field, const StyleColor& v, const Color& init) {
        if (v.keyword == StyleKeyword::Null)
            return;
        field = v.keyword == StyleKeyword::Undefined ? v.value : init;
    };
    auto en = [](auto& field, const auto& v, auto init) {
        if (v.keyword == StyleKeyword::Null)
            return;
        field = v.keyword == StyleKeyword::Undefined ? v.value : init;
    };
    en(r.display, s.display, kInitial.display);
    en(r.visibility, s.visibility, kInitial.visibility);
    en(r.overflow, s.overflow, kInitial.overflow);
    en(r.position, s.position, kInitial.position);
    len(r.left, s.left, kInitial.left);
    len(r.top, s.top, kInitial.top);
    len(r.right, s.right, kInitial.right);
    len(r.bottom, s.bottom, kInitial.bottom);
    len(r.width, s.width, kInitial.width);
    len(r.height, s.height, kInitial.height);
    len(r.minWidth, s.minWidth, kInitial.minWidth);
    len(r.minHeight, s.minHeight, kInitial.minHeight);
    len(r.maxWidth, s.maxWidth, kInitial.maxWidth);
    len(r.maxHeight, s.maxHeight, kInitial.maxHeight);
    en(r.flexDirection, s.flexDirection, kInitial.flexDirection);
    en(r.flexWrap, s.flexWrap, kInitial.flexWrap);
    num(r.flexGrow, s.flexGrow, kInitial.flexGrow);
    num(r.flexShrink, s.flexShrink, kInitial.flexShrink);
    len(r.flexBasis, s.flexBasis, kInitial.flexBasis);
    en(r.justifyContent, s.justifyContent, kInitial.justifyContent);
    en(r.alignItems, s.alignItems, kInitial.alignItems);
    en(r.alignSelf, s.alignSelf, kInitial.alignSelf);
    en(r.alignContent, s.alignContent, kInitial.alignContent);
    len(r.marginLeft, s.marginLeft, kInitial.marginLeft);
    len(r.marginTop, s.marginTop, kInitial.marginTop);
    len(r.marginRight, s.marginRight, kInitial.marginRight);
    len(r.marginBottom, s.marginBottom, kInitial.marginBottom);
    len(r.paddingLeft, s.paddingLeft, kInitial.paddingLeft);
    len(r.paddingTop, s.paddingTop, kInitial.paddingTop);
    len(r.paddingRight, s.paddingRight, kInitial.paddingRight);
    len(r.paddingBottom, s.paddingBottom, kInitial.paddingBottom);
    num(r.borderLeftWidth, s.borderLeftWidth, 0);
    num(r.borderTopWidth, s.borderTopWidth, 0);
    num(r.borderRightWidth, s.borderRightWidth, 0);
    num(r.borderBottomWidth, s.borderBottomWidth, 0);
    col(r.borderLeftColor, s.borderLeftColor, kInitial.borderLeftColor);
    col(r.borderTopColor, s.borderTopColor, kInitial.borderTopColor);
    col(r.borderRightColor, s.borderRightColor, kInitial.borderRightColor);
    col(r.borderBottomColor, s.borderBottomColor, kInitial.borderBottomColor);
    // Resolved radii are plain floats, so the unit is dropped and the number is taken as it is, in
    // line with the sheet radii. Keywords other than Null give 0.
    auto radius = [](float& field, const StyleLength& v) {
        if (v.keyword != StyleKeyword::Null)
            field = v.keyword == StyleKeyword::Undefined ? v.value.value : 0;
    };
    radius(r.borderTopLeftRadius, s.borderTopLeftRadius);
    radius(r.borderTopRightRadius, s.borderTopRightRadius);
    radius(r.borderBottomRightRadius, s.borderBottomRightRadius);
    radius(r.borderBottomLeftRadius, s.borderBottomLeftRadius);
    col(r.color, s.color, kInitial.color);
    col(r.backgroundColor, s.backgroundColor, kInitial.backgroundColor);
    // A keyword that is neither Null nor Undefined removes an image set by a sheet.
    if (s.backgroundImage.keyword != StyleKeyword::Null)
        r.backgroundImage =
            s.backgroundImage.keyword == StyleKeyword::Undefined ? s.backgroundImage.value : nullptr;
    col(r.backgroundImageTintColor, s.backgroundImageTintColor, kInitial.backgroundImageTintColor);
    en(r.backgroundScaleMode, s.backgroundScaleMode, kInitial.backgroundScaleMode);
    if (s.fontFamily.keyword != StyleKeyword::Null)
        r.fontFamily = s.fontFamily.keyword == StyleKeyword::Undefined ? s.fontFamily.value : std::string();
    if (s.fontSize.keyword != StyleKeyword::Null)
        r.fontSize =
            s.fontSize.keyword == StyleKeyword::Undefined ? s.fontSize.value.value : kInitial.fontSize;
    en(r.fontStyleAndWeight, s.fontStyleAndWeight, kInitial.fontStyleAndWeight);
    en(r.textAlign, s.textAlign, kInitial.textAlign);
    en(r.whiteSpace, s.whiteSpace, kInitial.whiteSpace);
    en(r.textOverflow, s.textOverflow, kInitial.textOverflow);
    if (s.letterSpacing.keyword != StyleKeyword::Null)
        r.letterSpacing =
            s.letterSpacing.keyword == StyleKeyword::Undefined ? s.letterSpacing.value.value : 0;
    num(r.opacity, s.opacity, 1);
    if (s.translate.keyword != StyleKeyword::Null)
        r.translate = s.translate.keyword == StyleKeyword::Undefined ? s.translate.value : Translate{};
    if (s.rotate.keyword != StyleKeyword::Null)
        r.rotate = s.rotate.keyword == StyleKeyword::Undefined ? s.rotate.value : Rotate{};
    if (s.scale.keyword != StyleKeyword::Null)
        r.scale = s.scale.keyword == StyleKeyword::Undefined ? s.scale.value : Scale{};
    // A separate flag is needed because an empty list is meaningful: set and empty switches off
    // the transitions a sheet asked for. The inline list replaces the sheet's list and is not
    // merged with it.
    if (s.transitionsSet)
        r.transitions = s.transitions;
}

// Indexed by the transition property constants, so the order here must match theirs. The strings
// are compared exactly with the property names written in a transition.
const char* const kTransitionNames[kTransitionPropertyCount] = {
    "opacity", "background-color", "color", "translate", "scale", "rotate",
    "width",   "height",           "left",  "top",       "right", "bottom"};

// Compares the style before and after a recompute and queues a request per property that differs
// and has a running time. The transition list of the new style decides, so adding a transition
// together with the change it covers already animates that change. The caller must have checked
// that stats.transitions is set.
void RequestTransitions(VisualElement& e, const ResolvedStyle& before, ResolveStats& stats) {
    const auto& after = e.resolvedStyle();
    if (after.transitions.empty())
        return;
    for (int p = 0; p < kTransitionPropertyCount; ++p) {
        const Transition* spec = nullptr;
        // No break, so the last fitting entry wins: "opacity" after "all" overrides it for
        // opacity, while "all" placed last covers everything again.
        for (const auto& t : after.transitions)
            if (t.property == "all" || t.property == kTransitionNames[p])
                spec = &t;
        // Without a positive duration the new value just takes effect, whatever delay was given.
        if (!spec || spec->duration <= 0)
            continue;
        TransitionRequest r;
        ReadTransitionValue(before, p, r.from);
        ReadTransitionValue(after, p, r.to);
        // Comparing the four floats covers any property, because the slots a property does not use
        // are zero on both sides.
        if (std::equal(std::begin(r.from), std::end(r.from), std::begin(r.to)) ||
            !CanInterpolate(p, r.from, r.to))
            continue;
        r.element = &e;
        r.property = p;
        r.duration = spec->duration;
        r.delay = spec->delay;
        r.easing = spec->easing;
        stats.transitions->push_back(std::move(r));
    }
}

// Orders rules by specificity first and then by order, which numbers the rules across the
// collected sheets. The rule is a borrowed pointer, so the sheet must stay unchanged while the
// list is in use.
struct Matched {
    int specificity;
    int order;
    const StyleSheet::Rule* rule;
};

// Must list the same fields that Compute copies from the parent; a field missing here would leave
// children with an outdated inherited value. Custom properties are compared by pointer, so an
// element that declares its own counts as changed after each recompute, even when the text is the
// same.
bool SameInherited(const ResolvedStyle& a, const ResolvedStyle& b) {
    return a.color == b.color && a.fontFamily == b.fontFamily && a.fontSize == b.fontSize &&
           a.fontStyleAndWeight == b.fontStyleAndWeight && a.textAlign == b.textAlign &&
           a.whiteSpace == b.whiteSpace && a.textOverflow == b.textOverflow &&
           a.letterSpacing == b.letterSpacing && a.customProperties == b.customProperties;
}

// One pass over a subtree. The sheet list acts as a stack that follows the path from the top to
// the current element. The other buffers are scratch space for Compute, which finishes before any
// child is visited, so the recursion can share them.
class Resolver {
public:
    explicit Resolver(ResolveStats& stats) : _stats(stats) {}

    void Run(VisualElement& root, bool forceAll) {
        // Sheets of the ancestors of a detached subtree's root count too.
        std::vector<const VisualElement*> chain;
        for (const VisualElement* p = root.hierarchyParent(); p; p = p->hierarchyParent())
            chain.push_back(p);
        // The chain was gathered from the inside out, so it is walked backwards. Outer sheets come
        // first, which lets a sheet nearer to the element win when specificity is equal.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const auto& s : (*it)->StyleSheets())
                _sheets.push_back({s.get(), 0});
        // A root without a parent inherits from the defaults. Otherwise the parent's stored style
        // is used as it stands; it is not recomputed here.
        static const ResolvedStyle kRootParent;
        const ResolvedStyle& parent =
            root.hierarchyParent() ? root.hierarchyParent()->resolvedStyle() : kRootParent;
        Visit(root, parent, forceAll);
    }

private:
    struct SheetRef {
        // Borrowed from the element that holds the sheet, so elements must keep their sheets
        // during the pass.
        const StyleSheet* sheet;
        int unused;
    };

    // Restyles the element if it is forced or has a style change pending, then descends where
    // needed. The given parent style must already be final. Forcing passes down the whole subtree,
    // since a child's own flags say nothing of changes above it.
    void Visit(VisualElement& e, const ResolvedStyle& parent, bool force) {
        const size_t sheetMark = _sheets.size();
        for (const auto& s : e.StyleSheets())
            _sheets.push_back({s.get(), 0});
        const uint32_t pending = e.PendingChanges();
        const bool sheetsChanged = (pending & static_cast<uint32_t>(VersionChangeType::StyleSheet)) != 0;
        bool forceChildren = force || sheetsChanged;
        if (force || sheetsChanged || (pending & static_cast<uint32_t>(VersionChangeType::Styles))) {
            // A full copy, because Compute overwrites the style in place. It also keeps the old
            // custom property list alive, so a newly allocated one cannot reuse its address and
            // pass for unchanged in SameInherited.
            const ResolvedStyle before = e.resolvedStyle();
            Compute(e, parent);
            ++_stats.restyled;
            // Listeners are gathered and not called here, which leaves the tree alone during the
            // walk.
            if (_stats.customStyleListeners && e.HasCallback<CustomStyleResolvedEvent>())
                _stats.customStyleListeners->push_back(&e);
            // An element styled for the first time has no earlier look to start from, so it gets
            // its values at once. The mark is therefore set after this test.
            if (_stats.transitions && e.StyledOnce()) {
                RequestTransitions(e, before, _stats);
                if (_stats.restyledElements)
                    _stats.restyledElements->push_back(&e);
            }
            e.SetStyledOnce();
            if (!SameInherited(before, e.resolvedStyle()))
                forceChildren = true;
            // A class, name or state change can decide what descendant
            // selectors match below.
            const uint64_t signature = AncestorSignature(e);
            if (signature != e.StyleSignature()) {
                e.SetStyleSignature(signature);
                forceChildren = true;
            }
        }
        // Uses the children's pending flags and the subtree flag to leave out branches with
        // nothing to do. A child reached through the subtree flag alone is passed through without
        // a recompute.
        for (const auto& child : e.HierarchyChildren())
            if (forceChildren || child->SubtreeDirty() ||
                (child->PendingChanges() & (static_cast<uint32_t>(VersionChangeType::Styles) |
                                            static_cast<uint32_t>(VersionChangeType::StyleSheet))))
                Visit(*child, e.resolvedStyle(), forceChildren);
        e.ClearStylePending();
        // Drops this element's own sheets again, so that its siblings are not matched against
        // them.
        _sheets.resize(sheetMark);
    }

    // Which compounds left of a combinator this element matches, as a hash:
    // when it changes, descendants may match different rules.
    uint64_t AncestorSignature(const VisualElement& e) const {
        uint64_t h = 1469598103934665603ull;
        // The last compound of a selector is left out because it concerns the styled element
        // itself and not an ancestor. Both outcomes are mixed in, so the hash depends on which
        // compounds match and not just on how many. It must run while the element's own sheets are
        // still on the list.
        for (const auto& s : _sheets)
            for (const auto& rule : s.sheet->Rules())
                for (const auto& sel : rule.selectors)
                    for (size_t i = 0; i + 1 < sel.compounds.size(); ++i) {
                        h = (h ^ (MatchCompound(sel.compounds[i], e) ? 0x9eu : 0x37u)) * 1099511628211ull;
                    }
        return h;
    }

    // Builds the style from scratch in a local and stores it at the end, so nothing from the
    // previous style survives. The order of steps sets the priority: inherited values, sheet
    // rules, the markup style, then the inline style.
    void Compute(VisualElement& e, const ResolvedStyle& parent) {
        _matched.clear();
        _lists.Clear();
        int order = 0;
        for (const auto& s : _sheets)
            for (const auto& rule : s.sheet->Rules()) {
                // A rule counts once, with the highest specificity among its matching selectors.
                // Selectors that could not raise the value are skipped before the costlier match,
                // and each one tried gets a fresh budget.
                int best = -1;
                for (const auto& sel : rule.selectors) {
                    int budget = kMatchBudget;
                    if (sel.specificity > best && MatchFrom(sel, sel.compounds.size() - 1, e, budget))
                        best = sel.specificity;
                }
                if (best >= 0)
                    _matched.push_back({best, order, &rule});
                ++order;
            }
        // Lowest priority first, because later writes win. As {specificity, order}, the entries
        // {10, 0}, {1, 5}, {10, 3} become {1, 5}, {10, 0}, {10, 3}, so the last one decides.
        std::stable_sort(_matched.begin(), _matched.end(), [](const Matched& a, const Matched& b) {
            return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
        });

        ResolvedStyle& r = e.MutableResolved();
        ResolvedStyle fresh;
        // These are the inherited properties; the rest start at their defaults. Keep the list in
        // step with SameInherited.
        fresh.color = parent.color;
        fresh.fontFamily = parent.fontFamily;
        fresh.fontSize = parent.fontSize;
        fresh.fontStyleAndWeight = parent.fontStyleAndWeight;
        fresh.textAlign = parent.textAlign;
        fresh.whiteSpace = parent.whiteSpace;
        fresh.textOverflow = parent.textOverflow;
        fresh.letterSpacing = parent.letterSpacing;

        // Custom properties first: a value may use one declared later.
        std::shared_ptr<CustomProperties> own;
        // Appended after the sort, so the markup style beats any sheet rule whatever its
        // specificity. Its zeros are not compared with anything.
        if (const auto& markup = e.MarkupStyle())
            for (const auto& rule : markup->Rules())
                _matched.push_back({0, 0, &rule});
        for (const auto& m : _matched)
            for (const auto& d : m.rule->declarations)
                if (d.property.starts_with("--")) {
                    // The parent's list is copied at the first own declaration and then extended
                    // at the end, where FindVar looks first. Elements that declare none share the
                    // parent's list without a copy.
                    if (!own)
                        own = std::make_shared<CustomProperties>(
                            parent.customProperties ? *parent.customProperties : CustomProperties{});
                    own->emplace_back(d.property, d.text);
                }
        if (own)
            fresh.customProperties = std::move(own);
        else
            fresh.customProperties = parent.customProperties;

        static const CustomProperties kNone;
        // Refers into the list held by fresh, so it must not be used after fresh is moved from.
        const CustomProperties& vars = fresh.customProperties ? *fresh.customProperties : kNone;
        for (const auto& m : _matched)
            for (const auto& d : m.rule->declarations) {
                if (d.property.starts_with("--"))
                    continue;
                // Values without var() were expanded beforehand and are the same for any element.
                // The others depend on this element's custom properties, so they are substituted
                // and parsed again for each element.
                if (!d.usesVar) {
                    for (const auto& a : d.expanded)
                        Apply(fresh, parent, static_cast<P>(a.property), a.value, _lists);
                    continue;
                }
                _scratch.clear();
                _assignments.clear();
                std::string error;
                // When substitution or parsing fails the declaration is skipped as a whole, and
                // the value from a lower-priority rule stays in place.
                if (Substitute(d.text, vars, 0, _scratch) &&
                    StyleSheet::Expand(d.property, _scratch, _assignments, error))
                    for (const auto& a : _assignments)
                        Apply(fresh, parent, static_cast<P>(a.property), a.value, _lists);
            }
        // Waits until the last declaration because the parts may come from different rules, one
        // giving the durations and another the properties. Without any such declaration the list
        // keeps its default, as transitions are not inherited.
        if (_lists.set)
            fresh.transitions = CombineTransitions(_lists);
        // Comes last so that inline values win. as_const selects the const overload of style().
        ApplyInline(fresh, std::as_const(e).style());
        r = std::move(fresh);
    }

    // Its output lists may be null, which turns off that kind of collection, so each is tested
    // before use.
    ResolveStats& _stats;
    std::vector<SheetRef> _sheets;
    std::vector<Matched> _matched;
    std::string _scratch;
    std::vector<StyleSheet::Assignment> _assignments;
    TransitionLists _lists;
};

}  // namespace

// Returns an empty string for a number outside the table, so callers need no null check.
const char* TransitionPropertyName(int property) {
    return property >= 0 && property < kTransitionPropertyCount ? kTransitionNames[property] : "";
}

namespace {
// Null means the property is not one of the six lengths. The result points into s and is valid no
// longer than s.
const StyleLength* LengthOf(const ResolvedStyle& s, int property) {
    switch (property) {
        case kWidth:
            return &s.width;
        case kHeight:
            return &s.height;
        case kLeft:
            return &s.left;
        case kTop:
            return &s.top;
        case kRight:
            return &s.right;
        case kBottom:
            return &s.bottom;
        default:
            return nullptr;
    }
}
}  // namespace

// Relies on the six length constants being contiguous, with kWidth first and kBottom last.
bool IsLayoutTransition(int property) {
    return property >= kWidth && property <= kBottom;
}

// Reads the layout made by ReadTransitionValue: for a length, slot 1 is the unit and slot 2 the
// keyword, where 0 stands for a plain value. Going from 10 to 50 in one unit can run, but from
// auto to 50 cannot.
bool CanInterpolate(int property, const float from[4], const float to[4]) {
    // A length runs only between two values of one unit; a keyword (auto)
    // or a change of unit applies at once.
    if (IsLayoutTransition(property))
        return from[1] == to[1] && from[2] == 0 && to[2] == 0;
    return true;
}

// Packs a value into four floats so that one request type serves every property. The slots are
// cleared first, since comparisons look at all four. WriteTransitionValue must use the same
// layout, so change the two together.
void ReadTransitionValue(const ResolvedStyle& s, int property, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    auto color = [&](const Color& c) {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    };
    switch (property) {
        case kOpacity:
            out[0] = s.opacity;
            break;
        case kBackgroundColor:
            color(s.backgroundColor);
            break;
        case kColor:
            color(s.color);
            break;
        // Percent translations are not interpolated against pixels.
        case kTranslate:
            out[0] = s.translate.x.value;
            out[1] = s.translate.y.value;
            out[2] = s.translate.x.unit == LengthUnit::Percent ? 1.0f : 0.0f;
            out[3] = s.translate.y.unit == LengthUnit::Percent ? 1.0f : 0.0f;
            break;
        case kScale:
            // The z factor is not carried; writing the value back sets it to 1.
            out[0] = s.scale.value.x;
            out[1] = s.scale.value.y;
            break;
        case kRotate:
            out[0] = s.rotate.angle.ToDegrees();
            break;
        default:
            if (const StyleLength* l = LengthOf(s, property)) {
                out[0] = l->value.value;
                out[1] = static_cast<float>(l->value.unit);
                out[2] = static_cast<float>(l->keyword);
            }
            break;
    }
}

// The inverse of ReadTransitionValue, also for values between the two ends. A property that is
// neither listed nor a length leaves the style untouched.
void WriteTransitionValue(ResolvedStyle& s, int property, const float in[4]) {
    switch (property) {
        case kOpacity:
            s.opacity = in[0];
            break;
        case kBackgroundColor:
            s.backgroundColor = {in[0], in[1], in[2], in[3]};
            break;
        case kColor:
            s.color = {in[0], in[1], in[2], in[3]};
            break;
        case kTranslate:
            // The unit flags are floats like the rest, so they are split at 0.5 and not tested for
            // equality: 0.4 gives pixels and 0.6 gives percent.
            s.translate = Translate{Length(in[0], in[2] > 0.5f ? LengthUnit::Percent : LengthUnit::Pixel),
                                    Length(in[1], in[3] > 0.5f ? LengthUnit::Percent : LengthUnit::Pixel)};
            break;
        case kScale:
            s.scale = Scale{Vector3(in[0], in[1], 1)};
            break;
        case kRotate:
            s.rotate = Rotate{Angle(in[0])};
            break;
        default:
            // The cast is allowed because s itself is not const here. Unit and keyword are turned
            // back from floats by truncation, which is exact as long as both ends hold the same
            // unit, as CanInterpolate demands for lengths.
            if (auto* l = const_cast<StyleLength*>(LengthOf(s, property)))
                *l = in[2] == 0 ? StyleLength(Length(in[0], static_cast<LengthUnit>(static_cast<int>(in[1]))))
                                : StyleLength(static_cast<StyleKeyword>(static_cast<int>(in[2])));
            break;
    }
}

// A new resolver per call means that what lasts between passes lives in the elements: the pending
// flags, the signature and the styled-once mark. With forceAll the whole subtree is recomputed,
// otherwise just the parts that changed or depend on a change.
void ResolveStyles(VisualElement& root, bool forceAll, ResolveStats& stats) {
    Resolver resolver(stats);
    resolver.Run(root, forceAll);
}

}  // namespace ql::engine::detail
