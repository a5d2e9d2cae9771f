/*
 * Splits link text into scheme, host, path and query, and separately turns a query into keys and
 * values. Read lower-cases scheme and host, checks the port and drops it along with user
 * information and fragment, and gives nothing at the first malformed part. Path and Query come out
 * still escaped; ParseQuery cuts the query into pairs and then calls Decode on each half.
 */
#include "app/links/LinkUri.h"

#include "base/Hex.h"

namespace ql {

namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A host name of the generic syntax: unreserved characters and the
// sub-delimiters. Escapes are refused: no link the app handles needs them,
// and they would let two spellings name one host.
bool IsHostCharacter(char c) {
    if (IsAlpha(c) || IsDigit(c))
        return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

std::string_view Trim(std::string_view text) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<LinkUri> LinkUri::Read(std::string_view text) {
    text = Trim(text);
    // Runs after Trim, so a trailing newline is fine while one inside the text is refused. The
    // cast keeps bytes from 0x80 up from counting as negative and thus below 0x20.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(text.front()))
        return std::nullopt;
    LinkUri uri;
    for (const char c : text.substr(0, colon)) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
        uri.Scheme += Lower(c);
    }
    std::string_view rest = text.substr(colon + 1);
    if (rest.starts_with("//")) {
        uri.HasAuthority = true;
        rest.remove_prefix(2);
        // Any of these three ends the authority; with none, end is npos and the authority takes
        // all the rest.
        const auto end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        // What stands before the last "@" is user information, never the host.
        if (const auto at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        std::string_view host = authority;
        std::string_view port;
        // A bracketed address holds colons of its own, so it is taken out before the port is
        // looked for: "[::1]:80" gives host "[::1]" and port "80".
        if (authority.starts_with("[")) {
            const auto close = authority.find(']');
            if (close == std::string_view::npos)
                return std::nullopt;
            host = authority.substr(0, close + 1);
            const auto after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':')
                    return std::nullopt;
                port = after.substr(1);
            }
            for (const char c : host.substr(1, host.size() - 2))
                if (!IsDigit(c) && base::HexDigitValue(c) < 0 && c != ':' && c != '.')
                    return std::nullopt;
        } else {
            if (const auto portColon = authority.find(':'); portColon != std::string_view::npos) {
                host = authority.substr(0, portColon);
                port = authority.substr(portColon + 1);
            }
            for (const char c : host)
                if (!IsHostCharacter(c))
                    return std::nullopt;
        }
        for (const char c : port)
            if (!IsDigit(c))
                return std::nullopt;
        // Five digits are enough for 65535; an empty port also passes.
        if (port.size() > 5)
            return std::nullopt;
        for (const char c : host)
            uri.Host += Lower(c);
    }
    // The fragment goes first, so a "?" behind "#" starts no query: "/a#b?c" leaves path "/a" and
    // an empty query.
    const auto hash = rest.find('#');
    rest = rest.substr(0, hash);
    const auto question = rest.find('?');
    uri.Path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos)
        uri.Query = std::string(rest.substr(question + 1));
    return uri;
}

// Makes a single pass, so "%2B" becomes "+" and is not turned into a space as well. An escape that
// is cut short or not hexadecimal stays as written. "%41" gives 4 * 16 + 1 = 65, "A".
std::string LinkUri::Decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size() && base::HexDigitValue(text[i + 1]) >= 0 &&
                   base::HexDigitValue(text[i + 2]) >= 0) {
            decoded +=
                static_cast<char>(base::HexDigitValue(text[i + 1]) * 16 + base::HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

// Splits before decoding, so an escaped "%26" stays inside its value. A pair without "=" is
// skipped, and a repeated key joins its values: "a=1&a=2" gives a the value "1,2".
DeepLinkQuery LinkUri::ParseQuery(std::string_view query) {
    DeepLinkQuery parsed;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string key = Decode(pair.substr(0, equals));
        std::string value = Decode(pair.substr(equals + 1));
        // value is passed without a move because the duplicate case below still needs it.
        auto [it, inserted] = parsed.try_emplace(std::move(key), value);
        if (!inserted)
            it->second += "," + value;
    }
    return parsed;
}

}  // namespace ql
