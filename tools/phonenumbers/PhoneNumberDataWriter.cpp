// Writes the phone-number data that ships with the client, at build time:
//
//   --archive FILE      the zip archive "phonenumbers-lite.qlz" with
//                       PhoneNumberMetadata.xml, PhoneNumberAlternateFormats.xml
//                       and ShortNumberMetadata.xml, written from the metadata
//                       compiled into the phone-number library;
//   --locale-data FILE  the country names (JSON) of every region the library
//                       supports, in each language given by --languages
//                       (comma-separated), from ICU's region names.
//
// Both outputs are the same bytes on every build of the same packages: the
// archive's entries carry a fixed time stamp and the regions and languages
// are written in a fixed order.
//
// Any failure prints a message and exits with 1, which fails the build.

#include <zip.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "phonenumbers/phonemetadata.pb.h"
#include "phonenumbers/phonenumberutil.h"

// The library's compiled metadata: serialized PhoneMetadataCollection
// messages. The library exports these accessors but declares them in no
// installed header.
namespace i18n::phonenumbers {
// Each pair gives the length in bytes and the start of one serialized message. The declarations
// must match the library's definitions by hand: a wrong name fails at link time, but common C++
// ABIs leave the return type of such functions out of the symbol, so a wrong one would go
// unnoticed.
int metadata_size();
const void* metadata_get();
int alternate_format_size();
const void* alternate_format_get();
int short_metadata_size();
const void* short_metadata_get();
}  // namespace i18n::phonenumbers

