// The phone-number module over real files: archives written with libzip
// into a temporary streaming-assets folder (good, damaged, hostile, too
// large) and the archive and country names the build ships, unpacked into
// a temporary persistent folder and answered by the phone-number library.

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/globalization/CultureInfo.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "base/ThreadPool.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/users/LocaleData.h"
#include "model/users/PhoneNumbersManager.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/ZipWriter.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using engine::LogType;
using test::TempDirectory;
using test::ZipWriter;

// The contents are short and distinct placeholders, so a test can tell by text which entry landed
// in which file. The load step accepts them, but no test built on them goes on to ask for a
// number.
const std::vector<ZipWriter::Entry> kSmallData = {
    {"PhoneNumberMetadata.xml", "<phoneNumberMetadata/>"},
    {"PhoneNumberAlternateFormats.xml", "<alternate/>"},
    {"ShortNumberMetadata.xml", "<short/>", true},
};

// Each test gets three empty folders standing in for the cache, persistent and streaming-assets
// paths, and an engine pointed at them. A test puts an archive at Source(), calls Load() as often
// as it needs, then checks the folders, the log and the manager's answers.
class PhoneNumbersTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        options.streamingAssetsPath = _streaming.Path();
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
    }

    // Runs from the inside out: the module is unbound and dropped while async support and the
    // engine still exist, and only then do those go. The guard covers tests that never call
    // Load(). The last three calls reset static state, which outlives the fixture and would
    // otherwise leak into the next test.
    void TearDown() override {
        if (_manager)
            _manager->Unbind();
        _manager.reset();
        Async::Unload();
        _engine.reset();
        ModuleInjector::ResetForTests();
        base::ThreadPool::SetProcessorCount(0);
        CultureInfo::SetCurrentCulture(nullptr);
    }

    // Binds a fresh module (after unbinding the last one) and runs its load
    // step to the end; returns whether the load step succeeded.
    bool Load(std::shared_ptr<const LocaleData> localeData = nullptr) {
        if (_manager)
            _manager->Unbind();
        _manager = engine::ScriptableObject::CreateInstance<PhoneNumbersManager>();
        // Set before BindAsync starts, so the names are in place for the whole load step. Without
        // an argument the module gets a null pointer and no names.
        _manager->SetLocaleData(std::move(localeData));
        // Declared outside the coroutine because its outcome is read after the context has
        // finished. The coroutine awaits it and swallows any exception, so a failed load shows up
        // as a false return value and not as a failed context.
        base::Task<> bind;
        auto ctx = Async::Run([this, &bind](AsyncContext::Ptr c) -> base::Task<> {
            bind = _manager->BindAsync(c);
            try {
                co_await bind;
            } catch (...) {
            }
        });
        // Pumps the engine until the context completes. This is EXPECT and not ASSERT because the
        // fatal form returns without a value and does not compile in a function returning bool.
        EXPECT_TRUE(_engine->RunUntil([&] { return ctx->IsCompleted(); }, 1000000, std::chrono::seconds(10),
                                      1.0f / 60, std::chrono::milliseconds(1)));
        return bind.IsCompletedSuccessfully();
    }

    // These four paths follow the data in order: the archive in streaming assets, its copy in the
    // cache, the folder in the cache it is unpacked into, and the persistent directory the files
    // end up in.
    std::string Source() const { return _streaming / PhoneNumbersManager::PhoneNumbersLiteAssetName; }
    std::string Copy() const { return _cache / PhoneNumbersManager::PhoneNumbersLiteAssetName; }
    std::string Unpacked() const { return _cache / PhoneNumbersManager::PhoneNumbersTemporaryDirectoryName; }
    fs::path Directory() const { return _persistent.Path() / PhoneNumbersManager::PhoneNumbersDirectoryName; }

    // fs::copy_file fails if the destination exists, so this works once per test and only while
    // nothing has been written to Source().
    void ShipBuiltArchive() { fs::copy_file(QL_PHONENUMBERS_ARCHIVE, Source()); }

    // Builds the single error line that closes a failed load. Tests pass either the full text for
    // an exact match or just its beginning, which they check with rfind(..., 0) == 0, a "starts
    // with" test.
    static std::string FailureLine(const std::string& rest) {
        return "PhoneNumbersManager.LoadLiteResources: Failed to load lite resources: " + rest;
    }

    // Members are destroyed in reverse order, so the folders declared first outlast the engine and
    // the manager that use them.
    TempDirectory _cache;
    TempDirectory _persistent;
    TempDirectory _streaming;
    std::unique_ptr<engine::Engine> _engine;
    std::shared_ptr<PhoneNumbersManager> _manager;
};

