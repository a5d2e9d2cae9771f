// Compiles the human-editable string-table sources into the pre-parsed
// tables of the localization layer: a C++ source holding the key index, one
// table per language and the style table, and the header with one
// LocalizedString handle per key.
//
// Usage:
//   ql_string_tables --keys keys.txt --styles styles.txt --arity arity.txt --default en.txt
//                    [--table pl.txt ...] [--literal literal.txt ...]
//                    --out-header Strings.h --out-source BuiltInTables.cpp
//
// arity.txt gives the number of values the callers of a key pass ("key N",
// in key order; a key left out takes none). Every text of every table must
// use exactly those placeholders, and the handles in Strings.h carry the
// number so that a call with another count does not compile. An English
// text may not merely repeat its key's words unless a --literal list names
// the key.
//
// Any error in a source names the file and line and fails the build.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Holds a finished message. Error derives from std::runtime_error so that the one catch in main
// prints it together with library exceptions and returns 1.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Ends the run at the first broken line by throwing. The noreturn mark lets callers use what they
// have just checked, such as an iterator or a position, without a return after the call.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
    throw Error(file + ":" + std::to_string(line) + ": " + message);
}

// Texts that disagree with their callers or only repeat their key are all
// reported in one run, since they tend to come in numbers.
std::vector<std::string>& Problems() {
    // The list is built on the first call and shared by Report, which appends, and main, which
    // prints it. It reaches the output only if no Fail throws before main gets that far.
    static std::vector<std::string> problems;
    return problems;
}

// Unlike Fail this returns, so the caller goes on to the next text. A queued problem still stops
// the build, because main looks at the list before it writes either output.
void Report(const std::string& file, int line, const std::string& message) {
    Problems().push_back(file + ":" + std::to_string(line) + ": " + message);
}

// Strips blanks at both ends and turns an all-blank line into an empty string, which the readers
// then skip. The inner blanks stay as they are.
std::string Trim(const std::string& s) {
    size_t start = s.find_first_not_of(" \t\r");
    if (start == std::string::npos) {
        return "";
    }
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(start, end - start + 1);
}

// Entry i of the result is line i + 1 of the file, and the readers build their error positions
// from that. Blank and comment lines are therefore kept here and skipped by each reader.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Error(path + ": cannot open");
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so a CRLF file still carries its '\r' here. Dropping
        // it makes both kinds of line ending read the same.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Accepts only lower-case ASCII letters, digits and '_'. With '=', '[' and blanks refused, a table
// or style line can be cut at those characters without touching the key.
bool IsKeyName(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

// ---- keys ----

struct Keys {
    // Keys in file order. The position is the key's index in the arity vector, in the generated
    // handles and in the generated kKeys array, so reordering the file renumbers the handles.
    std::vector<std::string> names;
    // The reverse of names, from key to position. ReadKeys fills both in step, and the other
    // readers use it to refuse unknown keys.
    std::map<std::string, int> index;
};

Keys ReadKeys(const std::string& path) {
    Keys keys;
    auto lines = ReadLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (!IsKeyName(line)) {
            Fail(path, static_cast<int>(i + 1), "not a key name: '" + line + "'");
        }
        // The size before the push_back below is the position the key is about to take: the third
        // key gets 2. emplace leaves an existing entry alone and returns false, which is how a
        // repeated key is found.
        if (!keys.index.emplace(line, static_cast<int>(keys.names.size())).second) {
            Fail(path, static_cast<int>(i + 1), "key listed twice: " + line);
        }
        keys.names.push_back(line);
    }
    return keys;
}

// ---- arity and key lists ----

// The number of values each key's callers pass, by key index.
std::vector<int> ReadArity(const std::string& path, const Keys& keys) {
    // Every key starts at 0 values, so a key left out of the file needs no further handling.
    std::vector<int> arity(keys.names.size(), 0);
    std::vector<bool> given(keys.names.size(), false);
    // One below the first valid index, so that a key with index 0 passes the order test.
    int previous = -1;
    auto lines = ReadLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i + 1);
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string key, rest;
        int count = -1;
        // Exactly two fields must be there. The second read has to fail: for "key 2 x" it yields
        // "x", and for "key 2x" the number stops at 2 and the rest is again "x", so both lines are
        // refused.
        if (!(words >> key >> count) || (words >> rest)) {
            Fail(path, lineNo, "expected 'key count'");
        }
        auto it = keys.index.find(key);
        if (it == keys.index.end()) {
            Fail(path, lineNo, "unknown key: " + key);
        }
        // Tested before the order, because a key repeated on the next line has the same index as
        // previous and would pass the '<' test below.
        if (given[static_cast<size_t>(it->second)]) {
            Fail(path, lineNo, "key given twice: " + key);
        }
        // With the last key at index 5, a key at index 3 fails here, while gaps such as 5 to 9 are
        // fine.
        if (it->second < previous) {
            Fail(path, lineNo, key + ": keys must follow the order of the key list");
        }
        // Format takes one to five values or seven; a key without values is left out.
        if (count < 1 || count > 7 || count == 6) {
            Fail(path, lineNo, key + ": a count must be 1 to 5 or 7 (leave out keys that take no values)");
        }
        previous = it->second;
        given[static_cast<size_t>(it->second)] = true;
        arity[static_cast<size_t>(it->second)] = count;
    }
    return arity;
}

