// The rich-text filters and the rich-text parser on 64 KiB of hostile input
// (the longest text they take), against a plain linear pass over the same
// input: a copy that looks at every character.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "app/text/RichTextParser.h"
#include "app/text/RichTextUtils.h"
#include "app/text/TextLimits.h"
#include "app/text/Utf16.h"

namespace {

using namespace ql;

std::string Repeat(std::string_view piece) {
    std::string text;
    while (text.size() + piece.size() <= TextLimits::MaxInputLength) {
        text += piece;
    }
    return text;
}

// Nested removals: an eighth of the text is "<", the rest "size=1>" pieces,
// so every removed tag leaves a "<" that opens the next one.
std::string NestedOpeners() {
    std::string text(TextLimits::MaxInputLength / 8, '<');
    while (text.size() + 7 <= TextLimits::MaxInputLength) {
        text += "size=1>";
    }
    return text;
}

enum Input { kNested, kUnclosedLinks, kAllowedTags, kOpenersInAttributes };

std::string Make(int input) {
    switch (input) {
        case kNested:
            return NestedOpeners();
        case kUnclosedLinks:
            return Repeat("<link=a>");
        case kAllowedTags:
            return Repeat("<b>x</b>");
        default:
            return Repeat("<i<link=u>");
    }
}

void SetLabel(benchmark::State& state, const std::string& text) {
    static const char* names[] = {"nested", "unclosed links", "allowed tags", "openers in attributes"};
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void RemoveUnsafeTags(benchmark::State& state) {
    std::string text = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string out = RichTextUtils::RemoveUnsafeTags(text);
        benchmark::DoNotOptimize(out);
    }
    SetLabel(state, text);
}
BENCHMARK(RemoveUnsafeTags)->DenseRange(kNested, kOpenersInAttributes)->Unit(benchmark::kMillisecond);

void RemoveAllTags(benchmark::State& state) {
    std::string text = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string out = RichTextUtils::RemoveAllTags(text);
        benchmark::DoNotOptimize(out);
    }
    SetLabel(state, text);
}
BENCHMARK(RemoveAllTags)->DenseRange(kNested, kOpenersInAttributes)->Unit(benchmark::kMillisecond);

void UnpackLinks(benchmark::State& state) {
    std::string text = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string out = RichTextUtils::UnpackLinks(text);
        benchmark::DoNotOptimize(out);
    }
    SetLabel(state, text);
}
BENCHMARK(UnpackLinks)->DenseRange(kNested, kOpenersInAttributes)->Unit(benchmark::kMillisecond);

// Baseline of the filters: copy the text, dropping nothing, looking at each
// byte once.
void LinearCopy(benchmark::State& state) {
    std::string text = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string out;
        out.reserve(text.size());
        std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != '\0'; });
        benchmark::DoNotOptimize(out);
    }
    SetLabel(state, text);
}
BENCHMARK(LinearCopy)->DenseRange(kNested, kOpenersInAttributes)->Unit(benchmark::kMillisecond);

// The parser the way right-to-left shaping uses it: parse, rewrite every
// text run, write the tree back and free it. Unclosed tags nest up to the
// parser's depth limit; plain text is one node per character, and so is a
// text of "<" without any ">".
const char* const kParserInputs[] = {"unclosed tags", "plain text", "openers only"};

std::u16string ParserInput(int input) {
    const char* pieces[] = {"<b>", "plain text ", "<"};
    return Utf16::FromUtf8(Repeat(pieces[input]));
}

void ParseAndUnparse(benchmark::State& state) {
    std::u16string text = ParserInput(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto root = RichTextParser::Parse(text);
        std::u16string out = RichTextParser::Unparse(
            *root, [](const std::u16string& run) -> std::optional<std::u16string> { return run; });
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel(kParserInputs[state.range(0)]);
}
BENCHMARK(ParseAndUnparse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Baseline of the parser: copy the UTF-16 text, looking at each unit once.
void LinearCopyUtf16(benchmark::State& state) {
    std::u16string text = ParserInput(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::u16string out;
        out.reserve(text.size());
        std::copy_if(text.begin(), text.end(), std::back_inserter(out),
                     [](char16_t c) { return c != u'\0'; });
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel(kParserInputs[state.range(0)]);
}
BENCHMARK(LinearCopyUtf16)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