TEST_F(PhoneNumbersTest, FirstStartUnpacksTheArchiveIntoPersistentStorage) {
    ZipWriter::WriteFile(Source(), kSmallData);
    engine::LogRecorder log;
    ASSERT_TRUE(Load());

    // The whole list is compared, so an extra line or a changed order fails as well. The sequence
    // shows that the files pass through the cache folder before they reach the persistent one.
    EXPECT_EQ(log.Messages(LogType::Log),
              (std::vector<std::string>{
                  "PhoneNumbersManager.UnzipResourceAsync: Unzipping from " + Copy() + " to " + Unpacked(),
                  "PhoneNumbersManager.UnzipResourceAsync: Unzipped from " + Copy() + " to " + Unpacked(),
                  "PhoneNumbersManager.UnzipResourceAsync: Copied from " + Unpacked() + " to " + Directory().string(),
                  "PhoneNumbersManager.LoadLiteResources: Lite resources loaded",
              }));
    EXPECT_TRUE(log.Messages(LogType::Error).empty());
    for (const auto& entry : kSmallData)
        EXPECT_EQ(TempDirectory::ReadText(Directory() / entry.name), entry.contents) << entry.name;
    EXPECT_FALSE(fs::exists(Copy())) << "the archive copy goes once unpacked";
    EXPECT_TRUE(fs::is_directory(Unpacked())) << "the unpacking folder stays until the next unpacking";
    EXPECT_TRUE(PhoneNumbersManager::IsLiteLoaded());
    // The cast moves the pointer to the interface part of the object, so both sides compare the
    // same address. It shows that the module lookup gives back the very instance Load() bound.
    EXPECT_EQ(Module<>::Get<IPhoneNumbersManager>().get(), static_cast<IPhoneNumbersManager*>(_manager.get()));
}

TEST_F(PhoneNumbersTest, UnpackedDataIsKeptAndAnEmptyMetadataFileUnpacksAgain) {
    ZipWriter::WriteFile(Source(), kSmallData);
    ASSERT_TRUE(Load());
    // A marker no archive contains: it survives if a later start leaves the directory alone and
    // disappears if the directory is replaced.
    TempDirectory::WriteText(Directory() / "stale.txt", "left over");
    {
        engine::LogRecorder log;
        ASSERT_TRUE(Load());
        EXPECT_TRUE(log.Entries().empty()) << "a later start finds the data and does nothing";
        EXPECT_TRUE(fs::exists(Directory() / "stale.txt"));
    }

    // The file is emptied, not deleted, so its mere presence must not count as loaded data. The
    // archive is still at Source(), which lets the next Load() unpack it again.
    TempDirectory::WriteText(Directory() / "PhoneNumberMetadata.xml", "");
    EXPECT_FALSE(PhoneNumbersManager::IsLiteLoaded());
    engine::LogRecorder log;
    ASSERT_TRUE(Load());
    EXPECT_TRUE(log.Contains(LogType::Log, "PhoneNumbersManager.LoadLiteResources: Lite resources loaded"));
    EXPECT_EQ(TempDirectory::ReadText(Directory() / "PhoneNumberMetadata.xml"), "<phoneNumberMetadata/>");
    EXPECT_FALSE(fs::exists(Directory() / "stale.txt")) << "the directory is replaced, not merged";
    EXPECT_TRUE(PhoneNumbersManager::IsLiteLoaded());
}

