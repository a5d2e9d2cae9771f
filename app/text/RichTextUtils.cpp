#include "app/text/RichTextUtils.h"

#include "app/globalization/IcuText.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ql {

namespace {

// ICU's \w also takes letters' other marks and joiners; the filters use the
// narrower class of letters, non-spacing marks, decimal digits and connector
// punctuation.
constexpr const char* kTagPattern = R"re(<(/?)([\p{L}\p{Mn}\p{Nd}\p{Pc}\-]+)[^>]*>)re";

std::unique_ptr<icu::RegexPattern> Compile(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        0, error, status));
    if (U_FAILURE(status)) {
        throw std::logic_error("rich-text pattern does not compile");
    }
    return compiled;
}

const icu::RegexPattern& TagRegex() {
    static const auto regex = Compile(kTagPattern);
    return *regex;
}

const icu::RegexPattern& UrlRegex() {
    static const auto regex = Compile(RichTextUtils::UrlPattern);
    return *regex;
}

const icu::RegexPattern& ShortColorRegex() {
    static const auto regex = Compile(RichTextUtils::ShortColorPattern);
    return *regex;
}

using icutext::FromIcu;
using icutext::ToIcu;

// Replaces every match, left to right without overlaps, by what replace
// returns; reports through changed whether any match was replaced by
// something other than itself.
template <typename Replace>
icu::UnicodeString ReplaceAll(const icu::RegexPattern& pattern, const icu::UnicodeString& input,
                              Replace replace, bool* changed = nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    icu::UnicodeString out;
    int32_t last = 0;
    while (U_SUCCESS(status) && matcher->find(status)) {
        int32_t start = matcher->start(status);
        int32_t end = matcher->end(status);
        out.append(input, last, start - last);
        icu::UnicodeString replacement;
        bool keep = replace(*matcher, replacement);
        if (keep) {
            out.append(input, start, end - start);
        } else {
            out.append(replacement);
            if (changed != nullptr) {
                *changed = true;
            }
        }
        last = end;
    }
    out.append(input, last, input.length() - last);
    return out;
}

bool IsAllowed(const icu::UnicodeString& name) {
    icu::UnicodeString lower(name);
    lower.toLower(icu::Locale::getRoot());
    std::string utf8 = FromIcu(lower);
    return std::find(RichTextUtils::AllowedTags.begin(), RichTextUtils::AllowedTags.end(), utf8) !=
           RichTextUtils::AllowedTags.end();
}

template <typename Replace>
std::string RemoveToFixedPoint(std::string_view text, Replace replace) {
    icu::UnicodeString current = ToIcu(text);
    while (true) {
        bool changed = false;
        icu::UnicodeString next = ReplaceAll(TagRegex(), current, replace, &changed);
        if (!changed) {
            return FromIcu(next);
        }
        current = std::move(next);
    }
}

}  // namespace

bool RichTextUtils::DoesPossiblyContainTags(std::string_view text) {
    return text.find('<') != std::string_view::npos;
}

std::string RichTextUtils::NormalizeTags(std::string_view text) {
    icu::UnicodeString out = ReplaceAll(ShortColorRegex(), ToIcu(text),
                                        [](icu::RegexMatcher& match, icu::UnicodeString& replacement) {
                                            UErrorCode status = U_ZERO_ERROR;
                                            replacement = u"<color=";
                                            replacement += match.group(1, status);
                                            replacement += u">";
                                            return false;
                                        });
    return FromIcu(out);
}

std::string RichTextUtils::RemoveUnsafeTags(std::string_view text) {
    if (!DoesPossiblyContainTags(text)) {
        return std::string(text);
    }
    return RemoveToFixedPoint(text, [](icu::RegexMatcher& match, icu::UnicodeString&) {
        UErrorCode status = U_ZERO_ERROR;
        return IsAllowed(match.group(2, status));
    });
}

std::string RichTextUtils::RemoveAllTags(std::string_view text) {
    if (!DoesPossiblyContainTags(text)) {
        return std::string(text);
    }
    return RemoveToFixedPoint(text, [](icu::RegexMatcher&, icu::UnicodeString&) { return false; });
}

std::string RichTextUtils::UnpackLinks(std::string_view text) {
    if (!DoesPossiblyContainTags(text)) {
        return std::string(text);
    }
    icu::UnicodeString out =
        ReplaceAll(UrlRegex(), ToIcu(text), [](icu::RegexMatcher& match, icu::UnicodeString& replacement) {
            UErrorCode status = U_ZERO_ERROR;
            replacement = match.group(1, status);
            replacement += u" ";
            return false;
        });
    return FromIcu(out);
}

}  // namespace ql
