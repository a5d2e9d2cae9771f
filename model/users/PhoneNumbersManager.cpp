/*
 * Turns the packaged phone-number archive into an installed directory and answers number and
 * country queries through the library. Loading passes the archive through the cache folder, checks
 * and unpacks it into a temporary folder, and copies the result into the final directory under the
 * shared lock. A non-empty metadata file in that directory is the one sign of success: it makes
 * later loads return at once and lets PhoneNumberUtil() hand out the library. Country lookups and
 * number parsing all go through that method, so they throw until a load has succeeded, while
 * country names need only the locale data.
 */
#include "model/users/PhoneNumbersManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <set>
#include <system_error>

#include "app/globalization/CultureInfo.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "base/Tasks.h"
#include "core/Log.h"
#include "core/async/AsyncContext.h"
#include "engine/Application.h"
#include "phonenumbers/phonenumber.pb.h"
#include "phonenumbers/phonenumberutil.h"

namespace ql {

namespace fs = std::filesystem;
namespace pn = i18n::phonenumbers;

// Not recursive: a method that holds it must not call another that takes it, such as
// UnzipResourceAsync or PhoneNumberUtil().
std::mutex PhoneNumbersManager::_lock;

namespace {

constexpr const char* kMetadataFileName = "PhoneNumberMetadata.xml";
// The library's name of the non-geographic entities (+800 and the like),
// which are no country.
constexpr const char* kNonGeographicRegion = "001";

std::string ShortTypeName(const std::exception_ptr& failure) {
    std::string type = base::ExceptionTypeName(failure);
    // Cuts after the last "::", so "a::b::IOException" becomes "IOException"; a name without a
    // qualifier stays whole.
    if (const auto colon = type.rfind("::"); colon != std::string::npos)
        type = type.substr(colon + 2);
    return type;
}

// An entry name as a log line may show it: control bytes become '?'.
std::string Printable(std::string text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, pass the
    // < 0x20 test and turn UTF-8 names into question marks.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

// Reads the packaged archive whole, as the engine's request for a streaming
// asset does; false with the request's error text when it cannot.
bool ReadSource(const std::string& path, std::vector<char>& body, std::string& error) {
    std::error_code ec;
    // The error_code overloads keep a failing file system from throwing, so the caller gets false
    // and a text it can log before trying again.
    if (!fs::exists(path, ec)) {
        error = "Could not find file '" + path + "'.";
        return false;
    }
    if (!fs::is_regular_file(path, ec)) {
        error = "Could not read '" + path + "': not a file";
        return false;
    }
    const auto size = fs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    // The size is used only when its query succeeded; on failure file_size returns the largest
    // possible value, which resize could not satisfy.
    if (!ec && in) {
        body.resize(static_cast<size_t>(size));
        in.read(body.data(), static_cast<std::streamsize>(body.size()));
    }
    // A read that comes up short sets the stream's fail state, so a file that shrank after its
    // size was taken is refused. An empty file passes, with an empty body.
    if (ec || !in || in.gcount() != static_cast<std::streamsize>(body.size())) {
        error = "Could not read '" + path + "'.";
        return false;
    }
    return true;
}

void WriteFileOrThrow(const std::string& path, const std::vector<char>& body) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Closing flushes the buffer, so the check comes after it: a full disk may show only here. A
    // failed open also leaves the stream failed and the write without effect, so the one check
    // covers all three steps.
    out.close();
    if (!out)
        throw base::IOException("Could not write '" + path + "'.");
}

// An entry name is kept only as a relative path that stays inside the
// folder it is unpacked into.
bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\0') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return false;
    // Refuses drive prefixes such as "C:x"; any name with a colon as its second character is
    // caught too.
    if (name.size() >= 2 && name[1] == ':')
        return false;
    const fs::path path(name);
    // Compares whole path components, so "a/../b" is refused while "a..b" passes. The trailing
    // slash of a directory entry gives an empty last component, which is allowed.
    for (const fs::path& part : path)
        if (part == ".." || part == ".")
            return false;
    return true;
}

bool IsLinkEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as a link, so the caller refuses the entry instead of
    // unpacking something unknown.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return true;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    // Unix entries keep their file mode in the upper 16 bits. For attributes 0xA1FF0000 the shift
    // gives 0xA1FF, octal 120777, and the mask leaves 120000, which is S_IFLNK; a plain file with
    // mode 100644 leaves 100000.
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Owns the open archive for one scope, so every throw during checking or unpacking closes it.
// Copying is disabled because two owners would discard the same archive twice.
class ZipHandle {
public:
    explicit ZipHandle(const std::string& path) {
        int error = 0;
        // ZIP_CHECKCONS adds consistency checks on opening, so an archive whose headers contradict
        // each other fails here, before any entry is looked at.
        _archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!_archive) {
            zip_error_t reason;
            zip_error_init_with_code(&reason, error);
            // The text belongs to the error object, so it is copied into a string before
            // zip_error_fini releases it.
            const std::string text = zip_error_strerror(&reason);
            zip_error_fini(&reason);
            throw base::InvalidDataException("Cannot open the archive " + path + ": " + text);
        }
    }
    // Discarding closes the archive without writing anything back. It does not run after a failed
    // open, because a constructor that throws leaves no object to destroy.
    ~ZipHandle() { zip_discard(_archive); }
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;
    zip_t* get() const { return _archive; }

private:
    zip_t* _archive;
};