TEST_F(PhoneNumbersTest, TwoFailedReadsThenASuccessfulThirdLoadTheData) {
    // The archive appears while the second failed read is reported, so the
    // third attempt finds it.
    int failures = 0;
    // The counter goes up only for errors that start with the CopyLiteAsync prefix, because &&
    // stops before ++failures for anything else. On the second such error the archive is written,
    // in time for the third read.
    const int sink = engine::Debug::AddSink([&](LogType type, const std::string& message) {
        if (type == LogType::Error && message.rfind("PhoneNumbersManager.CopyLiteAsync: ", 0) == 0 && ++failures == 2)
            ZipWriter::WriteFile(Source(), kSmallData);
    });
    engine::LogRecorder log;
    const auto started = std::chrono::steady_clock::now();
    const bool loaded = Load();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Removed before the first ASSERT, since a failing ASSERT returns from the test at once. The
    // sink holds a reference to the local failures counter and must not stay registered after it
    // is gone.
    engine::Debug::RemoveSink(sink);

    ASSERT_TRUE(loaded);
    const std::string missing = "PhoneNumbersManager.CopyLiteAsync: Could not find file '" + Source() + "'.";
    EXPECT_EQ(log.Messages(LogType::Error), (std::vector<std::string>{missing, missing}));
    // Two failed reads wait about 200 ms together; the limit of 190 leaves a little room for timer
    // rounding. Without the waits the elapsed time would fall well below it.
    EXPECT_GE(elapsed, std::chrono::milliseconds(190)) << "each failed read waits 100 ms";
    EXPECT_TRUE(PhoneNumbersManager::IsLiteLoaded());
}

TEST_F(PhoneNumbersTest, ThreeFailedReadsLeaveTheAppRunningWithoutPhoneNumbers) {
    // Names are supplied although the archive is absent, so the last check can show that
    // GetCountryName works while the number library is unavailable.
    auto names = LocaleData::FromJson(R"({"Entries":[{"CountryCode":"DE","_keys":["en"],"_values":["Germany"]}]})");
    engine::LogRecorder log;
    EXPECT_TRUE(Load(names)) << "a failed unpacking is no failure of the load step";

    const std::string missing = "PhoneNumbersManager.CopyLiteAsync: Could not find file '" + Source() + "'.";
    // Each of the three attempts logs its own line, then one closing line reports that the load
    // gave up. Nothing is written to the persistent directory.
    EXPECT_EQ(log.Messages(LogType::Error),
              (std::vector<std::string>{missing, missing, missing,
                                        FailureLine("FileNotFoundException: PhoneNumbersManager.CopyLiteAsync: "
                                                    "Failed to copy lite asset")}));
    EXPECT_FALSE(fs::exists(Directory()));
    try {
        _manager->GetCountries();
        FAIL() << "expected the library to be unavailable";
    } catch (const base::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "Lite resources are not loaded");
    }
    std::optional<std::string> number;
    PhoneNumberCountry country;
    EXPECT_THROW(_manager->TryGetPhoneNumber("+16502530000", number, country), base::ArgumentException);
    EXPECT_THROW(_manager->IsPhoneNumberValid("+16502530000", {1, "US"}), base::ArgumentException);
    EXPECT_THROW(_manager->GetCountry("US"), base::ArgumentException);
    EXPECT_EQ(_manager->GetCountryName("DE", "en"), "Germany") << "names need only the configured asset";
}

