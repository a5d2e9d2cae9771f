// Links from other apps (app/links): the deep-link parser and its
// redaction, the URI reader and query parser, and the legacy-scheme
// rewriter. None of them throws; a parsed link's path begins with "/", and
// a redacted link never carries a query or fragment.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/links/DeepLinkParser.h"
#include "app/links/LegacyLinkRewriter.h"
#include "app/links/LinkUri.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ql::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto link = ql::DeepLinkParser::Parse(text)) {
        if (link->Path.empty() || link->Path[0] != '/' || link->Url != text)
            __builtin_trap();
        for (const auto& [key, value] : link->Query)
            (void)link->Get(key);
    }
    const std::string redacted = ql::DeepLinkParser::Redact(text);
    if (redacted.find_first_of("?#") != std::string::npos)
        __builtin_trap();
    if (const auto uri = ql::LinkUri::Read(text)) {
        (void)ql::LinkUri::ParseQuery(uri->Query);
        (void)ql::LinkUri::Decode(uri->Path);
    }
    if (const auto rewritten = ql::LegacyLinkRewriter::Rewrite(text))
        (void)ql::DeepLinkParser::Parse(*rewritten);
    return 0;
}
