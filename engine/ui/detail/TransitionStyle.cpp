/*
 * Reads transition settings from style text, merges them into one transition per property, and
 * computes eased progress. The list checks and the Apply functions split text with the same helper
 * and share the item parsers, but the Apply functions do not look at parse results, so text has to
 * pass its check first. What they write gathers in a TransitionLists, where a later write replaces
 * an earlier one, and CombineTransitions turns the final state into transitions. ParseEasing and
 * EaseProgress then serve whoever plays them.
 */
#include "engine/ui/detail/TransitionStyle.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace ql::engine::detail {

namespace {

// Returns a view into the same characters, so the result lives only as long as the caller's text.
// The casts are needed because isspace is undefined for negative char values.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Calls `item` for each comma-separated part; false when one is empty.
template <class F>
bool ForEachItem(std::string_view text, F&& item) {
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const auto part = Trim(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        // Empty text and a trailing comma both fail here, since each leaves an empty part. Parts
        // before a failing one have already been handed to the callback.
        if (part.empty() || !item(part))
            return false;
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        const size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Reads a number with a required unit: "100ms" gives 0.1, while a bare "0" is refused. The output
// may already be written when the result is false, for example after a wrong unit.
bool ParseTime(std::string_view s, float& seconds) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, seconds);
    if (ec != std::errc() || p == s.data())
        return false;
    const std::string_view unit(p, static_cast<size_t>(end - p));
    if (unit == "ms")
        seconds /= 1000.0f;
    else if (unit != "s")
        return false;
    return seconds >= 0 && std::isfinite(seconds);
}

bool IsPropertyName(std::string_view s) {
    // A leading digit is refused so that a malformed time such as "5px" cannot pass as a name.
    // Only the form is checked, so unknown property names are accepted.
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

// One shorthand item: property, then times (duration, then delay) and an
// easing in any order after it.
bool ParseShorthandItem(std::string_view item, std::string& property, float& duration, float& delay,
                        std::string& easing) {
    // Four words are the most an item can hold: a property, two times and an easing.
    const auto w = Words(item);
    if (w.empty() || w.size() > 4)
        return false;
    // The defaults are set before any word is read, so "0.3s" alone means all properties, 0.3
    // seconds, no delay and "ease".
    property = "all";
    duration = 0;
    delay = 0;
    easing = "ease";
    int times = 0;
    bool haveEasing = false, haveProperty = false;
    // Each word is tried as a time, then as an easing, then as a name, which is allowed only in
    // first place. "opacity 0.2s ease 100ms" gives duration 0.2 and delay 0.1; a third time or a
    // second easing fails the item.
    for (size_t i = 0; i < w.size(); ++i) {
        float seconds;
        Easing e;
        if (ParseTime(w[i], seconds)) {
            if (times == 2)
                return false;
            (times++ == 0 ? duration : delay) = seconds;
        } else if (!haveEasing && ParseEasing(w[i], e)) {
            easing = std::string(w[i]);
            haveEasing = true;
        } else if (i == 0 && IsPropertyName(w[i])) {
            property = std::string(w[i]);
            haveProperty = true;
        } else {
            return false;
        }
    }
    return haveProperty || times > 0 || haveEasing;
}

// A cubic Bezier from (0, 0) to (1, 1) with control points (x1, y1), (x2, y2):
// the y at the given x, found by Newton steps then bisection.
float Bezier(float x1, float y1, float x2, float y2, float x) {
    // One coordinate of the curve at parameter t. The end points are 0 and 1, so the first
    // Bernstein term vanishes and the last is just t cubed.
    auto curve = [](float a, float b, float t) {
        const float u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    auto slope = [](float a, float b, float t) {
        const float u = 1 - t;
        return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
    };
    // Newton solves for the parameter whose x matches, and y is then read at that parameter. For
    // ease-in-out at 0.5 the first guess already fits, and the result is 0.5.
    float t = x;
    for (int i = 0; i < 8; ++i) {
        const float err = curve(x1, x2, t) - x;
        if (std::fabs(err) < 1e-6f)
            return curve(y1, y2, t);
        const float d = slope(x1, x2, t);
        // A nearly flat slope would throw the next guess far away, so the search goes over to
        // bisection.
        if (std::fabs(d) < 1e-6f)
            break;
        t -= err / d;
    }
    // Halving works because x rises with t over 0 to 1, which holds while x1 and x2 lie in that
    // range, as they do for the curves below.
    float lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 40; ++i) {
        const float v = curve(x1, x2, t);
        if (std::fabs(v - x) < 1e-6f)
            break;
        (v < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return curve(y1, y2, t);
}

}  // namespace

// Matches the exact lower-case name and leaves the output untouched when there is none, so the
// caller picks the fallback.
bool ParseEasing(std::string_view name, Easing& out) {
    static constexpr std::pair<std::string_view, Easing> kNames[] = {
        {"linear", Easing::Linear},         {"ease", Easing::Ease},
        {"ease-in", Easing::EaseIn},        {"ease-out", Easing::EaseOut},
        {"ease-in-out", Easing::EaseInOut},
    };
    for (const auto& [n, e] : kNames)
        if (n == name) {
            out = e;
            return true;
        }
    return false;
}

float EaseProgress(Easing easing, float t) {
    // The ends are returned exactly, without the solver's tolerance, and input outside the range
    // is held to them.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    switch (easing) {
        case Easing::Linear:
            return t;
        case Easing::Ease:
            return Bezier(0.25f, 0.1f, 0.25f, 1.0f, t);
        case Easing::EaseIn:
            return Bezier(0.42f, 0.0f, 1.0f, 1.0f, t);
        case Easing::EaseOut:
            return Bezier(0.0f, 0.0f, 0.58f, 1.0f, t);
        case Easing::EaseInOut:
            return Bezier(0.42f, 0.0f, 0.58f, 1.0f, t);
    }
    return t;
}

bool IsTransitionPropertyList(std::string_view text) {
    return ForEachItem(text, [](std::string_view p) { return IsPropertyName(p); });
}

bool IsTimeList(std::string_view text) {
    return ForEachItem(text, [](std::string_view p) {
        float s;
        return ParseTime(p, s);
    });
}

bool IsEasingList(std::string_view text) {
    return ForEachItem(text, [](std::string_view p) {
        Easing e;
        return ParseEasing(p, e);
    });
}

bool IsTransitionShorthand(std::string_view text) {
    return ForEachItem(text, [](std::string_view item) {
        std::string p, e;
        float d, l;
        return ParseShorthandItem(item, p, d, l, e);
    });
}

void ResetTransitions(TransitionLists& lists) {
    lists.Clear();
    // An empty property list would be read as "all" by CombineTransitions, so "none" is stored
    // explicitly.
    lists.properties = {"none"};
    // Has to come after Clear, which resets the flag.
    lists.set = true;
}

// Replaces just the named list and keeps the other three, so longhands applied after a shorthand
// refine it, while a later shorthand wipes them.
void ApplyTransitionLonghand(TransitionLists& lists, TransitionList which, std::string_view text) {
    lists.set = true;
    switch (which) {
        case TransitionList::Property:
            lists.properties.clear();
            ForEachItem(text, [&](std::string_view p) {
                lists.properties.emplace_back(p);
                return true;
            });
            break;
        case TransitionList::Duration:
        case TransitionList::Delay: {
            auto& out = which == TransitionList::Duration ? lists.durations : lists.delays;
            out.clear();
            ForEachItem(text, [&](std::string_view p) {
                float s = 0;
                ParseTime(p, s);
                out.push_back(s);
                return true;
            });
            break;
        }
        case TransitionList::Easing:
            lists.easings.clear();
            ForEachItem(text, [&](std::string_view p) {
                lists.easings.emplace_back(p);
                return true;
            });
            break;
    }
}

void ApplyTransitionShorthand(TransitionLists& lists, std::string_view text) {
    lists.Clear();
    lists.set = true;
    ForEachItem(text, [&](std::string_view item) {
        std::string property, easing;
        float duration, delay;
        ParseShorthandItem(item, property, duration, delay, easing);
        // All four lists grow together, so one index refers to the same item in each of them.
        lists.properties.push_back(std::move(property));
        lists.durations.push_back(duration);
        lists.delays.push_back(delay);
        lists.easings.push_back(std::move(easing));
        return true;
    });
}

std::vector<Transition> CombineTransitions(const TransitionLists& lists) {
    std::vector<Transition> out;
    // Without any transition declaration the result is empty; the fallback to "all" below applies
    // only once something was set.
    if (!lists.set)
        return out;
    static const std::vector<std::string> kAll{"all"};
    const auto& properties = lists.properties.empty() ? kAll : lists.properties;
    for (size_t i = 0; i < properties.size(); ++i) {
        if (properties[i] == "none")
            continue;  // "none": no transition
        Transition t;
        t.property = properties[i];
        // Shorter lists repeat: three properties with durations 0.2 and 0.1 get 0.2, 0.1 and 0.2.
        // Surplus entries are ignored, and an empty list leaves the default of Transition. The
        // index also counts skipped "none" names, so later properties keep their place in the
        // lists.
        if (!lists.durations.empty())
            t.duration = lists.durations[i % lists.durations.size()];
        if (!lists.delays.empty())
            t.delay = lists.delays[i % lists.delays.size()];
        if (!lists.easings.empty())
            t.easing = lists.easings[i % lists.easings.size()];
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace ql::engine::detail