// The archive with the first entry's compressed data flipped, its headers
// left intact.
std::vector<uint8_t> WithDamagedData(std::vector<uint8_t> bytes) {
    // In a zip local file header the name length sits at offset 26 and the extra-field length at
    // 28, both low byte first. The fixed part is 30 bytes, followed by name, extra field and data.
    // For "PhoneNumberMetadata.xml", 23 characters long, and no extra field, the data starts at 30
    // + 23 + 0 = 53.
    const size_t nameLength = bytes[26] | (bytes[27] << 8);
    const size_t extraLength = bytes[28] | (bytes[29] << 8);
    const size_t data = 30 + nameLength + extraLength;
    // XOR with a non-zero value changes each byte it touches, so the damage is certain. The second
    // bound keeps a very short archive from being overrun.
    for (size_t i = data; i < data + 8 && i < bytes.size(); ++i)
        bytes[i] ^= 0x5a;
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Binary mode keeps the bytes exactly as given, and truncation matters because the cases write
    // one after another to the same path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(PhoneNumbersTest, ADamagedArchiveLeavesNoPhoneNumberDirectory) {
    const std::string metadata(4000, 'x');
    const auto good = ZipWriter::WriteBytes({{"PhoneNumberMetadata.xml", metadata}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* failure;
    };
    // The first two fail on opening: plain text is no archive, and cutting a zip in half loses the
    // directory stored at its end. The third still opens, because its headers are intact, and
    // fails only when the entry is read.
    const std::vector<Case> cases = {
        {"not a zip", {'n', 'o', 't', ' ', 'z', 'i', 'p'}, "InvalidDataException: Cannot open the archive "},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         "InvalidDataException: Cannot open the archive "},
        {"entry data damaged", WithDamagedData(good), "InvalidDataException: The archive entry "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Source(), c.bytes);
        engine::LogRecorder log;
        EXPECT_TRUE(Load());
        const auto errors = log.Messages(LogType::Error);
        // One error means a damaged archive is not retried, unlike a missing one, which logs a
        // line for each of three reads. As no directory is left behind, the next case's Load()
        // starts unpacking afresh.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(FailureLine(c.failure), 0), 0u) << errors[0];
        EXPECT_FALSE(fs::exists(Directory()));
        EXPECT_FALSE(PhoneNumbersManager::IsLiteLoaded());
    }
}

// A zip whose one entry is a Unix symbolic link to target.
void WriteLinkArchive(const std::string& path, const std::string& name, const std::string& target) {
    ZipWriter::WriteFile(path, {{name, target, true}});
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), 0, &error);
    ASSERT_NE(archive, nullptr);
    // The upper 16 bits of the external attributes hold the Unix mode: S_IFLNK | 0777 is 0xA1FF,
    // stored as 0xA1FF0000. The entry's contents then count as the link's target.
    ASSERT_EQ(zip_file_set_external_attributes(archive, 0, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16), 0);
    // libzip writes changes to the file only on closing, so the link does not exist on disk before
    // this succeeds.
    ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(PhoneNumbersTest, HostileEntriesAreRefusedAndNothingLandsOutsideTheUnpackingFolder) {
    // The unpacking folder lies directly in the cache folder, so "../escaped.xml" would land here.
    // "sub/../../escaped.xml" goes one down and two up and would reach the same place.
    const fs::path outside = _cache.Path() / "escaped.xml";
    const fs::path rooted = _cache.Path() / "rooted.xml";
    struct Case {
        std::string name;
        bool link;
    };
    // Covers parent steps, an absolute path, a backslash and a drive prefix in the Windows style,
    // and a needless "./". In the last case the name is an ordinary one and the entry is refused
    // for being a link.
    const std::vector<Case> cases = {
        {"../escaped.xml", false},
        {"sub/../../escaped.xml", false},
        {rooted.string(), false},
        {"..\\escaped.xml", false},
        {"C:escaped.xml", false},
        {"./PhoneNumberMetadata.xml", false},
        {"PhoneNumberMetadata.xml", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.link) {
            WriteLinkArchive(Source(), c.name, outside.string());
        } else {
            // The good entries come first: a refused archive unpacks none.
            std::vector<ZipWriter::Entry> entries = kSmallData;
            entries.push_back({c.name, "hostile"});
            ZipWriter::WriteFile(Source(), entries);
        }
        engine::LogRecorder log;
        EXPECT_TRUE(Load());
        const auto errors = log.Messages(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(FailureLine("InvalidDataException: The archive entry "), 0), 0u) << errors[0];
        // symlink_status does not follow links, so even a dangling link created at this path would
        // be noticed. Plain fs::exists on the path would report such a link as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
        EXPECT_FALSE(fs::exists(rooted));
        EXPECT_FALSE(fs::exists(Directory()));
        EXPECT_TRUE(fs::is_empty(Unpacked())) << "the archive is checked before anything is written";
    }
}