// A list of key names, one a line.
std::map<std::string, int> ReadKeyList(const std::string& path, const Keys& keys) {
    // The value is the line the key stands on, kept so that CheckLiteralTexts can point at the
    // entry when it reports it.
    std::map<std::string, int> listed;
    auto lines = ReadLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i + 1);
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (!keys.index.count(line)) {
            Fail(path, lineNo, "unknown key: " + line);
        }
        if (!listed.emplace(line, lineNo).second) {
            Fail(path, lineNo, "key listed twice: " + line);
        }
    }
    return listed;
}

// Lower-case words of a text or a key, everything but letters and digits
// taken as a separator: "Mute for..." and mute_for_ both give "mute for".
std::string Words(const std::string& s) {
    std::string out;
    // Remembers that separators were skipped. The blank is written only when another word
    // character follows and something is already in the output, so runs of separators shrink to
    // one blank and none is left at either end.
    bool gap = false;
    for (unsigned char c : s) {
        // Bytes from 0x80 up, the parts of non-ASCII UTF-8 characters, count as word characters
        // and are copied unchanged. The loop variable must be unsigned for this comparison to work
        // where char is signed.
        bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
        if (!word) {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) {
            out += ' ';
        }
        gap = false;
        // Only ASCII capitals are folded: 'M' is 77, and 77 - 65 + 97 gives 109, which is 'm'.
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

// ---- styles ----

struct Style {
    // ReadStyles stores 0 for size, 1 for italic, 2 for bold, 3 for color and 4 for link. Source
    // prints the number inside a cast, so it has to agree with the numbering of that enum.
    int type;  // StringStyles::StyleType
    // Depends on type: the size itself, a position in Styles::colors or in Styles::strings, and 0
    // for bold and italic, which need no value.
    int value;
};

// The styles that one pair of marks in a text, such as {s1} and {/s1}, switches on together.
struct StyleRange {
    // Set for a range written as "none". Source then emits {-1, 0} instead of a position in the
    // style list.
    bool empty;
    std::vector<Style> styles;
};

struct Styles {
    // Keys with their ranges in the order of the style file, which is also the order of the
    // generated rows.
    std::vector<std::pair<std::string, std::vector<StyleRange>>> entries;
    // Number of ranges per key. ReadTable hands it to ParseText as the highest style number a text
    // may use, and a key missing here allows none.
    std::map<std::string, int> rangeCount;
    // Red, green, blue and alpha, each from 0 to 1. Every color style adds its own row, even when
    // the same color was given before.
    std::vector<std::array<double, 4>> colors;
    // Link targets, one for each link style, in the order read.
    std::vector<std::string> strings;
};

// Keeps empty parts, so n separators give n + 1 parts: "a,,b" gives "a", "" and "b", and an empty
// string gives one empty part. ReadStyles relies on this to refuse a stray comma or a missing
// style as an unknown style.
std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : s) {
        if (c == separator) {
            parts.push_back(Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(Trim(current));
    return parts;
}

// Splits the right-hand side first at '|' into ranges and then at ',' into styles. "title = bold,
// size 20 | none" gives two ranges, the first holding {2, 0} and {0, 20}, the second marked empty.
// The position of a range decides its number in the texts, counted from 1.
Styles ReadStyles(const std::string& path, const Keys& keys) {
    Styles styles;
    auto lines = ReadLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i + 1);
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            Fail(path, lineNo, "expected 'key = styles'");
        }
        std::string key = Trim(line.substr(0, eq));
        if (!keys.index.count(key)) {
            Fail(path, lineNo, "unknown key: " + key);
        }
        if (styles.rangeCount.count(key)) {
            Fail(path, lineNo, "key styled twice: " + key);
        }
        std::vector<StyleRange> ranges;
        for (const std::string& rangeText : Split(line.substr(eq + 1), '|')) {
            StyleRange range{false, {}};
            // An empty range still takes its place in the list, so the ranges after it keep their
            // numbers: in "none | bold" the bold range is {s2}.
            if (rangeText == "none") {
                range.empty = true;
                ranges.push_back(range);
                continue;
            }
            for (const std::string& styleText : Split(rangeText, ',')) {
                std::istringstream words(styleText);
                std::string word;
                words >> word;
                if (word == "bold") {
                    range.styles.push_back({2, 0});
                } else if (word == "italic") {
                    range.styles.push_back({1, 0});
                } else if (word == "size") {
                    int size = 0;
                    if (!(words >> size) || size <= 0) {
                        Fail(path, lineNo, "size needs a positive number");
                    }
                    range.styles.push_back({0, size});
                } else if (word == "color") {
                    std::string hex;
                    words >> hex;
                    // The length is tested before hex[0] is read, since a "color" without a value
                    // leaves the string empty.
                    if (hex.size() != 7 && hex.size() != 9) {
                        Fail(path, lineNo, "color needs #RRGGBB or #RRGGBBAA");
                    }
                    if (hex[0] != '#' ||
                        hex.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
                        Fail(path, lineNo, "color needs #RRGGBB or #RRGGBBAA");
                    }
                    // Alpha starts at 1, so a color of six digits is opaque.
                    std::array<double, 4> rgba{0, 0, 0, 1};
                    // Takes two digits a round: a length of 7 gives three rounds and 9 gives four.
                    // "#FF8000" becomes 1, about 0.502 and 0. The digits were checked above, so
                    // stoi has a valid hex pair each time.
                    for (size_t c = 0; c * 2 + 1 < hex.size(); ++c) {
                        rgba[c] = std::stoi(hex.substr(1 + c * 2, 2), nullptr, 16) / 255.0;
                    }
                    // The size is read before the push_back, which makes it the position of the
                    // color added on the next line. The link branch does the same with strings.
                    range.styles.push_back({3, static_cast<int>(styles.colors.size())});
                    styles.colors.push_back(rgba);
                } else if (word == "link") {
                    std::string target;
                    words >> target;
                    // Reading with >> stops at a blank, so a target cannot hold one; whatever
                    // follows it is refused by the check for leftover text below.
                    if (target.empty() || target.find_first_of("\"<>") != std::string::npos) {
                        Fail(path, lineNo, "link needs a target without quotes or angle brackets");
                    }
                    range.styles.push_back({4, static_cast<int>(styles.strings.size())});
                    styles.strings.push_back(target);
                } else {
                    Fail(path, lineNo, "unknown style: '" + styleText + "'");
                }
                // Each branch has consumed what its style needs, so another word is an error, as
                // in "bold 3".
                std::string rest;
                if (words >> rest) {
                    Fail(path, lineNo, "unexpected text after style: '" + rest + "'");
                }
            }
            ranges.push_back(range);
        }
        // The count must be taken before the next line moves the ranges away. An entry here also
        // marks the key as styled, which the duplicate test above looks for.
        styles.rangeCount[key] = static_cast<int>(ranges.size());
        styles.entries.emplace_back(key, std::move(ranges));
    }
    return styles;
}

