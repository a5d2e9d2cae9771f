// User-written rich text: the parser (a second round trip changes nothing
// more than the first), the tag filters (each reaches its fixed point in one
// call) and the right-to-left fix of a line and of shaped text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/localization/RightToLeft.h"
#include "app/text/RichTextParser.h"
#include "app/text/RichTextUtils.h"
#include "app/text/Utf16.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ql::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using ql::RichTextUtils;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::u16string units = ql::Utf16::FromUtf8(text);
    const auto tree = ql::RichTextParser::Parse(units);
    const std::u16string once = ql::RichTextParser::Unparse(*tree);
    if (ql::RichTextParser::Unparse(*ql::RichTextParser::Parse(once)) != once)
        __builtin_trap();

    const std::string unsafeRemoved = RichTextUtils::RemoveUnsafeTags(text);
    if (RichTextUtils::RemoveUnsafeTags(unsafeRemoved) != unsafeRemoved)
        __builtin_trap();
    const std::string allRemoved = RichTextUtils::RemoveAllTags(text);
    if (RichTextUtils::RemoveAllTags(allRemoved) != allRemoved)
        __builtin_trap();
    if (!RichTextUtils::DoesPossiblyContainTags(text) && allRemoved != text)
        __builtin_trap();
    (void)RichTextUtils::NormalizeTags(text);
    (void)RichTextUtils::UnpackLinks(text);

    const std::string fixed = ql::RightToLeft::Fix(std::string(text), nullptr, false);
    (void)ql::RightToLeft::FixLeftToRightText(fixed);
    (void)ql::RightToLeft::FixLeftToRightText(std::string(text));
    return 0;
}