// Writes one entry to target, reading at most its stated size: an entry
// whose data runs past it or fails its checksum is refused.
void ExtractEntry(zip_t* archive, zip_uint64_t index, const std::string& name, uint64_t size,
                  const fs::path& target) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        throw base::InvalidDataException("Cannot read the archive entry " + Printable(name) + ": " +
                                         zip_strerror(archive));
    // The folder is new and the archive holds no links, so nothing on the
    // way can point elsewhere; O_NOFOLLOW keeps it that way for the file.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Saved first, since zip_fclose may change errno before the message is built.
        const int error = errno;
        zip_fclose(file);
        throw base::IOException("Could not write '" + target.string() + "': " + std::strerror(error));
    }
    std::string failure;
    uint64_t written = 0;
    char buffer[64 * 1024];
    // A failure is recorded rather than thrown, so both the entry and the descriptor are closed
    // below on every path.
    while (failure.empty()) {
        const zip_int64_t count = zip_fread(file, buffer, sizeof buffer);
        if (count < 0) {
            failure = "The archive entry " + Printable(name) + " is damaged: " + zip_file_strerror(file);
            break;
        }
        if (count == 0)
            break;
        // Counted before the write, so no byte beyond the stated size reaches the disk. With a
        // size of 100000, reads of 65536 and 34464 bytes fit exactly; one more byte ends the loop
        // with a failure.
        written += static_cast<uint64_t>(count);
        if (written > size) {
            failure = "The archive entry " + Printable(name) + " is larger than it states";
            break;
        }
        // write may take only part of the buffer or be interrupted by a signal, so it resumes from
        // the bytes already done. The break on error leaves just this inner loop; the outer one
        // then stops because failure is set.
        for (zip_int64_t done = 0; done < count;) {
            const ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(count - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure = "Could not write '" + target.string() + "': " + std::strerror(errno);
                break;
            }
            done += n;
        }
    }
    zip_fclose(file);
    // The close stands first in the condition so that it always runs. Its own error is reported
    // only if nothing failed earlier, which keeps the first cause.
    if (::close(fd) != 0 && failure.empty())
        failure = "Could not write '" + target.string() + "'.";
    if (!failure.empty())
        throw base::InvalidDataException(failure);
}