TEST_F(PhoneNumbersTest, ArchivesPastTheSizeLimitsAreRefusedBeforeUnpacking) {
    std::vector<ZipWriter::Entry> manyEntries;
    // The <= is deliberate: it makes MaxArchiveEntries + 1 entries, the smallest number over the
    // limit.
    for (size_t i = 0; i <= PhoneNumbersManager::MaxArchiveEntries; ++i)
        manyEntries.push_back({"file" + std::to_string(i) + ".xml", "x"});
    const std::string bigEntry(PhoneNumbersManager::MaxEntrySize + 1, '0');
    // Integer division drops at most 2, so adding 1 to each of three parts always passes the
    // total: with a limit of 100, a part is 34 and three make 102. Each part has to stay within
    // MaxEntrySize, so that only the sum is at fault.
    const std::string part(PhoneNumbersManager::MaxUnpackedSize / 3 + 1, '0');
    struct Case {
        const char* what;
        std::vector<ZipWriter::Entry> entries;
        const char* failure;
    };
    const std::vector<Case> cases = {
        {"too many entries", manyEntries, "holds too many entries"},
        {"one entry too large", {{"PhoneNumberMetadata.xml", bigEntry}}, "is too large"},
        {"too large together",
         {{"PhoneNumberMetadata.xml", part}, {"PhoneNumberAlternateFormats.xml", part}, {"ShortNumberMetadata.xml", part}},
         "unpacks too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZipWriter::WriteFile(Source(), c.entries);
        engine::LogRecorder log;
        EXPECT_TRUE(Load());
        const auto errors = log.Messages(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.failure), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].rfind(FailureLine("InvalidDataException: "), 0), 0u) << errors[0];
        EXPECT_TRUE(fs::is_empty(Unpacked()));
        EXPECT_FALSE(fs::exists(Directory()));
    }
}

TEST_F(PhoneNumbersTest, CopyOverrideDirectoryReplacesTheTargetWithTheSourceFiles) {
    const fs::path source = _cache.Path() / "source";
    const fs::path target = _cache.Path() / "target";
    TempDirectory::WriteText(source / "a.xml", "a");
    TempDirectory::WriteText(source / "nested/b.xml", "b");
    TempDirectory::WriteText(target / "old.xml", "old");
    // The link points at a regular file that is itself copied, so its absence from the target
    // shows that links are skipped for being links, not for a bad destination.
    fs::create_symlink(source / "a.xml", source / "link.xml");

    PhoneNumbersManager::CopyOverrideDirectory(source.string(), target.string());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target))
        names.push_back(entry.path().filename().string());
    // Iteration order is unspecified, but one expected name makes the comparison independent of
    // it. It also shows that old.xml was removed and the nested folder left out.
    EXPECT_EQ(names, std::vector<std::string>{"a.xml"}) << "files directly inside only, no links";
    EXPECT_EQ(TempDirectory::ReadText(target / "a.xml"), "a");

    try {
        // A relative path is passed on purpose: the message must name it in absolute form.
        PhoneNumbersManager::CopyOverrideDirectory("missing-source", target.string());
        FAIL() << "expected a missing source to fail";
    } catch (const base::DirectoryNotFoundException& e) {
        EXPECT_EQ(e.Message(), "Source directory not found: " + fs::absolute("missing-source").string());
    }
    EXPECT_TRUE(fs::exists(target / "a.xml")) << "a missing source leaves the target alone";
}

