#include "app/text/RichTextParser.h"

#include "app/text/RichTextCharValue.h"
#include "app/text/RichTextStringValue.h"
#include "app/text/RichTextTag.h"
#include "app/text/RootElement.h"

namespace ql {

std::unique_ptr<RichTextNode> RichTextParser::Parse(std::u16string_view text) {
    auto root = std::make_unique<RichTextNode>(std::make_unique<RootElement>());
    RichTextNode* current = root.get();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'<') {
            size_t j = text.find(u'>', i);
            if (j != std::u16string_view::npos) {
                std::u16string_view inner = text.substr(i + 1, j - i - 1);
                if (inner.empty() || inner[0] != u'/') {
                    current = &current->AddChild(std::make_unique<RichTextTag>(std::u16string(inner)));
                    i = j + 1;
                    continue;
                }
                if (auto* tag = dynamic_cast<RichTextTag*>(current->Value.get())) {
                    tag->HasEndTag = true;
                    current = current->Parent;
                    i = j + 1;
                    continue;
                }
                // A closing tag with nothing open: its "<" and everything after it
                // are plain characters of the root.
            }
        }
        current->AddChild(std::make_unique<RichTextCharValue>(text[i]));
        ++i;
    }
    return root;
}

namespace {

void UnparseInto(const RichTextNode& node, const RichTextParser::UpdateValue& updateValue,
                 std::u16string& out) {
    std::u16string run;
    auto flush = [&] {
        if (run.empty()) {
            return;
        }
        std::optional<std::u16string> updated;
        if (updateValue) {
            updated = updateValue(run);
        }
        out += updated ? *updated : run;
        run.clear();
    };
    for (const auto& child : node.Children()) {
        const IRichTextElement* value = child->Value.get();
        if (const auto* c = dynamic_cast<const RichTextCharValue*>(value)) {
            run += c->Value;
            continue;
        }
        flush();
        if (const auto* tag = dynamic_cast<const RichTextTag*>(value)) {
            out += u'<';
            out += tag->Value;
            out += u'>';
            UnparseInto(*child, updateValue, out);
            if (tag->HasEndTag) {
                out += u"</";
                out += tag->Name();
                out += u'>';
            }
        } else if (const auto* s = dynamic_cast<const RichTextStringValue*>(value)) {
            std::optional<std::u16string> updated;
            if (updateValue) {
                updated = updateValue(s->Value);
            }
            out += updated ? *updated : s->Value;
        }
    }
    flush();
}

}  // namespace

std::u16string RichTextParser::Unparse(const RichTextNode& node, const UpdateValue& updateValue) {
    std::u16string out;
    UnparseInto(node, updateValue, out);
    return out;
}

}  // namespace ql