// Unpacks every entry of the archive into folder, overwriting. The whole
// archive is checked first (names, links, count and sizes), so a refused
// archive leaves nothing unpacked.
void ExtractArchive(const std::string& path, const fs::path& folder) {
    ZipHandle archive(path);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // The sign is tested before the cast, since a count of -1 means an error; the loop below
    // relies on a non-negative count.
    if (count < 0 || static_cast<uint64_t>(count) > PhoneNumbersManager::MaxArchiveEntries)
        throw base::InvalidDataException("The archive " + path + " holds too many entries");
    struct Planned {
        zip_uint64_t index;
        std::string name;
        uint64_t size;
        bool directory;
    };
    // The first pass fills this list and the second writes from it, so a bad last entry is found
    // while the folder is still untouched.
    std::vector<Planned> plan;
    uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE))
            throw base::InvalidDataException("The archive " + path + " is damaged");
        const std::string name = stat.name;
        if (!IsSafeEntryName(name))
            throw base::InvalidDataException("The archive entry " + Printable(name) +
                                             " would land outside the unpacking folder");
        if (IsLinkEntry(archive.get(), i))
            throw base::InvalidDataException("The archive entry " + Printable(name) + " is a link");
        // Tested before the sum: a huge stated size added first could wrap total round to a small
        // number and slip under the limit.
        if (stat.size > PhoneNumbersManager::MaxEntrySize)
            throw base::InvalidDataException("The archive entry " + Printable(name) + " is too large");
        // Catches archives whose entries pass one by one but not together: with three entries of
        // 12 MiB the total is 24 MiB after the second and 36 MiB after the third, over the limit
        // of 32.
        total += stat.size;
        if (total > PhoneNumbersManager::MaxUnpackedSize)
            throw base::InvalidDataException("The archive " + path + " unpacks too large");
        // back() needs a non-empty name, which IsSafeEntryName has already ensured. A trailing
        // slash is how a zip marks a directory.
        plan.push_back({i, name, stat.size, name.back() == '/'});
    }
    for (const Planned& entry : plan) {
        const fs::path target = folder / fs::path(entry.name).relative_path();
        if (entry.directory) {
            fs::create_directories(target);
            continue;
        }
        // An archive may list "a/b.xml" without an entry for "a/", so the parent is made here; an
        // existing one is no error.
        fs::create_directories(target.parent_path());
        ExtractEntry(archive.get(), entry.index, entry.name, entry.size, target);
    }
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only and independently of the locale, which is enough for region
        // codes: "us" matches "US".
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

std::string PhoneNumbersManager::PhoneNumbersDirectory() {
    return (fs::path(engine::Application::PersistentDataPath()) / PhoneNumbersDirectoryName).string();
}

base::Task<> PhoneNumbersManager::LoadAsync(std::shared_ptr<AsyncContext> ctx) {
    // Unpacking failures are caught and logged in there, so this task still completes; the missing
    // data shows up later, when PhoneNumberUtil() throws.
    co_await LoadLiteResourcesAsync(std::move(ctx));
}

base::Task<> PhoneNumbersManager::LoadLiteResourcesAsync(std::shared_ptr<AsyncContext> ctx) {
    if (IsLiteLoaded())
        co_return;
    std::exception_ptr failure;
    try {
        const std::string source =
            (fs::path(engine::Application::StreamingAssetsPath()) / PhoneNumbersLiteAssetName).string();
        const std::string copy =
            (fs::path(engine::Application::TemporaryCachePath()) / PhoneNumbersLiteAssetName).string();
        // Clears a copy left by an interrupted load; a missing file is no error for remove.
        fs::remove(copy);
        co_await CopyLiteAsync(ctx, source, copy);
        {
            // Held for this block only: UnzipResourceAsync locks the same mutex and would deadlock
            // if it were still held. It is also taken after the co_await, so the lock is never
            // kept across a suspension.
            std::lock_guard lock(_lock);
            fs::remove_all(PhoneNumbersDirectory());
            fs::create_directories(PhoneNumbersDirectory());
        }
        // Runs to its end before returning despite its name, so the success line below is logged
        // only after the final copy.
        UnzipResourceAsync(copy);
        Log::Info("PhoneNumbersManager.LoadLiteResources: Lite resources loaded");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::Error("PhoneNumbersManager.LoadLiteResources: Failed to load lite resources: " + ShortTypeName(failure) +
                   ": " + base::ExceptionMessage(failure));
        std::lock_guard lock(_lock);
        std::error_code ignored;
        // Removes whatever was half installed, so IsLiteLoaded() stays false and the next load
        // starts over. The error_code overload keeps the cleanup from throwing out of the load.
        fs::remove_all(PhoneNumbersDirectory(), ignored);
    }
}

base::Task<> PhoneNumbersManager::CopyLiteAsync(std::shared_ptr<AsyncContext> ctx, std::string source,
                                                std::string target) {
    // Only reading is repeated. A failed write throws out of the loop at once, and the delay
    // follows each failed read, the third included, before the final throw.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<char> body;
        std::string error;
        if (ReadSource(source, body, error)) {
            WriteFileOrThrow(target, body);
            co_return;
        }
        Log::Error("PhoneNumbersManager.CopyLiteAsync: " + error);
        if (ctx)
            co_await ctx->Delay(100);
        else
            co_await base::Delay(100);
    }
    throw base::FileNotFoundException("PhoneNumbersManager.CopyLiteAsync: Failed to copy lite asset");
}