// The archive and the country names the build ships, with the library.
class ShippedPhoneNumbersTest : public PhoneNumbersTest {
protected:
    // The base SetUp comes first because Load() needs its engine, and the archive must be in place
    // before Load() reads it. A failed ASSERT here keeps the test body from running, so tests can
    // rely on loaded data.
    void SetUp() override {
        PhoneNumbersTest::SetUp();
        ShipBuiltArchive();
        _names = LocaleData::Load(QL_LOCALE_DATA);
        ASSERT_TRUE(Load(_names));
        ASSERT_TRUE(PhoneNumbersManager::IsLiteLoaded());
    }

    std::shared_ptr<LocaleData> _names;
};

TEST_F(ShippedPhoneNumbersTest, TheShippedArchiveHoldsTheLibrarysThreeFiles) {
    for (const char* name : {"PhoneNumberMetadata.xml", "PhoneNumberAlternateFormats.xml", "ShortNumberMetadata.xml"}) {
        const std::string text = TempDirectory::ReadText(Directory() / name);
        EXPECT_EQ(text.rfind("<?xml", 0), 0u) << name;
        EXPECT_NE(text.find("<territory id="), std::string::npos) << name;
    }
    const std::string metadata = TempDirectory::ReadText(Directory() / "PhoneNumberMetadata.xml");
    EXPECT_NE(metadata.find("<territory id=\"US\" countryCode=\"1\" mainCountryForCode=\"true\""), std::string::npos);
}

TEST_F(ShippedPhoneNumbersTest, CountriesComeInCallingCodeOrderWithEachCodesMainRegionFirst) {
    const auto countries = _manager->GetCountries();
    ASSERT_GT(countries.size(), 200u);
    // Equal neighbours are allowed because regions share calling codes: US and AG both have 1.
    // Within such a group the main region leads, hence US at the front.
    for (size_t i = 1; i < countries.size(); ++i)
        EXPECT_LE(countries[i - 1].Code, countries[i].Code) << *countries[i].Region;
    EXPECT_EQ(countries.front(), (PhoneNumberCountry{1, "US"}));
    size_t regions = 0;
    // Counts the regions that have an entry in the shipped names; equality with the list size
    // means that none lacks one.
    for (const auto& country : countries)
        regions += _names->Contains(*country.Region) ? 1 : 0;
    EXPECT_EQ(regions, countries.size()) << "every region has names and none is a non-geographic code";

    struct Case {
        int code;
        const char* region;
    };
    for (const Case c : {Case{1, "US"}, Case{7, "RU"}, Case{44, "GB"}, Case{61, "AU"}, Case{262, "RE"}})
        EXPECT_EQ(_manager->GetCountry(c.code), (PhoneNumberCountry{c.code, c.region})) << c.code;
    EXPECT_EQ(_manager->GetCountry(800), PhoneNumberCountry::Invalid) << "+800 is no country";
    EXPECT_EQ(_manager->GetCountry(0), PhoneNumberCountry::Invalid);

    // Region lookup ignores case and answers with the upper-case code. Unknown and empty codes
    // give Invalid and do not throw.
    EXPECT_EQ(_manager->GetCountry("gb"), (PhoneNumberCountry{44, "GB"}));
    EXPECT_EQ(_manager->GetCountry("Ag"), (PhoneNumberCountry{1, "AG"}));
    EXPECT_EQ(_manager->GetCountry("XX"), PhoneNumberCountry::Invalid);
    EXPECT_EQ(_manager->GetCountry(""), PhoneNumberCountry::Invalid);
}

