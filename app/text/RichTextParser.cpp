#include "app/text/RichTextParser.h"

#include <typeinfo>
#include <vector>

#include "app/text/RichTextCharValue.h"
#include "app/text/RichTextStringValue.h"
#include "app/text/RichTextTag.h"
#include "app/text/RootElement.h"
#include "app/text/TextLimits.h"

namespace ql {

std::unique_ptr<RichTextNode> RichTextParser::Parse(std::u16string_view text) {
    text = TextLimits::Cap(text);
    auto root = std::make_unique<RichTextNode>(std::make_unique<RootElement>());
    RichTextNode* current = root.get();
    int depth = 0;
    // The first ">" at or after the current "<"; a text of many "<" and no
    // ">" is searched once, not once per "<".
    size_t close = 0;
    bool closeFound = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'<') {
            if (!closeFound || (close != std::u16string_view::npos && close < i)) {
                close = text.find(u'>', i);
                closeFound = true;
            }
            if (close != std::u16string_view::npos) {
                std::u16string_view inner = text.substr(i + 1, close - i - 1);
                if (inner.empty() || inner[0] != u'/') {
                    if (depth == MaxDepth) {
                        // Deeper markup is not taken apart: the rest is text.
                        break;
                    }
                    current = &current->AddChild(std::make_unique<RichTextTag>(std::u16string(inner)));
                    ++depth;
                    i = close + 1;
                    continue;
                }
                if (depth > 0) {
                    static_cast<RichTextTag&>(*current->Value).HasEndTag = true;
                    current = current->Parent;
                    --depth;
                    i = close + 1;
                    continue;
                }
                // A closing tag with nothing open: its "<" and everything after it
                // are plain characters of the root.
            }
        }
        current->AddChild(std::make_unique<RichTextCharValue>(text[i]));
        ++i;
    }
    for (; i < text.size(); ++i) {
        current->AddChild(std::make_unique<RichTextCharValue>(text[i]));
    }
    return root;
}

std::u16string RichTextParser::Unparse(const RichTextNode& node, const UpdateValue& updateValue) {
    std::u16string out;
    auto write = [&](const std::u16string& run) {
        std::optional<std::u16string> updated;
        if (updateValue) {
            updated = updateValue(run);
        }
        out += updated ? *updated : run;
    };
    // The pending run of characters; runs never reach across a tag.
    std::u16string run;
    auto flush = [&] {
        if (!run.empty()) {
            write(run);
            run.clear();
        }
    };

    // The walk keeps its own stack of open tags, so any depth is safe.
    struct Frame {
        const RichTextNode* node;
        size_t next;
    };
    std::vector<Frame> stack{{&node, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        auto children = frame.node->Children();
        if (frame.next == children.size()) {
            flush();
            if (stack.size() > 1) {
                const auto& tag = static_cast<const RichTextTag&>(*frame.node->Value);
                if (tag.HasEndTag) {
                    out += u"</";
                    out += tag.Name();
                    out += u'>';
                }
            }
            stack.pop_back();
            continue;
        }
        const RichTextNode& child = *children[frame.next++];
        const IRichTextElement* value = child.Value.get();
        if (value == nullptr) {
            continue;
        }
        // The element classes are final, so comparing the exact type is
        // enough, and cheaper than a cast search per character.
        const std::type_info& type = typeid(*value);
        if (type == typeid(RichTextCharValue)) {
            run += static_cast<const RichTextCharValue*>(value)->Value;
            continue;
        }
        flush();
        if (type == typeid(RichTextTag)) {
            const auto* tag = static_cast<const RichTextTag*>(value);
            out += u'<';
            out += tag->Value;
            out += u'>';
            stack.push_back({&child, 0});
        } else if (type == typeid(RichTextStringValue)) {
            write(static_cast<const RichTextStringValue*>(value)->Value);
        }
    }
    return out;
}

}  // namespace ql