// ---- tables ----

enum PartType { Constant = 0, BeginStyle = 1, EndStyle = 2, Param = 3 };

// One step of a text. A text is a run of these, to be gone through in order.
struct Part {
    // A PartType. WriteTable prints it as a number inside a cast to StringTable::PartType, so the
    // two enums have to number their members alike.
    int type;
    // For Constant a position in Table::constants, counted from 0; for the style marks and Param a
    // number counted from 1, so {0} is stored as 1.
    int index;
};

// One language as flat arrays that point into each other: an entry names a run of strings, a
// string names a run of parts, and a Constant part names a constant. Positions are fixed as rows
// are appended, so nothing may be reordered or removed afterwards.
struct Table {
    // Path of the source, used in error messages only.
    std::string file;
    std::string name;
    // Source writes this after engine::SystemLanguage:: as it stands, so it has to be the name of
    // a member there; it is checked here only for being present.
    std::string systemLanguage;
    bool rtl = false;
    // Literal pieces of text, each stored once and shared by all texts of the table.
    std::vector<std::string> constants;
    // Finds a constant's position by its content, so that ParseText can reuse it.
    std::map<std::string, int> constantIndex;
    // The parts of all texts, one text after the other.
    std::vector<Part> parts;
    std::vector<std::pair<int, int>> strings;  // (first part, count)
    // Here index is the position of the key's first string, not the key's own index. With plurals
    // at 0 the key has that one string; otherwise it has that many in a row, in form order.
    struct Entry {
        std::string id;
        int index;
        int plurals;
    };
    // In the order in which the keys first appear in the table file, which may differ from the key
    // list.
    std::vector<Entry> entries;
    // The texts with escapes resolved but marks still in place, kept for CheckLiteralTexts and not
    // written out.
    std::map<std::string, std::vector<std::pair<int, std::string>>> texts;  // key -> (line, text) per form

    std::map<std::string, int> plurals;  // key -> plural form count (0 for one text)

    // Gives -1 for a key the table lacks, 0 for a key with one text, and otherwise the number of
    // forms. Header asks for more than 0 and ReadTable for exactly 0, so the first two must stay
    // distinct.
    int Plural(const std::string& key) const {
        auto it = plurals.find(key);
        return it == plurals.end() ? -1 : it->second;
    }
};

std::string Unescape(const std::string& text, const std::string& file, int line) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) {
            Fail(file, line, "lone backslash at the end of the text");
        }
        // Steps onto the escaped character, so the loop does not see it again; in "\\n" the pair
        // of backslashes is used up and the 'n' stays a plain letter.
        char next = text[++i];
        if (next == 'n') {
            out += '\n';
        } else if (next == '\\') {
            out += '\\';
        } else if (next == 's') {
            out += ' ';
        } else {
            Fail(file, line, std::string("unknown escape \\") + next);
        }
    }
    return out;
}