TEST_F(ShippedPhoneNumbersTest, TypedNumbersSplitIntoCountryAndNationalNumber) {
    struct Case {
        std::string value;
        bool parses;
        std::optional<std::string> number;
        PhoneNumberCountry country;
    };
    // Only text with a leading international prefix parses, as no default region is given; "0044"
    // does not count as one. "+800" shows that parsing can succeed with a national number and
    // still yield no country.
    const std::vector<Case> cases = {
        {"+1 650-253-0000", true, "6502530000", {1, "US"}},
        {"tel: +44 (20) 7946 0958.", true, "2079460958", {44, "GB"}},
        {"+7 912 345-67-89", true, "9123456789", {7, "RU"}},
        {"+800 1234 5678", true, "12345678", PhoneNumberCountry::Invalid},
        {"650-253-0000", false, std::nullopt, PhoneNumberCountry::Invalid},
        {"0044 20 7946 0958", false, std::nullopt, PhoneNumberCountry::Invalid},
        {"+", false, std::nullopt, PhoneNumberCountry::Invalid},
        {"", false, std::nullopt, PhoneNumberCountry::Invalid},
        {"call me", false, std::nullopt, PhoneNumberCountry::Invalid},
    };
    engine::LogRecorder log;
    for (const auto& c : cases) {
        // Both outputs start with leftover values, so a failing call must clear them to pass; one
        // that merely returned false would leave "stale" and ZZ behind.
        std::optional<std::string> number = "stale";
        PhoneNumberCountry country{99, "ZZ"};
        EXPECT_EQ(_manager->TryGetPhoneNumber(c.value, number, country), c.parses) << c.value;
        EXPECT_EQ(number, c.number) << c.value;
        EXPECT_EQ(country, c.country) << c.value;
    }
    EXPECT_TRUE(log.Entries().empty()) << "phone numbers are never logged";
}

TEST_F(ShippedPhoneNumbersTest, NumbersAreValidatedWithTheRegionAsDefault) {
    struct Case {
        const char* number;
        PhoneNumberCountry region;
        bool valid;
    };
    // The same British digits are valid for GB and invalid for US, while a leading +44 overrides
    // the given region. {44, "US"} passes with an American number, so the region text decides and
    // not the code beside it.
    const std::vector<Case> cases = {
        {"650 253 0000", {1, "US"}, true},
        {"650 253 000", {1, "US"}, false},
        {"020 7946 0958", {44, "GB"}, true},
        {"020 7946 0958", {1, "US"}, false},
        {"+44 20 7946 0958", {1, "US"}, true},
        {"650 253 0000", {44, "US"}, true},
        {"6502530000", PhoneNumberCountry::Invalid, false},
        {"not a number", {1, "US"}, false},
        {"", {1, "US"}, false},
    };
    engine::LogRecorder log;
    for (const auto& c : cases)
        EXPECT_EQ(_manager->IsPhoneNumberValid(c.number, c.region), c.valid)
            << c.number << " in " << c.region.Region.value_or("none");
    EXPECT_TRUE(log.Entries().empty()) << "phone numbers are never logged";
}

TEST_F(ShippedPhoneNumbersTest, ShippedCountryNamesComeInTheAppsLanguages) {
    CultureInfo::SetCurrentCulture(CultureInfo::GetCultureInfo("en"));
    EXPECT_EQ(_manager->GetCountryName("US", "en"), "United States");
    EXPECT_EQ(_manager->GetCountryName("US", "pl"), "Stany Zjednoczone");
    EXPECT_EQ(_manager->GetCountryName("DE", "pt"), "Alemanha");
    EXPECT_EQ(_manager->GetCountryName("DE", "ja"), "Germany") << "a language the app does not ship";
    // EXPECT_FALSE on an optional asks whether a value is present, so this expects no name at all,
    // which differs from an empty one.
    EXPECT_FALSE(_manager->GetCountryName("XX", "en"));
    EXPECT_FALSE(_manager->GetCountryName("001", "en"));
}

// Names from a hand-written asset: a reference ("*en"), an empty name, an
// entry without English and one with a reference to a missing key.
constexpr const char* kNames = R"({"Entries":[
  {"CountryCode":"DE","_keys":["de","en","pt","fr"],"_values":["Deutschland","Germany","*en",""]},
  {"CountryCode":"BR","_keys":["pt"],"_values":["Brasil"]},
  {"CountryCode":"XK","_keys":["en","sq"],"_values":["Kosovo","*zz"]}
]})";

