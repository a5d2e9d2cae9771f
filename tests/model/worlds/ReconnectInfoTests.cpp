// The room offered again after a reconnection: how it is built and updated,
// the loading screen it gives, and its value in a real settings file that
// outlives the engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/commands/RoomAddress.h"
#include "base/Task.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/ScriptableObject.h"
#include "model/worlds/LoadingInfo.h"
#include "model/worlds/ReconnectInfo.h"
#include "model/worlds/ReconnectInfoSetting.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Models_generated.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using engine::PlayerPrefs;
using fbs::room::RoomType;
using OptionalString = std::optional<std::string>;

std::shared_ptr<RoomAddress> Address(OptionalString value, RoomType type = RoomType::ThreeD) {
    return std::make_shared<RoomAddress>(RoomAddressType::RoomId, std::move(value), std::string("Bay"),
                                         std::nullopt, type);
}

std::string Describe(const OptionalString& text) {
    return text ? "'" + *text + "'" : "<none>";
}

TEST(ReconnectInfoTest, TheJoinRemembersTheLoadingScreensIconAndName) {
    const auto address = Address("w-bay");
    const LoadingInfo loading(std::string("w-bay"), "https://cdn.test/bay-small.png", std::string("Bay"));
    const ReconnectInfo info(loading, address);
    EXPECT_EQ(info.ThumbnailUrl, "https://cdn.test/bay-small.png");
    EXPECT_EQ(info.Address, address);
    EXPECT_EQ(info.RoomName, "Bay");
}

// The rejoin's loading screen needs a picture and a place to go; it is a
// plain place, never a cancellable world.
TEST(ReconnectInfoTest, OnlyAThumbnailAndAnAddressGiveALoadingScreen) {
    struct Case {
        OptionalString thumbnail;
        bool hasAddress;
        OptionalString addressValue;
        OptionalString roomName;
        bool loads;
    } const cases[] = {
        {"https://cdn.test/t.png", true, "w-bay", "Bay", true},
        {"https://cdn.test/t.png", true, "w-bay", std::nullopt, true},
        {"https://cdn.test/t.png", true, std::nullopt, "Bay", true},
        {"", true, "w-bay", "Bay", false},
        {std::nullopt, true, "w-bay", "Bay", false},
        {"https://cdn.test/t.png", false, std::nullopt, "Bay", false},
        {std::nullopt, false, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("thumbnail " + Describe(c.thumbnail) + ", address " +
                     (c.hasAddress ? Describe(c.addressValue) : "none") + ", name " + Describe(c.roomName));
        const ReconnectInfo info(c.thumbnail, c.hasAddress ? Address(c.addressValue) : nullptr, c.roomName);
        const auto loading = info.LoadingInfo();
        ASSERT_EQ(loading != nullptr, c.loads);
        if (!loading)
            continue;
        EXPECT_EQ(loading->Id(), c.addressValue);
        EXPECT_EQ(loading->IconUrl(), *c.thumbnail);
        EXPECT_EQ(loading->Name(), c.roomName.value_or(""));
        EXPECT_EQ(loading->ImageUrl(), std::nullopt);
        EXPECT_EQ(loading->OwnerName(), "");
        EXPECT_FALSE(loading->ShowBetaWarning());
        EXPECT_FALSE(loading->IsCancellable());
    }
}

// A loaded room replaces only what it knows: a non-empty thumbnail (else a
// non-empty image), an address, a non-empty name.
TEST(ReconnectInfoTest, ALoadedRoomReplacesOnlyWhatItKnows) {
    const auto before = Address("w-old");
    const auto after = Address("r-new", RoomType::Quillmar);
    struct Case {
        const char* what;
        std::shared_ptr<RoomAddress> address;
        OptionalString thumbnail;
        OptionalString image;
        OptionalString name;
        OptionalString keptThumbnail;
        std::shared_ptr<RoomAddress> keptAddress;
        OptionalString keptName;
    } const cases[] = {
        {"everything", after, "t.png", "i.png", "New", "t.png", after, "New"},
        {"the image without a thumbnail", nullptr, std::nullopt, "i.png", "New", "i.png", before, "New"},
        {"the image beside an empty thumbnail", nullptr, "", "i.png", std::nullopt, "i.png", before, "Old"},
        {"an empty name", after, std::nullopt, std::nullopt, "", "old.png", after, "Old"},
        {"no name", nullptr, "", "", std::nullopt, "old.png", before, "Old"},
        {"a blank name", nullptr, std::nullopt, std::nullopt, " ", "old.png", before, " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReconnectInfo info(std::string("old.png"), before, std::string("Old"));
        EXPECT_EQ(&info.UpdateWith(c.address, c.thumbnail, c.image, c.name), &info);
        EXPECT_EQ(info.ThumbnailUrl, c.keptThumbnail);
        EXPECT_EQ(info.Address, c.keptAddress);
        EXPECT_EQ(info.RoomName, c.keptName);
    }
}

// The settings over a persistent folder that outlives each engine, with the
// credentials beside it, so a value written by one run is read by the next
// from the file on disk.
class ReconnectInfoSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        CredentialStorage::SetCurrent(
            std::make_shared<FileCredentialStore>(_dir.Path() / "credentials.json"));
        Start();
    }
    void TearDown() override {
        Stop();
        CredentialStorage::SetCurrent(nullptr);
    }

    void Start() {
        engine::Engine::Options options;
        options.persistentDataPath = _dir.Path() / "persistent";
        _engine = std::make_unique<engine::Engine>(options);
        _settings = engine::ScriptableObject::CreateInstance<Settings>();
        ASSERT_TRUE(_settings->BindAsync(nullptr).IsCompletedSuccessfully());
    }
    // Unloading the settings saves the store; the engine takes what is in
    // memory with it.
    void Stop() {
        if (_settings)
            _settings->Unbind();
        _settings.reset();
        _engine.reset();
    }
    void Restart() {
        Stop();
        Start();
    }
    // Logged exceptions: a value that does not read is logged as one.
    std::size_t Errors() const { return _log.Messages(engine::LogType::Exception).size(); }

    test::TempDirectory _dir;
    std::unique_ptr<engine::Engine> _engine;
    std::shared_ptr<Settings> _settings;
    engine::LogRecorder _log;
};