// Turns one text into parts: "{0}".."{6}" are arguments 1 to 7, "{s1}" and
// "{/s1}" begin and end the key's first style range, "{{" and "}}" are braces.
std::vector<Part> ParseText(Table& table, const std::string& text, int styleRanges, const std::string& key,
                            int line, std::set<int>& arguments) {
    std::vector<Part> parts;
    std::string constant;
    // Ranges begun and not yet ended, innermost last.
    std::vector<int> openStyles;
    // Turns the literal text gathered so far into one Constant part. It does nothing when there is
    // none, so "{0}{1}" gives just two Param parts, and "Hi {0}!" gives Constant, Param, Constant.
    auto flush = [&] {
        if (constant.empty()) {
            return;
        }
        // The current size is the position a new constant would get. If the text is already known,
        // emplace keeps the old position and nothing is added to constants.
        auto [it, added] = table.constantIndex.emplace(constant, static_cast<int>(table.constants.size()));
        if (added) {
            table.constants.push_back(constant);
        }
        parts.push_back({Constant, it->second});
        constant.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A '}' that ends a mark is skipped along with the mark, so one met here is either half of
        // "}}" or an error.
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                constant += '}';
                ++i;
                continue;
            }
            Fail(table.file, line, key + ": lone '}' (write '}}')");
        }
        if (c != '{') {
            constant += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            constant += '{';
            ++i;
            continue;
        }
        size_t close = text.find('}', i);
        if (close == std::string::npos) {
            Fail(table.file, line, key + ": unclosed '{'");
        }
        std::string mark = text.substr(i + 1, close - i - 1);
        // The text before the mark has to become a part before the mark does, or the two would
        // change places.
        flush();
        if (mark.size() == 1 && mark[0] >= '0' && mark[0] <= '6') {
            // The part counts arguments from 1, while the set keeps the digit as written, because
            // CheckArguments compares it with an arity and prints it back as a mark.
            parts.push_back({Param, mark[0] - '0' + 1});
            arguments.insert(mark[0] - '0');
        } else if ((mark.size() >= 2 && mark[0] == 's') ||
                   (mark.size() >= 3 && mark.compare(0, 2, "/s") == 0)) {
            bool end = mark[0] == '/';
            std::string number = mark.substr(end ? 2 : 1);
            if (number.find_first_not_of("0123456789") != std::string::npos || number.empty()) {
                Fail(table.file, line, key + ": bad style mark {" + mark + "}");
            }
            int range = std::stoi(number);
            // Ranges count from 1, so a key without an entry in the style table, where styleRanges
            // is 0, refuses every style mark.
            if (range < 1 || range > styleRanges) {
                Fail(table.file, line,
                     key + ": style range " + number + " not declared in the style table (it has " +
                         std::to_string(styleRanges) + ")");
            }
            if (!end) {
                openStyles.push_back(range);
                parts.push_back({BeginStyle, range});
            } else {
                // Styles have to nest. "{s1}{s2}x{/s1}" fails, since 2 is the innermost open
                // range; {/s2} has to come first.
                if (openStyles.empty() || openStyles.back() != range) {
                    Fail(table.file, line, key + ": {/s" + number + "} does not close the innermost style");
                }
                openStyles.pop_back();
                parts.push_back({EndStyle, range});
            }
        } else {
            Fail(table.file, line, key + ": unknown mark {" + mark + "} (arguments are {0} to {6})");
        }
        // Continues at the closing brace, which the loop's own ++i then passes.
        i = close;
    }
    // Writes out the text after the last mark, which no later mark would flush.
    flush();
    if (!openStyles.empty()) {
        Fail(table.file, line,
             key + ": style range " + std::to_string(openStyles.back()) + " is never closed");
    }
    return parts;
}

// Placeholders of one text against the number of values its callers pass:
// none beyond it, and every one of them shown, except that a plural form may
// leave out its count ({0}).
void CheckArguments(const std::string& path, int line, const std::string& key, const std::set<int>& used,
                    int arity, bool plural) {
    // Placeholders count from 0, so two values allow {0} and {1}, and {2} is reported.
    for (int argument : used) {
        if (argument >= arity) {
            Report(path, line,
                 key + ": {" + std::to_string(argument) + "} but its callers pass " + std::to_string(arity) +
                     (arity == 1 ? " value" : " values") + " (arity.txt)");
        }
    }
    // With two values, the plural form "{1} left" passes, but a form that shows only {0} is
    // reported for lacking {1}. A plain text must show both.
    for (int argument = plural ? 1 : 0; argument < arity; ++argument) {
        if (!used.count(argument)) {
            Report(path, line,
                 key + ": no {" + std::to_string(argument) + "} but its callers pass " + std::to_string(arity) +
                     (arity == 1 ? " value" : " values") + " (arity.txt)");
        }
    }
}