void PhoneNumbersManager::UnzipResourceAsync(const std::string& archive) {
    const std::string temporary =
        (fs::path(engine::Application::TemporaryCachePath()) / PhoneNumbersTemporaryDirectoryName).string();
    Log::Info("PhoneNumbersManager.UnzipResourceAsync: Unzipping from " + archive + " to " + temporary);
    // Files from an earlier unpacking would otherwise be copied into the final directory along
    // with the new ones. The folder is not removed after use, so this is where it gets cleaned.
    fs::remove_all(temporary);
    fs::create_directories(temporary);
    ExtractArchive(archive, temporary);
    Log::Info("PhoneNumbersManager.UnzipResourceAsync: Unzipped from " + archive + " to " + temporary);
    fs::remove(archive);
    // Taken only now, so the slow unpacking does not hold up threads asking for the utility.
    std::lock_guard lock(_lock);
    CopyOverrideDirectory(temporary, PhoneNumbersDirectory());
    Log::Info("PhoneNumbersManager.UnzipResourceAsync: Copied from " + temporary + " to " + PhoneNumbersDirectory());
}

void PhoneNumbersManager::CopyOverrideDirectory(const std::string& source, const std::string& target) {
    std::error_code ec;
    // Checked before target is removed, so a missing source leaves the existing target as it was.
    if (!fs::is_directory(source, ec))
        throw base::DirectoryNotFoundException("Source directory not found: " + fs::absolute(source).string());
    fs::remove_all(target);
    fs::create_directories(target);
    // The iteration does not descend, so a file must lie at the top level of source to be copied;
    // the metadata file IsLiteLoaded() looks for is no exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        // Only plain files: a link would copy whatever it points at.
        if (!entry.is_regular_file() || entry.is_symlink())
            continue;
        fs::copy_file(entry.path(), fs::path(target) / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
}

bool PhoneNumbersManager::IsLiteLoaded() {
    std::error_code ec;
    const fs::path metadata = fs::path(PhoneNumbersDirectory()) / kMetadataFileName;
    if (!fs::is_regular_file(metadata, ec))
        return false;
    const auto size = fs::file_size(metadata, ec);
    // Both tests are needed: a failed size query returns a huge value that would pass size > 0 by
    // itself. The query can fail if the file disappears after the check above.
    return !ec && size > 0;
}

const pn::PhoneNumberUtil& PhoneNumbersManager::PhoneNumberUtil() {
    // Asked on every call, even once the pointer is set, so queries stop working if the installed
    // file goes away.
    if (!IsLiteLoaded())
        throw base::ArgumentException("Lite resources are not loaded");
    std::lock_guard lock(_lock);
    // The instance is the library's own singleton, so the pointer is kept without ownership and
    // never deleted.
    if (!_phoneNumberUtil)
        _phoneNumberUtil = pn::PhoneNumberUtil::GetInstance();
    return *_phoneNumberUtil;
}

std::vector<PhoneNumberCountry> PhoneNumbersManager::GetCountries() {
    return Countries();
}

const std::vector<PhoneNumberCountry>& PhoneNumbersManager::Countries() {
    // Fetched before the cache is consulted, so a cached list does not hide that the data is
    // missing.
    const pn::PhoneNumberUtil& util = PhoneNumberUtil();
    if (_countries)
        return *_countries;
    // The library lists its regions alphabetically; by calling code, with
    // each code's main region first, a code shared by several regions finds
    // its main one (+1 is US, not AG).
    std::set<int> codes;
    // The set is ordered, which puts the countries in ascending order of calling code.
    util.GetSupportedCallingCodes(&codes);
    std::vector<PhoneNumberCountry> countries;
    for (int code : codes) {
        std::list<std::string> regions;
        util.GetRegionCodesForCountryCallingCode(code, &regions);
        for (std::string& region : regions)
            if (region != kNonGeographicRegion)
                countries.push_back({code, std::move(region)});
    }
    // Stored only when complete: an exception while building leaves the cache empty and the next
    // call starts again.
    _countries = std::move(countries);
    return *_countries;
}

PhoneNumberCountry PhoneNumbersManager::GetCountry(const std::string& regionCode) {
    // Region can be dereferenced unchecked because Countries() gives each of its elements one.
    for (const PhoneNumberCountry& country : Countries())
        if (EqualsIgnoringCase(*country.Region, regionCode))
            return country;
    return PhoneNumberCountry::Invalid;
}

PhoneNumberCountry PhoneNumbersManager::GetCountry(int countryCode) {
    // The first match wins, and each code's main region comes first in the list: 1 gives US and 44
    // gives GB.
    for (const PhoneNumberCountry& country : Countries())
        if (country.Code == countryCode)
            return country;
    return PhoneNumberCountry::Invalid;
}

bool PhoneNumbersManager::IsPhoneNumberValid(const std::string& phoneNumber, const PhoneNumberCountry& region) {
    const pn::PhoneNumberUtil& util = PhoneNumberUtil();
    pn::PhoneNumber parsed;
    // A country without a region passes an empty default, so only numbers written with plus and
    // calling code parse. Parsing accepts much that merely looks like a number, hence the separate
    // validity check, which goes by the number's own region rather than the one passed in.
    if (util.Parse(phoneNumber, region.Region.value_or(std::string()), &parsed) != pn::PhoneNumberUtil::NO_PARSING_ERROR)
        return false;
    return util.IsValidNumber(parsed);
}

bool PhoneNumbersManager::TryGetPhoneNumber(const std::string& value, std::optional<std::string>& phoneNumber,
                                            PhoneNumberCountry& country) {
    // Set before anything can fail, so the caller never sees a stale country.
    country = PhoneNumberCountry::Invalid;
    const pn::PhoneNumberUtil& util = PhoneNumberUtil();
    // Parse reduces the text to its possible-number part itself; without a
    // default region only the international form, with its plus and calling
    // code, parses.
    pn::PhoneNumber parsed;
    if (util.Parse(value, std::string(), &parsed) != pn::PhoneNumberUtil::NO_PARSING_ERROR) {
        phoneNumber.reset();
        return false;
    }
    // "+1 202 555 0123" gives "2025550123" and, through code 1, the country US. Success means
    // parsed, not valid, and the country stays Invalid for a code that belongs to none, such as
    // 800.
    phoneNumber = std::to_string(parsed.national_number());
    if (parsed.has_country_code())
        country = GetCountry(parsed.country_code());
    return true;
}

LocaleNames PhoneNumbersManager::GetCountryNames(const std::string& countryCode) const {
    return _localeData ? _localeData->GetNames(countryCode) : LocaleNames{};
}

std::optional<std::string> PhoneNumbersManager::GetCountryName(const std::string& region, const std::string& language) {
    // An unknown region gives nullopt, whereas a known region without a usable name gives the
    // empty string from DisplayName.
    if (!_localeData || !_localeData->Contains(region))
        return std::nullopt;
    return DisplayName(region, language);
}

std::optional<std::string> PhoneNumbersManager::NameIn(const LocaleNames& names, const std::string& language) const {
    const auto find = [&names](const std::string& key) {
        return std::find_if(names.begin(), names.end(), [&key](const auto& pair) { return pair.first == key; });
    };
    const auto found = find(language);
    if (found == names.end())
        return std::nullopt;
    const std::string& name = found->second;
    if (name.empty() || name.front() != '*')
        return name;
    // A leading '*' makes the value a reference to another language of the same region: "*en"
    // returns what is stored under "en". One step is followed, so the value found is returned as
    // it stands, and a reference to a missing language throws.
    const std::string key = name.substr(1);
    const auto referenced = find(key);
    if (referenced == names.end())
        throw base::KeyNotFoundException("The given key '" + key + "' was not present in the dictionary.");
    return referenced->second;
}

std::string PhoneNumbersManager::DisplayName(const std::string& region, const std::string& language) const {
    if (region.empty())
        return std::string();
    const LocaleNames names = GetCountryNames(region);
    // An entry that exists but is empty counts as found and ends the search.
    if (auto name = NameIn(names, language))
        return *name;
    const std::string device = CultureInfo::CurrentCulture()->TwoLetterISOLanguageName();
    // Each language is tried once: for "fr" on a "de" device the order is fr, de, en; for "en" on
    // an "en" device only the first lookup runs.
    if (device != language)
        if (auto name = NameIn(names, device))
            return *name;
    if (language != "en" && device != "en")
        if (auto name = NameIn(names, "en"))
            return *name;
    return std::string();
}

}  // namespace ql
