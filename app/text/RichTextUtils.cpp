#include "app/text/RichTextUtils.h"

#include "app/globalization/IcuText.h"
#include "app/text/TextLimits.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace ql {

// The filters are hand-written scanners that find exactly the matches of the
// patterns in the header, left to right without overlaps, each in one pass:
// user text is hostile, and a backtracking matcher takes quadratic time on
// inputs such as thousands of unclosed link tags.

namespace {

using icutext::FromIcu;
using icutext::ToIcu;

// The next position at or after from where find(from) finds what it looks
// for. The scanners ask with positions that only grow, so the answer is
// cached and the text is searched once overall.
template <typename Find>
class CachedSearch {
public:
    explicit CachedSearch(Find find) : _find(std::move(find)) {}

    size_t From(size_t from) {
        if (_found == std::string_view::npos || (_searched && _found >= from)) {
            return _found;
        }
        _searched = true;
        _found = _find(from);
        return _found;
    }

private:
    Find _find;
    size_t _found = 0;
    bool _searched = false;
};

// The next position at or after from that holds one of the characters of set.
auto NextOf(std::string_view text, std::string_view set) {
    return CachedSearch([text, set](size_t from) { return text.find_first_of(set, from); });
}

// The code point at pos and the position after it; malformed bytes count as
// one character that belongs to no class.
UChar32 CodePointAt(std::string_view text, size_t& pos) {
    int32_t i = static_cast<int32_t>(pos);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    pos = static_cast<size_t>(i);
    return c;
}

// A tag name character: a letter, a non-spacing mark, a decimal digit,
// connector punctuation or a hyphen. ICU's own \w is wider (it takes every
// mark and the joiners), so the class is spelled out.
bool IsNameChar(UChar32 c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    }
    if (c < 0) {
        return false;
    }
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_MN_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

// The end of the run of name characters at pos.
size_t NameEnd(std::string_view text, size_t pos) {
    while (pos < text.size()) {
        size_t next = pos;
        if (!IsNameChar(CodePointAt(text, next))) {
            break;
        }
        pos = next;
    }
    return pos;
}

bool IsAllowed(std::string_view name) {
    constexpr size_t longest = 13;  // "strikethrough"
    bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string lower;
    if (ascii) {
        if (name.size() > longest) {
            return false;
        }
        lower.assign(name);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
    } else {
        // Lower-casing never shortens a name by characters, and a few
        // non-ASCII letters lower-case to ASCII ones (the Kelvin sign to "k").
        if (name.size() > longest * 4) {
            return false;
        }
        icu::UnicodeString text = ToIcu(name);
        text.toLower(icu::Locale::getRoot());
        lower = FromIcu(text);
    }
    return std::find(RichTextUtils::AllowedTags.begin(), RichTextUtils::AllowedTags.end(), lower) !=
           RichTextUtils::AllowedTags.end();
}

// Replaces an unfinished UTF-8 sequence at the end of out by U+FFFD, as a
// decoder would show it. A removal joins the text on both sides of the tag,
// and lead bytes before it would otherwise take continuation bytes after it
// into one character: "<\xd7<b>\x95>" would leave "<\xd7\x95>", a tag
// named by a Hebrew letter that a second pass removes.
void SealUnfinishedSequence(std::string& out) {
    size_t lead = out.size();
    int continuations = 0;
    while (lead > 0 && continuations < 3 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuations;
    }
    if (lead == 0) {
        return;
    }
    const auto byte = static_cast<unsigned char>(out[lead - 1]);
    const int needed = byte >= 0xC2 && byte <= 0xDF   ? 1
                       : byte >= 0xE0 && byte <= 0xEF ? 2
                       : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                      : 0;
    if (continuations >= needed) {
        return;
    }
    out.resize(lead - 1);
    out += "\xEF\xBF\xBD";
}

// A match of the tag pattern: "<", an optional "/", a name, anything but
// ">" (the attributes), ">".
struct Tag {
    size_t nameBegin;
    size_t nameEnd;
    size_t end;  // after the ">"
};

// Removes the matches of the tag pattern that keep() refuses, in one pass
// whose output is already its own fixed point: removing a tag must not join
// the pieces around it into a new one ("<<size=1>link=x>" holds "<link=x>"
// once the size tag goes). Whenever a removal leaves a bare "<" or "</" at
// the end of the output, that opener is read again together with the text
// after the removed tag, as a second pass would read it; each such re-read
// consumes a tag or ends, so the work stays linear. A kept tag never holds
// a second "<" in its attributes: "<i<link=u>" reads as a link tag as well,
// so it is removed like a tag that is not allowed.
template <typename Keep>
std::string RemoveTags(std::string_view text, Keep keep) {
    auto nextClose = NextOf(text, ">");
    // The tag that starts with a "<" just before pos, and with "/" as well
    // when slashRead; none when no tag starts there.
    auto tagAt = [&](size_t pos, bool slashRead) -> std::optional<Tag> {
        if (!slashRead && pos < text.size() && text[pos] == '/') {
            ++pos;
        }
        size_t nameEnd = NameEnd(text, pos);
        if (nameEnd == pos) {
            return std::nullopt;
        }
        size_t close = nextClose.From(nameEnd);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        return Tag{pos, nameEnd, close + 1};
    };
    auto kept = [&](const Tag& tag) {
        std::string_view attributes = text.substr(tag.nameEnd, tag.end - 1 - tag.nameEnd);
        return attributes.find('<') == std::string_view::npos &&
               keep(text.substr(tag.nameBegin, tag.nameEnd - tag.nameBegin));
    };

    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // After a removal: read a bare opener at the end of the output again
    // with what follows the removed tag.
    auto afterRemoval = [&] {
        while (true) {
            SealUnfinishedSequence(out);
            size_t opener;
            bool slash;
            if (!out.empty() && out.back() == '<') {
                opener = out.size() - 1;
                slash = false;
            } else if (out.size() >= 2 && out.back() == '/' && out[out.size() - 2] == '<') {
                opener = out.size() - 2;
                slash = true;
            } else {
                return;
            }
            std::optional<Tag> tag = tagAt(pos, slash);
            if (!tag) {
                return;
            }
            if (kept(*tag)) {
                out.append(text.substr(pos, tag->end - pos));
                pos = tag->end;
                return;
            }
            out.resize(opener);
            pos = tag->end;
        }
    };

    while (pos < text.size()) {
        size_t open = text.find('<', pos);
        if (open == std::string_view::npos || nextClose.From(open) == std::string_view::npos) {
            // Without a ">" further on, nothing after here is a tag.
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        std::optional<Tag> tag = tagAt(open + 1, false);
        if (!tag) {
            out += '<';
            pos = open + 1;
            continue;
        }
        pos = tag->end;
        if (kept(*tag)) {
            out.append(text.substr(open, tag->end - open));
        } else {
            afterRemoval();
        }
    }
    return out;
}

// Replaces every "<#rrggbb>" (six ASCII hexadecimal digits).
std::string ExpandShortColors(std::string_view text) {
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        size_t open = text.find("<#", pos);
        if (open == std::string_view::npos || open + 9 > text.size()) {
            out.append(text.substr(pos));
            return out;
        }
        std::string_view digits = text.substr(open + 2, 6);
        if (text[open + 8] == '>' && std::all_of(digits.begin(), digits.end(), isHex)) {
            out.append(text.substr(pos, open - pos));
            out.append("<color=#").append(digits).append(">");
            pos = open + 9;
        } else {
            out.append(text.substr(pos, open + 1 - pos));
            pos = open + 1;
        }
    }
}

// Line terminators, which "." does not match.
bool IsLineTerminator(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

constexpr std::string_view kLinkOpen = "<link=";
constexpr std::string_view kLinkClose = "</link>";

// The first "</link>" at or after from, searched once overall.
auto NextLinkClose(std::string_view text) {
    return CachedSearch([text](size_t from) { return text.find(kLinkClose, from); });
}

// The first line terminator at or after from, or npos; searched once overall.
auto NextLineBreak(std::string_view text) {
    return CachedSearch([text](size_t from) {
        size_t pos = from;
        while (pos < text.size()) {
            const size_t at = pos;
            if (IsLineTerminator(CodePointAt(text, pos))) {
                return at;
            }
        }
        return std::string_view::npos;
    });
}

std::string ReplaceLinks(std::string_view text) {
    auto nextValueEnd = NextOf(text, "\">");
    auto nextClose = NextLinkClose(text);
    auto nextBreak = NextLineBreak(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    size_t search = 0;
    while (true) {
        size_t open = text.find(kLinkOpen, search);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        search = open + 1;
        // An optional quote, the value (no quote, no ">"), an optional quote, ">".
        size_t valueBegin = open + kLinkOpen.size();
        if (valueBegin < text.size() && text[valueBegin] == '"') {
            ++valueBegin;
        }
        size_t valueEnd = nextValueEnd.From(valueBegin);
        if (valueEnd == std::string_view::npos || valueEnd == valueBegin) {
            continue;
        }
        size_t bodyBegin = valueEnd;
        if (text[bodyBegin] == '"') {
            ++bodyBegin;
        }
        if (bodyBegin >= text.size() || text[bodyBegin] != '>') {
            continue;
        }
        ++bodyBegin;
        // The shortest visible text up to "</link>", on one line.
        size_t close = nextClose.From(bodyBegin);
        if (close == std::string_view::npos) {
            continue;
        }
        size_t lineBreak = nextBreak.From(bodyBegin);
        if (lineBreak != std::string_view::npos && lineBreak < close) {
            continue;
        }
        size_t end = close + kLinkClose.size();
        if (end < text.size()) {
            size_t next = end;
            if (u_isUWhiteSpace(CodePointAt(text, next))) {
                end = next;
            }
        }
        out.append(text.substr(pos, open - pos));
        out.append(text.substr(valueBegin, valueEnd - valueBegin)).append(" ");
        pos = end;
        search = end;
    }
}

}  // namespace

bool RichTextUtils::DoesPossiblyContainTags(std::string_view text) {
    return text.find('<') != std::string_view::npos;
}

std::string RichTextUtils::NormalizeTags(std::string_view text) {
    return ExpandShortColors(TextLimits::Cap(text));
}

std::string RichTextUtils::RemoveUnsafeTags(std::string_view text) {
    text = TextLimits::Cap(text);
    if (!DoesPossiblyContainTags(text)) {
        return std::string(text);
    }
    return RemoveTags(text, IsAllowed);
}

std::string RichTextUtils::RemoveAllTags(std::string_view text) {
    text = TextLimits::Cap(text);
    if (!DoesPossiblyContainTags(text)) {
        return std::string(text);
    }
    return RemoveTags(text, [](std::string_view) { return false; });
}

std::string RichTextUtils::UnpackLinks(std::string_view text) {
    text = TextLimits::Cap(text);
    if (!DoesPossiblyContainTags(text)) {
        return std::string(text);
    }
    return ReplaceLinks(text);
}

}  // namespace ql