// english is null while reading the default table itself; other tables may
// not give plural forms to a key that English formats as one text.
Table ReadTable(const std::string& path, const Keys& keys, const Styles& styles, const std::vector<int>& arity,
                const Table* english) {
    Table table;
    table.file = path;
    // Gathers what the file says about one key. The forms of a key may stand apart or out of
    // order, so parsing waits until the whole file has been read.
    struct Pending {
        // Where the key first appears, used for errors that concern the key as a whole.
        int line;
        // Sorted by form, which puts -1 first and the plural forms in rising order; the checks
        // below and the layout of the strings depend on that.
        std::map<int, std::string> forms;  // -1 for a plain text
        // Line of each form, under the same number as in forms.
        std::map<int, int> lines;
    };
    std::map<std::string, Pending> texts;
    // Keys as first met. The map above sorts by name, so this is what keeps the entries in file
    // order.
    std::vector<std::string> order;
    auto lines = ReadLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i + 1);
        std::string raw = lines[i];
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '@') {
            std::istringstream words(line.substr(1));
            std::string directive, value;
            words >> directive >> value;
            if (directive == "name") {
                table.name = value;
            } else if (directive == "system-language") {
                table.systemLanguage = value;
            } else if (directive == "rtl") {
                if (value != "true" && value != "false") {
                    Fail(path, lineNo, "@rtl takes true or false");
                }
                table.rtl = value == "true";
            } else {
                Fail(path, lineNo, "unknown directive @" + directive);
            }
            continue;
        }
        // Cuts at the first '=', so the text itself may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            Fail(path, lineNo, "expected 'key = text' or 'key[form] = text'");
        }
        std::string head = Trim(line.substr(0, eq));
        // Trimming comes before unescaping; the other way round it would strip the blanks written
        // as \s.
        std::string text = Unescape(Trim(line.substr(eq + 1)), path, lineNo);
        int form = -1;
        size_t bracket = head.find('[');
        if (bracket != std::string::npos) {
            if (head.back() != ']') {
                Fail(path, lineNo, "expected key[form]");
            }
            // Takes what stands between the brackets: "days[1]" has length 7 and the bracket at 4,
            // so 7 - 4 - 2 = 1 character is taken from position 5.
            std::string number = head.substr(bracket + 1, head.size() - bracket - 2);
            if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
                Fail(path, lineNo, "plural form must be a number");
            }
            form = std::stoi(number);
            // The name is cut right at the bracket and not trimmed again, so "days [1]" leaves a
            // trailing blank and is refused as an unknown key.
            head = head.substr(0, bracket);
        }
        if (!keys.index.count(head)) {
            Fail(path, lineNo, "unknown key: " + head);
        }
        // For a key already seen emplace changes nothing and returns the existing record, so
        // further forms join it and its line stays the first one.
        auto [it, added] = texts.emplace(head, Pending{lineNo, {}, {}});
        if (added) {
            order.push_back(head);
        }
        Pending& pending = it->second;
        if (pending.forms.count(form)) {
            Fail(path, lineNo, head + ": text given twice");
        }
        // The first stored form is -1 exactly when the key has a plain text, so comparing it with
        // the new form is enough to catch a mix in either order.
        if (!pending.forms.empty() && ((form == -1) != (pending.forms.begin()->first == -1))) {
            Fail(path, lineNo, head + ": mixes a plain text with plural forms");
        }
        pending.forms[form] = text;
        pending.lines[form] = lineNo;
    }
    // Checked only after the loop, as the directives may stand anywhere in the file. A directive
    // without a value leaves the field empty and ends up here too.
    if (table.name.empty() || table.name.find('-') == std::string::npos) {
        Fail(path, 1, "@name must be given and hold a '-' before the language code (strings-en)");
    }
    if (table.systemLanguage.empty()) {
        Fail(path, 1, "@system-language must be given");
    }
    for (const std::string& key : order) {
        const Pending& pending = texts[key];
        auto rangeIt = styles.rangeCount.find(key);
        int styleRanges = rangeIt == styles.rangeCount.end() ? 0 : rangeIt->second;
        // The strings of this key are appended below, so the present size is the position of its
        // first one.
        int first = static_cast<int>(table.strings.size());
        int plurals = 0;
        if (pending.forms.begin()->first != -1) {
            int expected = 0;
            for (const auto& [form, text] : pending.forms) {
                // The map is sorted, so counting along finds a gap or a wrong start: forms 0 and 2
                // fail at 2, where 1 is expected.
                if (form != expected++) {
                    Fail(path, pending.line, key + ": plural forms must be numbered 0, 1, 2... without gaps");
                }
            }
            plurals = static_cast<int>(pending.forms.size());
        }
        const int keyArity = arity[static_cast<size_t>(keys.index.at(key))];
        if (plurals > 0) {
            // Only a plain English text, 0, stops the build here. The generated handle takes its
            // kind from English alone, so a handle for one text cannot serve plural forms.
            if (english != nullptr && english->Plural(key) == 0) {
                Fail(path, pending.line, key + ": plural forms, but English gives it one text");
            }
            if (keyArity < 1 || keyArity > 5) {
                Fail(path, pending.line,
                     key + ": plural forms take the count and up to four more values; arity.txt gives " +
                         std::to_string(keyArity));
            }
        }
        // Forms are parsed in rising order and stored side by side, which puts form n at first +
        // n.
        for (const auto& [form, text] : pending.forms) {
            std::set<int> arguments;
            auto parts = ParseText(table, text, styleRanges, key, pending.lines.at(form), arguments);
            CheckArguments(path, pending.lines.at(form), key, arguments, keyArity, plurals > 0);
            // Must run before the insert, since the size of parts is where this text begins. With
            // 10 parts stored and 3 new ones the row is {10, 3}, and the next text begins at 13.
            table.strings.emplace_back(static_cast<int>(table.parts.size()), static_cast<int>(parts.size()));
            table.parts.insert(table.parts.end(), parts.begin(), parts.end());
        }
        table.entries.push_back({key, first, plurals});
        table.plurals[key] = plurals;
        for (const auto& [form, text] : pending.forms) {
            table.texts[key].emplace_back(pending.lines.at(form), text);
        }
    }
    return table;
}

// An English text that only repeats its key's words is a placeholder, not a
// text; the lists name the keys whose meaning is exactly their words. A key
// listed although its text says more is reported too, so the lists stay true.
void CheckLiteralTexts(const Table& english, const Keys& keys, const std::vector<std::string>& literalPaths) {
    std::map<std::string, std::pair<std::string, int>> listed;  // key -> (file, line)
    for (const auto& path : literalPaths) {
        for (const auto& [key, line] : ReadKeyList(path, keys)) {
            // ReadKeyList refuses a repeat within one list; this catches a key named by two lists.
            // The failed emplace leaves the earlier entry in place, so its file can be named in
            // the message.
            if (!listed.emplace(key, std::make_pair(path, line)).second) {
                Fail(path, line, key + ": already listed in " + listed[key].first);
            }
        }
    }
    for (const auto& key : keys.names) {
        const std::string keyWords = Words(key);
        bool repeats = false;
        int line = 0;
        auto it = english.texts.find(key);
        if (it == english.texts.end()) {
            continue;
        }
        for (const auto& [textLine, text] : it->second) {
            // One matching form is enough to count as a repeat. Marks add their digits to the
            // words, so "Mute for {0}" gives "mute for 0" and does not match the key mute_for.
            if (Words(text) == keyWords) {
                repeats = true;
                line = textLine;
            }
        }
        auto entry = listed.find(key);
        if (repeats && entry == listed.end()) {
            Report(english.file, line,
                 key + ": the text only repeats the key's words; write the message, or list the key in "
                       "literal.txt when its words are the whole meaning");
        }
        // The position reported is that of the list entry, as the list is what has to change.
        if (!repeats && entry != listed.end()) {
            Report(entry->second.first, entry->second.second,
                 key + ": listed, but its English text is not the key's words; take it off the list");
        }
    }
}