TEST_F(ReconnectInfoSettingTest, TheOfferSurvivesARestartThroughTheSettingsFile) {
    EXPECT_FALSE(ReconnectInfoSetting::Get());
    // Every field of the address, a code name with its raw id among them.
    const auto address = std::make_shared<RoomAddress>(
        std::string("bay-pier"), RoomAddressType::CodeName, RoomType::ThreeDPrivate,
        std::string("Bay \"pier\""), std::string("inst-2"), std::string("room-9"), std::string("w-bay"));
    ReconnectInfoSetting::Set(
        ReconnectInfo(std::string("https://cdn.test/bay-small.png"), address, std::string("Dee's pier ✓")));
    Restart();
    ASSERT_TRUE(std::filesystem::is_regular_file(PlayerPrefs::FilePath()));

    const auto stored = ReconnectInfoSetting::Get();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ThumbnailUrl, "https://cdn.test/bay-small.png");
    EXPECT_EQ(stored->RoomName, "Dee's pier ✓");
    ASSERT_TRUE(stored->Address);
    const RoomAddress& read = *stored->Address;
    EXPECT_EQ(read.Value(), "bay-pier");
    EXPECT_EQ(read.Type(), RoomAddressType::CodeName);
    EXPECT_EQ(read.RoomType(), RoomType::ThreeDPrivate);
    EXPECT_EQ(read.Name(), "Bay \"pier\"");
    EXPECT_EQ(read.InstanceId(), "inst-2");
    EXPECT_EQ(read.DestinationId(), "room-9");
    EXPECT_EQ(read.RawRoomId(), "w-bay");
    EXPECT_TRUE(read.IsWorld());
    EXPECT_EQ(Errors(), 0u);

    // Absent texts stay absent rather than turning empty.
    ReconnectInfoSetting::Set(ReconnectInfo(
        std::nullopt, std::make_shared<RoomAddress>(RoomAddressType::UserId, std::nullopt), std::nullopt));
    Restart();
    const auto sparse = ReconnectInfoSetting::Get();
    ASSERT_TRUE(sparse && sparse->Address);
    EXPECT_EQ(sparse->ThumbnailUrl, std::nullopt);
    EXPECT_EQ(sparse->RoomName, std::nullopt);
    EXPECT_EQ(sparse->Address->Value(), std::nullopt);
    EXPECT_EQ(sparse->Address->Type(), RoomAddressType::UserId);
    EXPECT_EQ(sparse->Address->Name(), std::nullopt);
    EXPECT_EQ(sparse->Address->InstanceId(), std::nullopt);
    EXPECT_EQ(sparse->Address->RawRoomId(), std::nullopt);
}