namespace {

namespace pn = i18n::phonenumbers;

// 2026-01-01 00:00 UTC, the time stamp of every entry.
constexpr time_t kEntryTime = 1767225600;

// Works in one pass, so an ampersand it writes is not escaped again: a<b&c becomes a&lt;b&amp;c.
// Single quotes can stay as they are because Attribute puts values in double quotes. The bytes of
// multi-byte UTF-8 characters match no case and pass through unchanged.
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes one element; attributes and children are added in order and the
// element is closed by End (as an empty element when it got no child).
class XmlElement {
public:
    // Leaves the start tag unfinished, as in "<territory", so that attributes can follow. The name
    // is kept as a pointer for the end tag and must outlive the element; the callers here pass
    // string literals. Each level indents by two spaces.
    XmlElement(std::ostream& out, const char* name, int depth) : _out(out), _name(name), _depth(depth) {
        _out << std::string(static_cast<size_t>(depth) * 2, ' ') << '<' << name;
    }
    // Has to come before the first Body or Text call, which ends the start tag; a later attribute
    // would land in the element's content.
    void Attribute(const char* name, const std::string& value) { _out << ' ' << name << "=\"" << Escape(value) << '"'; }
    // The explicit std::string matters. A bare literal is a const char*, which C++ converts to
    // bool in preference to std::string, so the call would pick this same overload and recurse
    // without end.
    void Attribute(const char* name, bool value) { Attribute(name, std::string(value ? "true" : "false")); }
    void Attribute(const char* name, int value) { Attribute(name, std::to_string(value)); }
    // Opens the element's body before the first child.
    std::ostream& Body() {
        // Ends the start tag on the first call and just returns the stream on later ones, so every
        // child can go through here without knowing whether it is the first.
        if (!_open)
            _out << ">\n";
        _open = true;
        return _out;
    }
    // Writes a complete child on one line, one level deeper. It goes through Body, so it also ends
    // the parent's start tag.
    void Text(const char* name, const std::string& value) {
        Body() << std::string(static_cast<size_t>(_depth + 1) * 2, ' ') << '<' << name << '>' << Escape(value)
               << "</" << name << ">\n";
    }
    int ChildDepth() const { return _depth + 1; }
    // There is no destructor that does this, so each element needs exactly one End call, after its
    // children have ended and before its parent does. Without children the result is <name/>.
    void End() {
        if (_open)
            _out << std::string(static_cast<size_t>(_depth) * 2, ' ') << "</" << _name << ">\n";
        else
            _out << "/>\n";
    }

private:
    // Nested elements write to the same stream, so the XML comes out in the order of the calls.
    std::ostream& _out;
    const char* _name;
    int _depth;
    bool _open = false;
};

// The caller passes the has_ flag because a protobuf getter returns a default message for an unset
// field, which would look like an empty description. A field that is set but has no contents still
// gives an empty element.
void WriteDesc(XmlElement& parent, const char* name, bool present, const pn::PhoneNumberDesc& desc) {
    if (!present)
        return;
    parent.Body();
    XmlElement element(parent.Body(), name, parent.ChildDepth());
    if (desc.has_national_number_pattern())
        element.Text("nationalNumberPattern", desc.national_number_pattern());
    // One element per length: the lengths 9 and 10 give two possibleLength elements, in stored
    // order.
    for (int length : desc.possible_length())
        element.Text("possibleLength", std::to_string(length));
    for (int length : desc.possible_length_local_only())
        element.Text("possibleLengthLocalOnly", std::to_string(length));
    if (desc.has_example_number())
        element.Text("exampleNumber", desc.example_number());
    element.End();
}

void WriteFormat(XmlElement& parent, const char* name, const pn::NumberFormat& format) {
    XmlElement element(parent.Body(), name, parent.ChildDepth());
    // The attributes come first because the Text calls further down end the start tag.
    if (format.has_national_prefix_formatting_rule())
        element.Attribute("nationalPrefixFormattingRule", format.national_prefix_formatting_rule());
    if (format.has_domestic_carrier_code_formatting_rule())
        element.Attribute("carrierCodeFormattingRule", format.domestic_carrier_code_formatting_rule());
    if (format.has_national_prefix_optional_when_formatting())
        element.Attribute("nationalPrefixOptionalWhenFormatting", format.national_prefix_optional_when_formatting());
    element.Text("pattern", format.pattern());
    element.Text("format", format.format());
    // A format can have several of these patterns; each gets an element of its own and the stored
    // order is kept.
    for (const std::string& leading : format.leading_digits_pattern())
        element.Text("leadingDigits", leading);
    element.End();
}

// One territory with every field the library's metadata has, so nothing of
// the compiled data is left out.
void WriteTerritory(std::ostream& out, const pn::PhoneMetadata& m, int depth) {
    XmlElement territory(out, "territory", depth);
    territory.Attribute("id", m.id());
    // The has_ checks tell an unset field from one that holds its default value: a stored false is
    // written as "false", while an unset flag gives no attribute at all. All attributes must be
    // out before the first child below.
    if (m.has_country_code())
        territory.Attribute("countryCode", m.country_code());
    if (m.has_main_country_for_code())
        territory.Attribute("mainCountryForCode", m.main_country_for_code());
    if (m.has_leading_digits())
        territory.Attribute("leadingDigits", m.leading_digits());
    if (m.has_international_prefix())
        territory.Attribute("internationalPrefix", m.international_prefix());
    if (m.has_preferred_international_prefix())
        territory.Attribute("preferredInternationalPrefix", m.preferred_international_prefix());
    if (m.has_national_prefix())
        territory.Attribute("nationalPrefix", m.national_prefix());
    if (m.has_national_prefix_for_parsing())
        territory.Attribute("nationalPrefixForParsing", m.national_prefix_for_parsing());
    if (m.has_national_prefix_transform_rule())
        territory.Attribute("nationalPrefixTransformRule", m.national_prefix_transform_rule());
    if (m.has_preferred_extn_prefix())
        territory.Attribute("preferredExtnPrefix", m.preferred_extn_prefix());
    if (m.has_same_mobile_and_fixed_line_pattern())
        territory.Attribute("sameMobileAndFixedLinePattern", m.same_mobile_and_fixed_line_pattern());
    if (m.has_leading_zero_possible())
        territory.Attribute("leadingZeroPossible", m.leading_zero_possible());
    if (m.has_mobile_number_portable_region())
        territory.Attribute("mobileNumberPortableRegion", m.mobile_number_portable_region());
    if (m.number_format_size() > 0) {
        XmlElement formats(territory.Body(), "availableFormats", territory.ChildDepth());
        // Both lists go into the same parent and are told apart by element name. Their order is
        // kept because the phone-number library takes the first format that matches a number.
        for (const pn::NumberFormat& format : m.number_format())
            WriteFormat(formats, "numberFormat", format);
        for (const pn::NumberFormat& format : m.intl_number_format())
            WriteFormat(formats, "intlFormat", format);
        formats.End();
    }
    // From here on each description becomes a child named after its field, in a fixed order, and a
    // field that is not set leaves no trace.
    WriteDesc(territory, "generalDesc", m.has_general_desc(), m.general_desc());
    WriteDesc(territory, "fixedLine", m.has_fixed_line(), m.fixed_line());
    WriteDesc(territory, "mobile", m.has_mobile(), m.mobile());
    WriteDesc(territory, "pager", m.has_pager(), m.pager());
    WriteDesc(territory, "tollFree", m.has_toll_free(), m.toll_free());
    WriteDesc(territory, "premiumRate", m.has_premium_rate(), m.premium_rate());
    WriteDesc(territory, "sharedCost", m.has_shared_cost(), m.shared_cost());
    WriteDesc(territory, "personalNumber", m.has_personal_number(), m.personal_number());
    WriteDesc(territory, "voip", m.has_voip(), m.voip());
    WriteDesc(territory, "uan", m.has_uan(), m.uan());
    WriteDesc(territory, "voicemail", m.has_voicemail(), m.voicemail());
    WriteDesc(territory, "noInternationalDialling", m.has_no_international_dialling(),
              m.no_international_dialling());
    WriteDesc(territory, "emergency", m.has_emergency(), m.emergency());
    WriteDesc(territory, "shortCode", m.has_short_code(), m.short_code());
    WriteDesc(territory, "standardRate", m.has_standard_rate(), m.standard_rate());
    WriteDesc(territory, "carrierSpecific", m.has_carrier_specific(), m.carrier_specific());
    WriteDesc(territory, "smsServices", m.has_sms_services(), m.sms_services());
    territory.End();
}

std::string MetadataXml(const void* data, int size, const char* what) {
    pn::PhoneMetadataCollection collection;
    // Protobuf reports malformed bytes by returning false and does not throw, so the result is
    // turned into an exception that stops the build.
    if (!collection.ParseFromArray(data, size))
        throw std::runtime_error(std::string("the library's compiled ") + what + " does not parse");
    // Zero bytes are a valid protobuf message with no fields, so empty data passes the parse above
    // and has to be caught here.
    if (collection.metadata_size() == 0)
        throw std::runtime_error(std::string("the library's compiled ") + what + " is empty");
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<phoneNumberMetadata>\n  <territories>\n";
    // Depth 2 makes four spaces, which puts each territory under the <territories> line written by
    // hand above.
    for (const pn::PhoneMetadata& territory : collection.metadata())
        WriteTerritory(out, territory, 2);
    out << "  </territories>\n</phoneNumberMetadata>\n";
    return out.str();
}

void WriteArchive(const std::string& path) {
    struct Entry {
        const char* name;
        std::string contents;
    };
    // All the XML is built before the archive is opened, so metadata that does not parse leaves no
    // partial file. The vector must also live until zip_close, because libzip reads the contents
    // from it only then.
    const std::vector<Entry> entries = {
        {"PhoneNumberMetadata.xml", MetadataXml(pn::metadata_get(), pn::metadata_size(), "metadata")},
        {"PhoneNumberAlternateFormats.xml",
         MetadataXml(pn::alternate_format_get(), pn::alternate_format_size(), "alternate formats")},
        {"ShortNumberMetadata.xml",
         MetadataXml(pn::short_metadata_get(), pn::short_metadata_size(), "short-number metadata")},
    };
    // Written under a temporary name and renamed at the end, so a failed run does not leave a
    // half-written archive at the final path. Keeping it in the same folder lets the rename stay
    // on one file system.
    const std::string partial = path + ".part";
    int error = 0;
    // ZIP_CREATE allows a new file, and ZIP_TRUNCATE ignores the entries of a .part file left by
    // an interrupted run.
    zip_t* archive = zip_open(partial.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + partial);
    for (const Entry& entry : entries) {
        // The last argument 0 tells libzip not to free the buffer, which belongs to the entry's
        // string. The bytes are not copied either.
        zip_source_t* source = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
        // A source that could not be created is folded into the same -1 that zip_file_add returns
        // on failure, so one check covers both.
        const zip_int64_t index = source ? zip_file_add(archive, entry.name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it
            // still has to be freed here. zip_discard then drops the archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error(std::string("cannot add ") + entry.name + " to " + partial);
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // The fixed time replaces the time of the build, which would otherwise change the bytes on
        // every run. The source now belongs to the archive, so on failure zip_discard alone
        // releases both.
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_mtime(archive, at, kEntryTime, 0) != 0) {
            zip_discard(archive);
            throw std::runtime_error(std::string("cannot set up ") + entry.name + " in " + partial);
        }
    }
    // The entries are read, compressed and written at this point, so errors such as a full disk
    // show up here and not in the loop.
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open. The message is copied first because
        // zip_discard frees the memory it lives in.
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + partial + ": " + reason);
    }
    // On POSIX systems this replaces an existing archive in one step.
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot move " + partial + " to " + path);
}

