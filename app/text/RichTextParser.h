#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/text/RichTextNode.h"

namespace ql {

// Turns a text into a tree of tags and characters and back, letting the
// caller rewrite each run of plain text while the tags stay as they were.
// Stateless; safe on any thread.
class RichTextParser {
public:
    // Applied to each merged run of plain text; nullopt keeps the run.
    using UpdateValue = std::function<std::optional<std::u16string>(const std::u16string&)>;

    // The deepest nesting of open tags the parser builds. A tag that would
    // open deeper, and everything after it, stays plain characters of the
    // innermost open tag.
    static constexpr int MaxDepth = 100;

    // A "<" up to the next ">" opens a tag (a tag text starting with "/"
    // closes the innermost open tag instead, whatever its name); every other
    // character becomes a character node of the open tag or of the root.
    // Takes the first TextLimits::MaxInputLength units of the text; linear
    // in its length.
    static std::unique_ptr<RichTextNode> Parse(std::u16string_view text);

    // The text of the node's children (not of the node itself).
    static std::u16string Unparse(const RichTextNode& node, const UpdateValue& updateValue = nullptr);
};

}  // namespace ql
