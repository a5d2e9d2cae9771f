/*
 * Turns text that holds Arabic or Hebrew into its display form and matches UI elements to its
 * direction. Fix sets up the element, if one is given, and sends right-to-left text through the
 * native shaper; a failed native call hands back the input text. The shaped text is split into
 * lines, rich-text runs and then words, where left-to-right words regain their reading order. The
 * only state kept here is the frame scheduler that FixTextAlignment uses.
 */
#include "app/localization/RightToLeft.h"

#include <algorithm>
#include <vector>

#include "app/localization/LocalizationManager.h"
#include "app/text/EmojiUtils.h"
#include "app/text/RichTextParser.h"
#include "app/text/Utf16.h"
#include "native/QuillmarNative.h"

namespace ql {

namespace {

RightToLeft::NextRenderFrame& Scheduler() {
    static RightToLeft::NextRenderFrame scheduler;
    return scheduler;
}

bool IsArabicOrHebrewText(const std::u16string& text) {
    return IsArabicOrHebrew(text.c_str()) != 0;
}

// Words whose code units must stay in order. Reversing an emoji would swap the halves of its
// surrogate pairs and scramble joined sequences, so it is kept like a right-to-left word.
bool IsRtlOrEmoji(const std::u16string& word) {
    if (IsArabicOrHebrewText(word)) {
        return true;
    }
    std::string utf8 = Utf16::ToUtf8(word);
    return EmojiUtils::IsEmoji(utf8) || EmojiUtils::IsInternalEmoji(utf8);
}

// Undoes the reversal of left-to-right words in one run. Each such word is reversed by itself and
// held in pending; the next kept word, or the end of the run, writes the held words out last to
// first. So "dlrow olleh" is held as "world", "hello" and leaves as "hello world".
std::u16string FixStringValue(const std::u16string& value) {
    std::vector<std::u16string> output;
    std::vector<std::u16string> pending;
    auto flushPending = [&] {
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            output.push_back(std::move(*it));
        }
        pending.clear();
    };
    size_t start = 0;
    while (true) {
        // Two spaces in a row give an empty word, which is joined again like the others, so the
        // number of spaces stays the same.
        size_t end = value.find(u' ', start);
        std::u16string word =
            value.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (IsRtlOrEmoji(word)) {
            flushPending();
            output.push_back(std::move(word));
        } else {
            std::reverse(word.begin(), word.end());
            pending.push_back(std::move(word));
        }
        if (end == std::u16string::npos) {
            break;
        }
        start = end + 1;
    }
    flushPending();
    std::u16string joined;
    for (size_t i = 0; i < output.size(); ++i) {
        if (i > 0) {
            joined += u' ';
        }
        joined += output[i];
    }
    return joined;
}

std::u16string FixParagraph(std::u16string_view paragraph) {
    auto root = RichTextParser::Parse(paragraph);
    return RichTextParser::Unparse(*root, [](const std::u16string& run) -> std::optional<std::u16string> {
        return FixStringValue(run);
    });
}

// Lines are handled one at a time so that left-to-right words cannot move from one line to
// another. The breaks go back where they were, also around empty lines.
std::u16string FixLeftToRight(const std::u16string& shaped) {
    std::u16string out;
    size_t start = 0;
    while (true) {
        size_t end = shaped.find(u'\n', start);
        out += FixParagraph(std::u16string_view(shaped).substr(
            start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos) {
            break;
        }
        out += u'\n';
        start = end + 1;
    }
    return out;
}

std::string FixArabicText(const std::string& text) {
    std::u16string utf16 = Utf16::FromUtf8(text);
    int32_t size = ShapeArabicLength(utf16.c_str());
    if (size < 0) {
        return text;
    }
    // The buffer is held in code units; the native side counts bytes.
    std::vector<char16_t> buffer(static_cast<size_t>(size) / sizeof(char16_t) + 1, u'\0');
    if (ShapeArabic(utf16.c_str(), buffer.data(), size) != 0) {
        return text;
    }
    // The extra unit closes the string whatever the native side wrote. A size of 10 bytes gives 5
    // units plus this one; an odd 11 also gives 6, which still holds all 11 bytes.
    buffer.back() = u'\0';
    std::u16string shaped(buffer.data());
    return Utf16::ToUtf8(FixLeftToRight(shaped));
}

}  // namespace

void RightToLeft::SetNextRenderFrame(NextRenderFrame scheduler) {
    Scheduler() = std::move(scheduler);
}

bool RightToLeft::IsEnabled() {
    auto language = LocalizationManager::Language();
    return LocalizationManager::IsLoaded() && language && language->IsRTL();
}

std::string RightToLeft::Fix(const std::string& text, const std::shared_ptr<IRtlTextElement>& element,
                             bool safe) {
    if ((safe && !LocalizationManager::IsLoaded()) || text.empty()) {
        return text;
    }
    // The text decides, not the current language. Left-to-right text sets the element too, so one
    // reused after Arabic gets its direction and ellipsis side set back.
    bool rtl = IsArabicOrHebrewText(Utf16::FromUtf8(text));
    if (element) {
        element->SetLanguageDirection(rtl ? IRtlTextElement::LanguageDirection::RightToLeft
                                          : IRtlTextElement::LanguageDirection::LeftToRight);
        element->SetTextOverflowPosition(rtl ? IRtlTextElement::TextOverflowPosition::Start
                                             : IRtlTextElement::TextOverflowPosition::End);
        FixTextAlignment(element);
    }
    return rtl ? FixArabicText(text) : text;
}

void RightToLeft::FixTextAlignment(const std::shared_ptr<IRtlTextElement>& element) {
    if (!element) {
        return;
    }
    // The old classes go now, so that the pass reads an alignment that does not come from them.
    element->RemoveFromClassList(UssTextLowerStart);
    element->RemoveFromClassList(UssTextMiddleStart);
    element->RemoveFromClassList(UssTextUpperStart);
    std::weak_ptr<IRtlTextElement> weak = element;
    auto pass = [weak] {
        auto target = weak.lock();
        if (!target) {
            return;
        }
        switch (target->ResolvedTextAlign()) {
            case IRtlTextElement::TextAnchor::UpperLeft:
                target->AddToClassList(UssTextUpperStart);
                break;
            case IRtlTextElement::TextAnchor::MiddleLeft:
                target->AddToClassList(UssTextMiddleStart);
                break;
            case IRtlTextElement::TextAnchor::LowerLeft:
                target->AddToClassList(UssTextLowerStart);
                break;
            default:
                break;
        }
    };
    if (Scheduler()) {
        Scheduler()(std::move(pass));
    } else {
        pass();
    }
}

std::string RightToLeft::FixLeftToRightText(const std::string& shaped) {
    return Utf16::ToUtf8(FixLeftToRight(Utf16::FromUtf8(shaped)));
}

}  // namespace ql