// Empty items are skipped, so "en,,pl" gives en and pl. The order is kept, spaces are not trimmed
// and repeated languages stay repeated.
std::vector<std::string> SplitLanguages(const std::string& list) {
    std::vector<std::string> languages;
    std::stringstream in(list);
    for (std::string language; std::getline(in, language, ',');)
        if (!language.empty())
            languages.push_back(language);
    // Also reached when --languages was not given, since main then passes an empty string.
    if (languages.empty())
        throw std::runtime_error("--languages names no language");
    return languages;
}

// The entries of the country-name asset: one per region, with the region's
// name in each language where ICU has one (ICU answers the bare code when it
// has none, which is left out).
void WriteLocaleData(const std::string& path, const std::vector<std::string>& languages) {
    // The set sorts the region codes, which gives the output its fixed order. The languages follow
    // the order of the command line.
    std::set<std::string> regions;
    pn::PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    // ordered_json keeps members in the order they are added, so CountryCode comes first in each
    // entry; the plain json type would sort them by name.
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const std::string& region : regions) {
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        // The language part is empty because only the region of this locale is asked for. The
        // language of the answer comes from the other locale passed to getDisplayCountry.
        const icu::Locale place("", region.c_str());
        for (const std::string& language : languages) {
            icu::UnicodeString name;
            place.getDisplayCountry(icu::Locale(language.c_str()), name);
            // Declared inside the loop because toUTF8String appends to the string it is given; a
            // shared one would collect the names of earlier languages.
            std::string utf8;
            name.toUTF8String(utf8);
            if (utf8.empty() || utf8 == region)
                continue;
            // The two arrays run in parallel: the name at position i belongs to the language at
            // position i. Both must grow together, which is why a missing name skips the pair as a
            // whole.
            keys.push_back(language);
            values.push_back(utf8);
        }
        // Each inner pair starts with a string, so the JSON library reads the outer list as an
        // object and not as an array. A region without any name still gets an entry, with two
        // empty arrays.
        entries.push_back({{"CountryCode", region}, {"_keys", keys}, {"_values", values}});
    }
    const std::string partial = path + ".part";
    {
        // The inner block ends the stream's life, which closes the file before it is renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << nlohmann::ordered_json{{"Entries", entries}}.dump(1) << '\n';
        if (!out)
            throw std::runtime_error("cannot write " + partial);
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot move " + partial + " to " + path);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::string archive;
        std::string localeData;
        std::string languages;
        for (int i = 1; i < argc; ++i) {
            const std::string flag = argv[i];
            // Every option takes a value, so this test comes before the name is looked at: a lone
            // last argument is reported as needing a value even if it is unknown.
            if (i + 1 >= argc)
                throw std::runtime_error(flag + " needs a value");
            // Steps over the value, so the loop moves two arguments at a time. An option given
            // twice keeps its last value.
            const std::string value = argv[++i];
            if (flag == "--archive")
                archive = value;
            else if (flag == "--locale-data")
                localeData = value;
            else if (flag == "--languages")
                languages = value;
            else
                throw std::runtime_error("unknown option " + flag);
        }
        // One output is enough; each is written only if its path was given.
        if (archive.empty() && localeData.empty())
            throw std::runtime_error("usage: ql_phonenumber_data [--archive FILE] [--locale-data FILE --languages LIST]");
        if (!archive.empty())
            WriteArchive(archive);
        // The language list is checked only now, so --languages is not needed for the archive
        // alone. With both outputs requested, a missing list is reported after the archive has
        // been written.
        if (!localeData.empty())
            WriteLocaleData(localeData, SplitLanguages(languages));
        return 0;
    } catch (const std::exception& e) {
        // The errors thrown above are std::runtime_error, and the JSON library's exceptions also
        // derive from std::exception, so both end in one message and status 1.
        std::cerr << "ql_phonenumber_data: " << e.what() << '\n';
        return 1;
    }
}