// ---- output ----

std::string Literal(const std::string& s) {
    // Builds a quoted C++ literal in plain ASCII, so the generated source does not depend on the
    // encoding a compiler assumes.
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F || c == '?') {
            // Octal escapes end after three digits, so a digit that follows in the text is not
            // drawn in, as it would be with a hex escape. The UTF-8 bytes C3 A9 come out as
            // \303\251. Escaping '?' keeps two of them from starting a trigraph.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Names that cannot serve as a handle's name. Besides the keywords it holds KeyCount, the constant
// that Header declares in the same struct.
const std::set<std::string>& CppKeywords() {
    static const std::set<std::string> words = {
        "alignas",     "alignof",   "and",        "and_eq",    "asm",      "auto",         "bitand",
        "bitor",       "bool",      "break",      "case",      "catch",    "char",         "char8_t",
        "char16_t",    "char32_t",  "class",      "compl",     "concept",  "const",        "consteval",
        "constexpr",   "constinit", "const_cast", "continue",  "co_await", "co_return",    "co_yield",
        "decltype",    "default",   "delete",     "do",        "double",   "dynamic_cast", "else",
        "enum",        "explicit",  "export",     "extern",    "false",    "float",        "for",
        "friend",      "goto",      "if",         "inline",    "int",      "long",         "mutable",
        "namespace",   "new",       "noexcept",   "not",       "not_eq",   "nullptr",      "operator",
        "or",          "or_eq",     "private",    "protected", "public",   "register",     "reinterpret_cast",
        "requires",    "return",    "short",      "signed",    "sizeof",   "static",       "static_assert",
        "static_cast", "struct",    "switch",     "template",  "this",     "thread_local", "throw",
        "true",        "try",       "typedef",    "typeid",    "typename", "union",        "unsigned",
        "using",       "virtual",   "void",       "volatile",  "wchar_t",  "while",        "xor",
        "xor_eq",      "KeyCount"};
    return words;
}

// Gives the C++ name of a key's handle. Only the name in the header changes: Source still writes
// the key itself into kKeys, so lookups by key are unaffected.
std::string Identifier(const std::string& key, const Keys& keys) {
    if (!CppKeywords().count(key)) {
        return key;
    }
    std::string id = "_" + key;
    // If both "default" and "_default" were keys, the struct would declare the same member twice,
    // so the run stops instead.
    if (keys.index.count(id)) {
        throw Error("keyword key '" + key + "' cannot be renamed: '" + id + "' is a key too");
    }
    return id;
}

void WriteIfChanged(const std::string& path, const std::string& content) {
    {
        // Leaving an identical file alone keeps its time stamp, so a build that goes by time
        // stamps does not recompile everything that includes the header. A file that cannot be
        // opened counts as changed.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream existing;
            existing << in.rdbuf();
            if (existing.str() == content) {
                return;
            }
        }
    }
    // The content goes to a second file beside the target and is then renamed over it, so a failed
    // write leaves the earlier output as it was.
    std::string temp = path + ".tmp";
    {
        // The inner block closes the stream, and so flushes it, before the rename below.
        std::ofstream out(temp, std::ios::binary);
        out << content;
        if (!out) {
            throw Error(temp + ": cannot write");
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        throw Error(path + ": cannot replace");
    }
}

// Writes the struct of handles. A key at position 3 with two values and one English text becomes
// "static constexpr LocalizedText<2> name{3};", and with plural forms in English it becomes
// LocalizedPlural<2>.
std::string Header(const Keys& keys, const std::vector<int>& arity, const Table& english) {
    std::ostringstream out;
    out << "#pragma once\n\n"
        << "// Generated by ql_string_tables from app/localization/tables/keys.txt; edit that file "
           "instead.\n\n"
        << "#include \"app/localization/LocalizedKey.h\"\n\n"
        << "namespace ql {\n\n"
        << "// One handle per localization key, whose index is the key's position in the\n"
        << "// key index. A key that is a C++ keyword is reached with a leading underscore\n"
        << "// (Strings::_default for the key \"default\"); the key name itself stays.\n"
        << "// Each handle's type carries the number of values its text takes.\n"
        << "struct Strings {\n"
        << "    Strings() = delete;\n\n"
        << "    static constexpr int KeyCount = " << keys.names.size() << ";\n\n";
    for (size_t i = 0; i < keys.names.size(); ++i) {
        const bool plural = english.Plural(keys.names[i]) > 0;
        out << "    static constexpr " << (plural ? "LocalizedPlural<" : "LocalizedText<") << arity[i] << "> "
            << Identifier(keys.names[i], keys) << "{" << i << "};\n";
    }
    out << "};\n\n}  // namespace ql\n";
    return out.str();
}

// Writes the four arrays of one table under a common prefix. Each ends with a filler row, because
// C++ has no arrays of length zero and a table may lack, say, constants. The generated Rows, Texts
// and Entries drop that last row, so the filler and those helpers must change together.
void WriteTable(std::ostringstream& out, const Table& table, const std::string& prefix) {
    out << "const char* const " << prefix << "Constants[] = {\n";
    for (const auto& c : table.constants) {
        out << "    " << Literal(c) << ",\n";
    }
    out << "    nullptr};\n";
    out << "const StringTable::Part " << prefix << "Parts[] = {\n";
    for (const auto& p : table.parts) {
        out << "    {PT(" << p.type << "), " << p.index << "},\n";
    }
    out << "    {PT(0), 0}};\n";
    out << "const StringTable::Range " << prefix << "Strings[] = {\n";
    for (const auto& [index, count] : table.strings) {
        out << "    {" << index << ", " << count << "},\n";
    }
    out << "    {0, 0}};\n";
    out << "const EntryRecord " << prefix << "Entries[] = {\n";
    for (const auto& e : table.entries) {
        out << "    {" << Literal(e.id) << ", " << e.index << ", " << e.plurals << "},\n";
    }
    out << "    {nullptr, 0, 0}};\n\n";
}

// Builds the whole C++ source: the records, the key list, the arrays of each table, the style
// arrays, the helpers that turn arrays into vectors, and CreateDatabase, which uses all of them.
// The helpers and arrays must come before that function in the output.
std::string Source(const Keys& keys, const Styles& styles, const std::vector<Table>& tables) {
    std::ostringstream out;
    out << "// Generated by ql_string_tables from app/localization/tables; edit those files instead.\n\n"
        << "#include \"app/localization/BuiltInLocalization.h\"\n\n"
        << "#include <iterator>\n\n"
        << "namespace ql {\n\nnamespace {\n\n"
        << "constexpr StringTable::PartType PT(int type) { return static_cast<StringTable::PartType>(type); "
           "}\n"
        << "constexpr StringStyles::StyleType ST(int type) { return "
           "static_cast<StringStyles::StyleType>(type); "
           "}\n\n"
        << "struct EntryRecord {\n    const char* id;\n    int32_t index;\n    int32_t plurals;\n};\n\n";
    // This array has no filler row, and CreateDatabase copies it from begin to end. Passing it
    // through Texts would lose the last key.
    out << "const char* const kKeys[] = {\n";
    for (const auto& k : keys.names) {
        out << "    " << Literal(k) << ",\n";
    }
    out << "};\n\n";
    // The number in the prefix is the table's position, with the default table at 0; the loop that
    // writes the Create calls below has to use the same prefix.
    for (size_t t = 0; t < tables.size(); ++t) {
        WriteTable(out, tables[t], "kTable" + std::to_string(t));
    }
    out << "struct StyleEntryRecord {\n    const char* id;\n    int32_t rangeIndex;\n    int32_t "
           "rangeCount;\n};\n";
    out << "const StyleEntryRecord kStyleEntries[] = {\n";
    // Ranges and styles of all keys are flattened here while the entry rows are printed, and are
    // written as arrays of their own afterwards.
    std::vector<std::pair<int, int>> ranges;
    std::vector<Style> flat;
    for (const auto& [key, keyRanges] : styles.entries) {
        // ranges.size() is read before this key's ranges are added, so it is the position of the
        // first one. A key with two ranges followed by a key with one gives the rows 0, 2 and 2,
        // 1.
        out << "    {" << Literal(key) << ", " << ranges.size() << ", " << keyRanges.size() << "},\n";
        for (const auto& r : keyRanges) {
            if (r.empty) {
                // A start of -1 marks a "none" range; the others begin at 0 or above.
                ranges.emplace_back(-1, 0);
            } else {
                ranges.emplace_back(static_cast<int>(flat.size()), static_cast<int>(r.styles.size()));
                flat.insert(flat.end(), r.styles.begin(), r.styles.end());
            }
        }
    }
    out << "    {nullptr, 0, 0}};\n";
    out << "const StringStyles::Range kStyleRanges[] = {\n";
    for (const auto& [index, count] : ranges) {
        out << "    {" << index << ", " << count << "},\n";
    }
    out << "    {-1, 0}};\n";
    out << "const StringStyles::Style kStyles[] = {\n";
    for (const auto& s : flat) {
        out << "    {ST(" << s.type << "), " << s.value << "},\n";
    }
    out << "    {ST(0), 0}};\n";
    out << "const engine::Color kStyleColors[] = {\n";
    for (const auto& c : styles.colors) {
        char buffer[96];
        // Six decimals, and then a plain 'f' that makes the number a float literal: 128 / 255 is
        // written as 0.501961f.
        std::snprintf(buffer, sizeof buffer, "    {%.6ff, %.6ff, %.6ff, %.6ff},\n", c[0], c[1], c[2], c[3]);
        out << buffer;
    }
    out << "    {}};\n";
    out << "const char* const kStyleStrings[] = {\n";
    for (const auto& s : styles.strings) {
        out << "    " << Literal(s) << ",\n";
    }
    out << "    nullptr};\n\n";

    // N - 1 in these templates leaves out the filler row that closes each array.
    out << "template <typename T, size_t N>\nstd::vector<T> Rows(const T (&rows)[N]) {\n"
        << "    return std::vector<T>(rows, rows + N - 1);\n}\n\n"
        << "template <size_t N>\nstd::vector<std::string> Texts(const char* const (&rows)[N]) {\n"
        << "    return std::vector<std::string>(rows, rows + N - 1);\n}\n\n"
        << "template <size_t N>\nstd::vector<StringTable::Entry> Entries(const EntryRecord (&rows)[N]) {\n"
        << "    std::vector<StringTable::Entry> entries;\n    entries.reserve(N - 1);\n"
        << "    for (size_t i = 0; i + 1 < N; ++i) {\n"
        << "        entries.push_back({rows[i].id, rows[i].index, rows[i].plurals});\n    }\n"
        << "    return entries;\n}\n\n";
    out << "}  // namespace\n\n"
        << "std::shared_ptr<LocalizationDatabase> BuiltInLocalization::CreateDatabase() {\n"
        << "    auto index = StringIndex::Create(std::vector<std::string>(std::begin(kKeys), "
           "std::end(kKeys)));\n"
        << "    std::vector<StringStyles::Entry> styleEntries;\n"
        << "    for (size_t i = 0; i + 1 < std::size(kStyleEntries); ++i) {\n"
        << "        styleEntries.push_back({kStyleEntries[i].id, kStyleEntries[i].rangeIndex, "
           "kStyleEntries[i].rangeCount});\n    }\n"
        << "    auto styles = StringStyles::Create(std::move(styleEntries), Rows(kStyleRanges), "
           "Rows(kStyles),\n"
        << "                                       Rows(kStyleColors), Texts(kStyleStrings));\n";
    // Each table becomes a local variable table0, table1 and so on. Its language is written as a
    // bare enum member, so a name the enum lacks shows up when the generated source is compiled.
    for (size_t t = 0; t < tables.size(); ++t) {
        std::string p = "kTable" + std::to_string(t);
        out << "    auto table" << t << " = StringTable::Create(" << Literal(tables[t].name)
            << ", engine::SystemLanguage::" << tables[t].systemLanguage << ", Texts(" << p
            << "Constants), Rows(" << p << "Parts), Rows(" << p << "Strings), Entries(" << p << "Entries), "
            << (tables[t].rtl ? "true" : "false") << ");\n";
    }
    out << "    std::vector<std::shared_ptr<const StringTable>> others;\n";
    // Starts at 1, because table0 is handed to the database as an argument of its own.
    for (size_t t = 1; t < tables.size(); ++t) {
        out << "    others.push_back(table" << t << ");\n";
    }
    out << "    return std::make_shared<LocalizationDatabase>(std::move(index), table0, std::move(others), "
           "std::move(styles));\n}\n\n}  // namespace ql\n";
    return out.str();
}

}  // namespace

