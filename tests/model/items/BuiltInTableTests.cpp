// The built-in descriptor tables: the archive the build packs, and damaged
// or partial archives written with libzip.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Log.h"
#include "engine/Debug.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/RegistrationDescriptorManager.h"
#include "protocol/Models_generated.h"
#include "tests/model/items/DescriptorFixtures.h"
#include "tests/support/ZipWriter.h"

namespace ql {
namespace {

using Ids = std::vector<std::string>;

// Reads a packed table as raw bytes; binary mode keeps them unchanged. A file that cannot be
// opened gives an empty string, not a failure, so a wrong path shows up only in the caller's
// checks.
std::string BuiltTable(const std::string& table) {
    std::ifstream in(std::string(QL_BUILTIN_TABLES_DIR) + "/" + table + ".fb", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> TableLines(const engine::LogRecorder& log) {
    // Lines still queued in the log must reach the recorder before it is read.
    Log::Flush();
    std::vector<std::string> lines;
    // rfind from position 0 can match only at the start of the line, so this keeps the manager's
    // own lines, in logged order, and drops those of other modules.
    for (const auto& line : log.Messages(engine::LogType::Log))
        if (line.rfind("RegistrationDescriptorManager.", 0) == 0)
            lines.push_back(line);
    return lines;
}

class BuiltInTableTest : public test::DescriptorTest {
protected:
    // The level is set after the base set-up, so that the informational lines the tests compare
    // are let through.
    void SetUp() override {
        DescriptorTest::SetUp();
        Log::SetLevel(LogLevel::Info);
    }

    // An archive of the given entries in place of the built one.
    bool BindWith(const std::vector<test::ZipWriter::Entry>& entries) {
        // The archive has to be on disk before BindModules gets its path. The result is passed on
        // unasserted, since some tests expect the load to fail.
        const auto path = _persistent.Path() / "test.qlassets";
        test::ZipWriter::WriteFile(path.string(), entries);
        return BindModules(path);
    }

    // Gives null when the lookup fails, when it finds nothing and when the first descriptor is not
    // a T, so callers assert on the result before using it.
    template <class T>
    std::shared_ptr<const T> BuiltIn(const std::string& id) {
        DescriptorList found;
        if (!_registration->TryGetDescriptors(Ids{id}, &IsDescriptorOf<T>, found) || found.empty())
            return nullptr;
        return std::dynamic_pointer_cast<const T>(found.front());
    }
};

// Archives written by the tests store their tables under these paths.
constexpr const char* kClothingEntry = "cdn/item-descriptors/en/avatar_items.fb";
constexpr const char* kEmoteEntry = "cdn/item-descriptors/en/emotes.fb";

TEST_F(BuiltInTableTest, TheShippedArchiveHoldsTheClothingAndTheEmotes) {
    // The recorder has to exist before the modules bind, because the lines are written while the
    // tables load.
    engine::LogRecorder log;
    ASSERT_TRUE(BindModules());

    // Comparing the whole list also fixes the order, clothing before emotes, and rules out a third
    // line.
    EXPECT_EQ(TableLines(log),
              (Ids{"RegistrationDescriptorManager.LoadBuiltInTable.avatar_items: Loaded Builtin  (count=34)",
                   "RegistrationDescriptorManager.LoadBuiltInTable.emotes: Loaded Builtin  (count=12)"}));
    // The held counts equal the logged ones, so no two entries of a shipped table share an id.
    EXPECT_EQ(_registration->GetDescriptors<ClothingDescriptor>().size(), 34u);
    EXPECT_EQ(_registration->GetDescriptors<EmoteDescriptor>().size(), 12u);

    const auto skin = BuiltIn<ClothingDescriptor>("body-honey");
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->IsBuiltIn());
    EXPECT_FALSE(skin->RequiresOwnership());
    EXPECT_TRUE(skin->IsHumanoid());
    EXPECT_EQ(skin->AssetVersion(), 2);
    // The front piece of this hair brings its back piece along as the one linked descriptor.
    const auto chain = CachedDescriptorLookups::GetDescriptorWithLinked<ClothingDescriptor>(
        _registration.get(), "hairfront-bob");
    ASSERT_EQ(chain.Linked.size(), 1u);
    EXPECT_EQ(chain.Linked[0]->Id(), "hairback-bob");

    const auto wave = BuiltIn<EmoteDescriptor>("wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->IsBuiltIn());
    EXPECT_EQ(wave->Name(), "Wave");
    EXPECT_EQ(wave->AssetVersion(), 4);
    // A built-in emote of a high rarity stays playable.
    const auto clap = BuiltIn<EmoteDescriptor>("clap");
    ASSERT_NE(clap, nullptr);
    EXPECT_EQ(clap->Rarity(), ItemRarity::Epic);
    EXPECT_FALSE(clap->IsRestricted());
}

TEST_F(BuiltInTableTest, AnAbsentTableIsSkippedWithoutALine) {
    engine::LogRecorder log;
    // The emotes entry is left out, and binding still succeeds without a warning.
    ASSERT_TRUE(BindWith({{kClothingEntry, BuiltTable("avatar_items")}}));

    EXPECT_EQ(
        TableLines(log),
        (Ids{"RegistrationDescriptorManager.LoadBuiltInTable.avatar_items: Loaded Builtin  (count=34)"}));
    EXPECT_TRUE(_registration->GetDescriptors<EmoteDescriptor>().empty());
    EXPECT_TRUE(log.Messages(engine::LogType::Warning).empty());
}

TEST_F(BuiltInTableTest, ALaterEntryWithAnIdAlreadyReadWins) {
    engine::LogRecorder log;
    ASSERT_TRUE(BindWith({{kClothingEntry, test::ReadFixtureText("table_duplicate_ids")}}));

    // The line counts entries read, not descriptors held: three entries are read, but two of them
    // share the id "dup", so two descriptors remain below.
    EXPECT_EQ(
        TableLines(log),
        (Ids{"RegistrationDescriptorManager.LoadBuiltInTable.avatar_items: Loaded Builtin  (count=3)"}));
    const auto dup = BuiltIn<ClothingDescriptor>("dup");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->Name(), "Second");
    EXPECT_EQ(_registration->GetDescriptors<ClothingDescriptor>().size(), 2u);
}

// Each refuses the whole file: nothing of it is held and the load step
// fails.
TEST_F(BuiltInTableTest, ADamagedTableRefusesTheFile) {
    struct Case {
        const char* what;
        std::string emotes;
    };
    // The explicit length 11 (4 bytes, then the 7 of "garbage") is needed because the literal
    // contains zero bytes, at which a plain C string would end.
    const std::vector<Case> cases = {
        {"an entry without its bytes", test::ReadFixtureText("table_entry_without_bytes")},
        {"an entry whose bytes are no descriptor", test::ReadFixtureText("table_damaged_entry")},
        {"a file that is no table", std::string("\x10\x00\x00\x00garbage", 11)},
        {"a file cut short", BuiltTable("emotes").substr(0, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest sets the fixture up once per test, so each case renews it by hand. The first
        // TearDown matches gtest's SetUp, and the last SetUp is matched by gtest's own TearDown.
        TearDown();
        SetUp();
        // Cleared so that a failure seen below belongs to this case and not to the one before.
        _loadFailure = nullptr;
        // The clothing table is intact in each case, so only the emotes can make the load fail.
        EXPECT_FALSE(BindWith({{kClothingEntry, BuiltTable("avatar_items")}, {kEmoteEntry, c.emotes}}));
        EXPECT_NE(_loadFailure, nullptr);
        EXPECT_TRUE(_registration->GetDescriptors<EmoteDescriptor>().empty());
    }
}

}  // namespace
}  // namespace ql