TEST_F(PhoneNumbersTest, CountryNamesFallBackToTheDeviceLanguageThenEnglish) {
    ASSERT_TRUE(Load(LocaleData::FromJson(kNames)));
    struct Case {
        const char* device;
        const char* region;
        const char* language;
        std::optional<std::string> name;
    };
    // The requested language is tried first, then the device's, then English. An entry with no
    // name in any of them gives an empty string, while a region without an entry gives nullopt.
    // For "pt", "DE", "ja": no Japanese name, the device's Portuguese is "*en", and that leads to
    // "Germany".
    const std::vector<Case> cases = {
        {"pl", "DE", "de", "Deutschland"},
        {"pl", "DE", "fr", ""},              // an empty name is a name
        {"pl", "DE", "pt", "Germany"},       // "*en" is the English name
        {"pt", "DE", "ja", "Germany"},       // the device's Portuguese refers to English
        {"de", "DE", "ja", "Deutschland"},   // the device language comes before English
        {"pl", "DE", "ja", "Germany"},       // then English
        {"pt", "BR", "ja", "Brasil"},
        {"pl", "BR", "ja", ""},              // no name in any of the three
        {"en", "BR", "en", ""},
        {"pl", "GB", "en", std::nullopt},    // no entry at all
        {"pl", "", "en", std::nullopt},
    };
    for (const auto& c : cases) {
        CultureInfo::SetCurrentCulture(CultureInfo::GetCultureInfo(c.device));
        EXPECT_EQ(_manager->GetCountryName(c.region, c.language), c.name)
            << c.region << " in " << c.language << " on a " << c.device << " device";
    }
    CultureInfo::SetCurrentCulture(CultureInfo::GetCultureInfo("en"));
    EXPECT_EQ(_manager->GetCountryName("XK", "en"), "Kosovo");
    // A reference to a key the entry lacks throws and does not fall back to English, even though
    // the same entry has an English name.
    EXPECT_THROW(_manager->GetCountryName("XK", "sq"), base::KeyNotFoundException);
    EXPECT_TRUE(_manager->GetCountryNames("GB").empty());
}

TEST(LocaleDataTest, EntriesRebuildFromTheirListsAndRefillThemOnSaving) {
    // DE has three keys but two values, so "fr" has no partner and is dropped on loading.
    auto data = LocaleData::FromJson(R"({"Entries":[
      {"CountryCode":"DE","_keys":["de","en","fr"],"_values":["Deutschland","Germany"]},
      {"_keys":["en"],"_values":["Nowhere"]}
    ]})");
    EXPECT_EQ(data->GetNames("DE"), (LocaleNames{{"de", "Deutschland"}, {"en", "Germany"}}))
        << "pairs up to the shorter list";
    EXPECT_TRUE(data->Contains("")) << "an entry without a code is keyed by the empty text";
    EXPECT_FALSE(data->Contains("FR"));
    EXPECT_TRUE(data->GetNames("FR").empty());
    EXPECT_EQ(data->Entries[0].ToString(), "LocaleDataEntry: countryCode=(DE) entries=(de=Deutschland, en=Germany)");

    // Only Names is changed here. ToJson() rebuilds Keys from it, so the check on Keys has to come
    // after saving: "pt" is now in the list and the unpaired "fr" is gone.
    data->Entries[0].Names.emplace_back("pt", "Alemanha");
    const auto saved = LocaleData::FromJson(data->ToJson());
    EXPECT_EQ(data->Entries[0].Keys, (std::vector<std::string>{"de", "en", "pt"}));
    EXPECT_EQ(saved->GetNames("DE"), (LocaleNames{{"de", "Deutschland"}, {"en", "Germany"}, {"pt", "Alemanha"}}));

    // Two entries with the same country code are refused as a bad argument; neither one silently
    // wins.
    EXPECT_THROW(LocaleData::FromJson(R"({"Entries":[{"CountryCode":"DE"},{"CountryCode":"DE"}]})"),
                 base::ArgumentException);
    EXPECT_THROW(LocaleData::FromJson("not json"), base::ArgumentException);
    EXPECT_THROW(LocaleData::Load("/nonexistent/LocaleData.json"), base::FileNotFoundException);
}

}  // namespace
}  // namespace ql