// The stored form is the one earlier runs wrote: fields by name, enums as
// numbers, none as null.
TEST_F(ReconnectInfoSettingTest, TheOfferIsStoredAsJsonWithItsFieldsByName) {
    ReconnectInfoSetting::Set(ReconnectInfo(std::string("t.png"), Address("w-bay"), std::nullopt));
    EXPECT_EQ(PlayerPrefs::GetString(Settings::ReconnectInfoKey),
              R"({"Address":{"DestinationId":null,"InstanceId":null,"Name":"Bay","RawRoomId":"w-bay",)"
              R"("RoomType":4,"Type":1,"Value":"w-bay"},"RoomName":null,"ThumbnailUrl":"t.png"})");
    ReconnectInfoSetting::Set(ReconnectInfo(std::string("t.png"), nullptr, std::string("Bay")));
    EXPECT_EQ(PlayerPrefs::GetString(Settings::ReconnectInfoKey),
              R"({"Address":null,"RoomName":"Bay","ThumbnailUrl":"t.png"})");

    // A record that lacks a field reads it as none.
    PlayerPrefs::SetString(Settings::ReconnectInfoKey, R"({"RoomName":"Bay"})");
    const auto partial = ReconnectInfoSetting::Get();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->RoomName, "Bay");
    EXPECT_EQ(partial->ThumbnailUrl, std::nullopt);
    EXPECT_EQ(partial->Address, nullptr);

    ReconnectInfoSetting::Set(std::nullopt);
    EXPECT_TRUE(PlayerPrefs::HasKey(Settings::ReconnectInfoKey));
    EXPECT_EQ(PlayerPrefs::GetString(Settings::ReconnectInfoKey, "x"), "");
    EXPECT_FALSE(ReconnectInfoSetting::Get());
    EXPECT_EQ(Errors(), 0u);
}

// Whatever a damaged file holds under the key, the next run reads no offer
// and logs why, instead of offering a room it cannot name.
TEST_F(ReconnectInfoSettingTest, ABrokenValueReadsAsNoneAfterARestart) {
    const char* broken[] = {
        "{oops",
        "[]",
        "\"w-bay\"",
        R"({"ThumbnailUrl":5})",
        R"({"Address":"w-bay"})",
        R"({"Address":{"Value":"w-bay","RoomType":4}})",
        R"({"Address":{"Value":"w-bay","Type":"1","RoomType":4}})",
        R"({"Address":{"Value":"w-bay","Type":3,"RoomType":4}})",
        R"({"Address":{"Value":"w-bay","Type":1,"RoomType":3}})",
        R"({"Address":{"Value":"w-bay","Type":1,"RoomType":260}})",
        R"({"Address":{"Value":"w-bay","Type":4294967297,"RoomType":4}})",
        R"({"Address":{"Value":"w-bay","Type":1.0,"RoomType":4}})",
        R"({"Address":{"Value":7,"Type":1,"RoomType":4}})",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        PlayerPrefs::SetString(Settings::ReconnectInfoKey, text);
        Restart();
        _log.Clear();
        EXPECT_FALSE(ReconnectInfoSetting::Get());
        EXPECT_EQ(Errors(), 1u);
    }
    // A stored null is no offer either.
    PlayerPrefs::SetString(Settings::ReconnectInfoKey, "null");
    EXPECT_FALSE(ReconnectInfoSetting::Get());

    // A value that reads still reads after them.
    ReconnectInfoSetting::Set(ReconnectInfo(std::string("t.png"), Address("w-bay"), std::string("Bay")));
    Restart();
    ASSERT_TRUE(ReconnectInfoSetting::Get());
    EXPECT_EQ(ReconnectInfoSetting::Get()->LoadingInfo()->Id(), "w-bay");
}

TEST_F(ReconnectInfoSettingTest, SigningOutForgetsTheOffer) {
    Settings::SetDeviceId("device-1");
    ReconnectInfoSetting::Set(ReconnectInfo(std::string("t.png"), Address("w-bay"), std::string("Bay")));
    Settings::ClearUserData();
    Restart();
    EXPECT_FALSE(ReconnectInfoSetting::Get());
    EXPECT_EQ(Settings::DeviceId(), "device-1");
}

}  // namespace
}  // namespace ql
