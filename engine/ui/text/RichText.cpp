/*
 * Turns a string with inline tags into plain UTF-8, a table of distinct styles and, for each
 * output byte, an index into that table. Parse moves left to right with one current style; an
 * opening tag copies that style, changes a field and makes the result current, while a stack of
 * open tags remembers what to go back to. A value that ParseNumber or ParseColor refuses makes the
 * whole tag ordinary text. TextLayout::Layout consumes the result, finding each character's style
 * by its byte offset.
 */
#include "engine/ui/text/RichText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/Hex.h"
#include "base/Utf8.h"

namespace ql::engine {

namespace {

// Strips one matching pair of quotes; a lone quote or a mismatched pair comes back whole. The
// result is a view into the same bytes.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// from_chars also accepts "inf" and "nan", hence the isfinite test. out may already be overwritten
// when this returns false, so callers must then discard it.
bool ParseNumber(std::string_view v, float& out) {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && std::isfinite(out) && std::fabs(out) <= 1e5f && end != v.data();
}

bool ParseColor(std::string_view v, Color& color) {
    v = Unquote(v);
    if (v.empty() || v.front() != '#' || (v.size() != 7 && v.size() != 9))
        return false;
    int d[8];
    for (size_t i = 1; i < v.size(); ++i)
        if ((d[i - 1] = base::HexDigitValue(v[i])) < 0)
            return false;
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, about 0.502. With six digits d[6] and
    // d[7] are unset, and the size test keeps them from being read.
    color = {(d[0] * 16 + d[1]) / 255.0f, (d[2] * 16 + d[3]) / 255.0f, (d[4] * 16 + d[5]) / 255.0f,
             v.size() == 9 ? (d[6] * 16 + d[7]) / 255.0f : 1.0f};
    return true;
}

}  // namespace

RichText RichText::Parse(std::string_view in, const RichTextStyle& base) {
    RichText out;
    out.styles.push_back(base);
    // The output never outgrows the input: a six-byte escape yields at most three bytes, and a
    // sprite tag is longer than its three-byte placeholder.
    out.text.reserve(in.size());
    out.styleOfByte.reserve(in.size());
    // The open tags, innermost last, with the style in force before each.
    struct Open {
        std::string name;
        uint16_t previous;
    };
    std::vector<Open> open;
    uint16_t current = 0;

    // Reuses an equal style, so repeated tags don't fill the table. The linear search stays short
    // because tags stop adding styles at MaxStyles.
    auto styleIndex = [&](const RichTextStyle& s) -> uint16_t {
        for (size_t i = 0; i < out.styles.size(); ++i)
            if (out.styles[i] == s)
                return static_cast<uint16_t>(i);
        out.styles.push_back(s);
        return static_cast<uint16_t>(out.styles.size() - 1);
    };
    // Appends to both arrays together, which keeps styleOfByte exactly as long as text.
    auto emit = [&](std::string_view bytes) {
        out.text.append(bytes);
        out.styleOfByte.insert(out.styleOfByte.end(), bytes.size(), current);
    };

    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '\\' && i + 1 < in.size() && in[i + 1] == 'u') {
            uint32_t cp = 0;
            bool ok = i + 6 <= in.size();
            for (size_t k = 2; ok && k < 6; ++k) {
                const int h = base::HexDigitValue(in[i + k]);
                ok = h >= 0;
                cp = cp * 16 + static_cast<uint32_t>(std::max(h, 0));
            }
            // Surrogates are not characters on their own.
            if (ok && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                std::string utf8;
                base::AppendUtf8(utf8, cp);
                emit(utf8);
                i += 6;
                continue;
            }
        }
        if (c != '<') {
            emit(in.substr(i, 1));
            ++i;
            continue;
        }
        const size_t close = in.find('>', i + 1);
        // Tags are short; a '<' with no '>' soon after is text.
        if (close == std::string_view::npos || close - i > 128) {
            emit(in.substr(i, 1));
            ++i;
            continue;
        }
        std::string_view tag = in.substr(i + 1, close - i - 1);
        const bool closing = !tag.empty() && tag.front() == '/';
        if (closing)
            tag.remove_prefix(1);
        size_t nameEnd = 0;
        while (nameEnd < tag.size() && tag[nameEnd] != '=' && tag[nameEnd] != ' ')
            ++nameEnd;
        const std::string name(tag.substr(0, nameEnd));
        std::string_view value = nameEnd < tag.size() ? tag.substr(nameEnd + 1) : std::string_view();
        bool handled = false;
        if (closing) {
            // Closes the innermost open tag of that name; the ones inside it
            // end with it.
            auto it = std::find_if(open.rbegin(), open.rend(), [&](const Open& o) { return o.name == name; });
            if (it != open.rend() && value.empty()) {
                // Converts the reverse iterator to a forward index. For "<b><i>x</b>" the match is
                // b at index 0, so the style from before <b> returns and both entries are dropped.
                const size_t index = static_cast<size_t>(open.rend() - it) - 1;
                current = open[index].previous;
                open.resize(index);
                handled = true;
            }
        } else if (static_cast<int>(open.size()) < MaxDepth && out.styles.size() < MaxStyles) {
            // A copy, because styleIndex may grow the vector, and because a refused tag must leave
            // the current style untouched.
            RichTextStyle s = out.styles[current];
            bool ok = true;
            bool selfClosing = false;
            if (name == "b" && value.empty()) {
                s.fontStyle = s.fontStyle == FontStyle::Italic ? FontStyle::BoldAndItalic : FontStyle::Bold;
            } else if (name == "i" && value.empty()) {
                s.fontStyle = s.fontStyle == FontStyle::Bold ? FontStyle::BoldAndItalic : FontStyle::Italic;
            } else if (name == "s" && value.empty()) {
                s.strikethrough = true;
            } else if (name == "nobr" && value.empty()) {
                s.noBreak = true;
            } else if (name == "color") {
                ok = ParseColor(value, s.color);
                s.hasColor = ok;
            } else if (name == "alpha") {
                Color a;
                // Pads the two digits to a full colour so ParseColor can check them: "#80" becomes
                // "#00000080". The min keeps substr from throwing on an empty value.
                const std::string hex =
                    "#000000" + std::string(Unquote(value).substr(std::min<size_t>(1, value.size())));
                ok = Unquote(value).size() == 3 && ParseColor(hex, a);
                s.alpha = a.a;
            } else if (name == "size" || name == "line-height") {
                std::string_view v = Unquote(value);
                const bool percent = !v.empty() && v.back() == '%';
                if (percent)
                    v.remove_suffix(1);
                else if (v.ends_with("px"))
                    v.remove_suffix(2);
                float n = 0;
                ok = ParseNumber(v, n) && n >= 0;
                // Percentages refer to the base size, not the enclosing tag's: with a base of 20,
                // 50% is 10 at any depth.
                const float basis = base.size;
                const float px = percent ? basis * n / 100.0f : n;
                (name == "size" ? s.size : s.lineHeight) = px;
            } else if (name == "link") {
                out.links.emplace_back(Unquote(value));
                s.link = static_cast<int>(out.links.size() - 1);
            } else if (name == "rotate") {
                ok = ParseNumber(Unquote(value), s.rotate);
            } else if (name == "sprite") {
                std::string_view v = value;
                if (v.starts_with("name="))
                    v.remove_prefix(5);
                v = Unquote(v);
                ok = !v.empty();
                selfClosing = true;
                if (ok) {
                    RichTextStyle sprite = s;
                    sprite.sprite = std::string(v);
                    // emit reads current, so the sprite's style is swapped in for this one
                    // character and then taken out; nothing goes on the open stack.
                    const uint16_t before = current;
                    current = styleIndex(sprite);
                    emit("\xEF\xBF\xBC");  // U+FFFC, the object replacement character
                    current = before;
                }
            } else {
                ok = false;
            }
            if (ok && !selfClosing) {
                // Must come before current changes, since the entry stores the style to restore.
                open.push_back({name, current});
                current = styleIndex(s);
            }
            handled = ok;
        }
        if (handled) {
            i = close + 1;
        } else {
            // Only the '<' becomes text and scanning resumes right after it, so in "<<b>" the
            // second '<' still opens a tag.
            emit(in.substr(i, 1));
            ++i;
        }
    }
    return out;
}

}  // namespace ql::engine