// Returns 0 on success, 1 for an error in a source or while writing, and 2 for a wrong command
// line.
int main(int argc, char** argv) {
    std::string keysPath, stylesPath, arityPath, defaultPath, headerPath, sourcePath;
    std::vector<std::string> tablePaths, literalPaths;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so this can be tested before the name is looked at.
        if (i + 1 >= argc) {
            std::cerr << "ql_string_tables: " << arg << " needs a value\n";
            return 2;
        }
        std::string value = argv[++i];
        if (arg == "--keys") {
            // For options with a single path a repeat replaces the earlier value, while --table
            // and --literal add to their lists.
            keysPath = value;
        } else if (arg == "--styles") {
            stylesPath = value;
        } else if (arg == "--arity") {
            arityPath = value;
        } else if (arg == "--literal") {
            literalPaths.push_back(value);
        } else if (arg == "--default") {
            defaultPath = value;
        } else if (arg == "--table") {
            tablePaths.push_back(value);
        } else if (arg == "--out-header") {
            headerPath = value;
        } else if (arg == "--out-source") {
            sourcePath = value;
        } else {
            std::cerr << "ql_string_tables: unknown option " << arg << "\n";
            return 2;
        }
    }
    if (keysPath.empty() || stylesPath.empty() || arityPath.empty() || defaultPath.empty() ||
        headerPath.empty() || sourcePath.empty()) {
        std::cerr << "ql_string_tables: --keys, --styles, --arity, --default, --out-header and --out-source "
                     "are required\n";
        return 2;
    }
    try {
        // The keys come first, since all other readers check names against them, and the styles
        // and arity must be known before a table can be parsed.
        Keys keys = ReadKeys(keysPath);
        Styles styles = ReadStyles(stylesPath, keys);
        std::vector<int> arity = ReadArity(arityPath, keys);
        std::vector<Table> tables;
        tables.push_back(ReadTable(defaultPath, keys, styles, arity, nullptr));
        std::set<std::string> covered;
        for (const auto& entry : tables[0].entries) {
            covered.insert(entry.id);
        }
        // The default table has to cover every key. The other tables are not held to this and may
        // leave keys out.
        for (const auto& key : keys.names) {
            if (!covered.count(key)) {
                throw Error(defaultPath + ": the default table has no text for key '" + key + "'");
            }
        }
        CheckLiteralTexts(tables[0], keys, literalPaths);
        for (const auto& path : tablePaths) {
            // The pointer to the default table is used only while ReadTable runs. That matters
            // because push_back may move the tables to new memory, after which an address taken
            // earlier would be stale.
            tables.push_back(ReadTable(path, keys, styles, arity, &tables[0]));
        }
        // The default table takes part too, so another table cannot reuse its name.
        std::set<std::string> names;
        for (const auto& table : tables) {
            if (!names.insert(table.name).second) {
                throw Error(table.file + ": table name '" + table.name + "' used twice");
            }
        }
        // Placed after all tables are read, so one run lists the problems of every language, and
        // before the writing, so that neither output changes when there are any.
        if (!Problems().empty()) {
            for (const auto& problem : Problems()) {
                std::cerr << "ql_string_tables: " << problem << "\n";
            }
            return 1;
        }
        // Header is evaluated in full before its file is touched, so a clash found by Identifier
        // leaves both outputs unchanged.
        WriteIfChanged(headerPath, Header(keys, arity, tables[0]));
        WriteIfChanged(sourcePath, Source(keys, styles, tables));
    } catch (const std::exception& e) {
        // Takes in the errors thrown above as well as those of the standard library, such as the
        // one std::stoi throws for a number too large for an int.
        std::cerr << "ql_string_tables: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
