// Local notifications: their stored description, and the device scheduler
// over the local-notification service, whose file lives in a temporary
// folder and is read again by a new service as after a restart.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "core/async/Async.h"
#include "engine/Engine.h"
#include "model/notifications/LocalNotification.h"
#include "model/notifications/NotificationScheduler.h"
#include "platform/notifications/LocalNotificationService.h"
#include "tests/support/TempDirectory.h"

namespace ql::Notifications {
namespace {

using namespace std::chrono_literals;
using Service = LocalNotificationService;

TEST(LocalNotificationTest, TheStoredFormHasFourMembersInOrderWithNullForAbsentText) {
    const LocalNotification energy{LocalNotifications::EnergyRefill, "Your energy is full!", std::nullopt,
                                   "quillmar://room/night-owls"};
    // Compared as exact text, so the member order, the numeric kind and the written-out null are
    // all fixed by this check.
    EXPECT_EQ(energy.ToJson(),
              R"({"LocalNotificationType":0,"Message":"Your energy is full!","MediaUrl":null,)"
              R"("DeeplinkUrl":"quillmar://room/night-owls"})");

    // The round trip covers an empty message, an image without a deep link, escaped quotes and a
    // two-byte UTF-8 character.
    const LocalNotification cases[] = {
        energy,
        {LocalNotifications::EnergyRefill, "", "https://cdn.example/heads-up.png", std::nullopt},
        {LocalNotifications::EnergyRefill, "\"quoted\" \xC3\xA9", std::nullopt, std::nullopt},
    };
    for (const auto& notification : cases)
        EXPECT_EQ(LocalNotification::FromJson(notification.ToJson()), notification) << notification.ToJson();
}

TEST(LocalNotificationTest, DataWrittenByAnotherVersionIsReadAsFarAsItGoes) {
    // Members added later are passed over; text members left out read as none.
    EXPECT_EQ(LocalNotification::FromJson(R"({"LocalNotificationType":0,"Message":"x","Badge":3})"),
              (LocalNotification{LocalNotifications::EnergyRefill, "x", std::nullopt, std::nullopt}));
    const auto later = LocalNotification::FromJson(R"({"LocalNotificationType":4,"Message":"y","MediaUrl":null})");
    EXPECT_EQ(static_cast<int>(later.LocalNotificationType), 4);
    EXPECT_EQ(ToServerIdentifier(later.LocalNotificationType), "unknown/unknown") << "a kind no setting governs";
}

TEST(LocalNotificationTest, UnreadableDataIsAnArgumentError) {
    // In turn: nothing, no JSON, a missing kind, and a kind written as text instead of a number.
    for (const char* text : {"", "not json", R"({"Message":"x"})", R"({"LocalNotificationType":"0","Message":"x"})"})
        EXPECT_THROW(LocalNotification::FromJson(text), base::ArgumentException) << text;
}

TEST(LocalNotificationTest, EachKindNamesItsSetting) {
    // Stored data holds this number, so changing it would make data already written name another
    // kind.
    EXPECT_EQ(static_cast<int>(LocalNotifications::EnergyRefill), 0);
    EXPECT_EQ(ToServerIdentifier(LocalNotifications::EnergyRefill), "events/energy-full");
    EXPECT_EQ(ToServerIdentifier(static_cast<LocalNotifications>(7)), "unknown/unknown");
}

// Time has two sources here: _now is the service's clock and moves only when a test assigns it,
// while RunFrames gives the service the frames on which it notices what is due.
class DeviceSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Options options;
        // Both engine folders sit below the temporary folder as directories, which leaves the
        // notification file as the one regular file at its top.
        options.temporaryCachePath = _folder.Path() / "cache";
        options.persistentDataPath = _folder.Path() / "data";
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
        Restart();
    }
    // Reverse order of SetUp: the scheduler lets go of the service, then the service ends while
    // the async layer and engine still exist.
    void TearDown() override {
        _scheduler.reset();
        _service.reset();
        Async::Unload();
        _engine.reset();
    }

    // A new service over the same file, as a new process would have.
    void Restart() {
        // The scheduler shares ownership of the service, so both are released before a new service
        // opens the file; otherwise two would be alive over it.
        _scheduler.reset();
        _service.reset();
        // The clock captures the fixture and reads _now on each call, so a later assignment takes
        // effect without a restart.
        _service = std::make_shared<Service>(File(), [this] { return _now; });
        // Callback and channel are in place before Start, so a notification that is due at once
        // finds both.
        _service->SetFireCallback([this](const Service::Notification& n) { _fired.push_back(n); });
        _scheduler = std::make_unique<DeviceNotificationScheduler>(_service);
        _scheduler->Initialize();
        _service->Start();
    }
    std::filesystem::path File() const { return _folder.Path() / "local-notifications.json"; }
    // The condition is never met, so the run lasts the given number of frames, with 10 s as its
    // limit.
    void RunFrames(int frames) { _engine->RunUntil([] { return false; }, frames, 10s, 1.0f / 60, 0ms); }
    static base::DateTime At(int hour, int minute) { return {2026, 12, 28, hour, minute, 0, base::DateTimeKind::Utc}; }

    test::TempDirectory _folder;
    std::unique_ptr<engine::Engine> _engine;
    base::DateTime _now = At(9, 0);
    std::shared_ptr<Service> _service;
    std::unique_ptr<DeviceNotificationScheduler> _scheduler;
    std::vector<Service::Notification> _fired;
};

TEST_F(DeviceSchedulerTest, InitializingRegistersTheOneChannel) {
    // A second call, the first having come from Restart; the channel must not be listed twice.
    _scheduler->Initialize();
    ASSERT_EQ(_service->Channels().size(), 1u);
    const auto& channel = _service->Channels()[0];
    EXPECT_EQ(channel.Id, "quillmar_notification_channel");
    EXPECT_EQ(channel.Name, "Default");
    EXPECT_EQ(channel.Description, "Default for all notifications");
    EXPECT_EQ(channel.Importance, 3);
}

TEST_F(DeviceSchedulerTest, SchedulingAnIdTwiceReplacesItAndItOutlivesTheProcess) {
    _scheduler->ScheduleNotification(0, "first", At(10, 0), "data-1");
    _scheduler->ScheduleNotification(0, "second", At(11, 0), "data-2");
    // What is checked below comes from the file, since the service that took the two schedules is
    // gone.
    Restart();
    const auto held = _service->Notifications();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Id, 0);
    EXPECT_EQ(held[0].ChannelId, "quillmar_notification_channel");
    EXPECT_EQ(held[0].Text, "second");
    EXPECT_EQ(held[0].FireTime.Ticks(), At(11, 0).Ticks());
    EXPECT_EQ(held[0].IntentData, "data-2");
    EXPECT_TRUE(held[0].AutoCancel);
    EXPECT_FALSE(held[0].ShowInForeground);
    EXPECT_EQ(_service->GetStatus(0), Service::Status::Scheduled);
}

TEST_F(DeviceSchedulerTest, ANotificationFiresOnTheFramesOnceItsTimeHasCome) {
    _scheduler->ScheduleNotification(0, "energy", At(10, 0), "data-0");
    // One minute early nothing may fire; at 10:00 exactly it does, so the fire time itself counts
    // as due.
    _now = At(9, 59);
    RunFrames(3);
    EXPECT_TRUE(_fired.empty());
    _now = At(10, 0);
    RunFrames(3);
    ASSERT_EQ(_fired.size(), 1u) << "fired once, not on every frame";
    EXPECT_EQ(_fired[0].IntentData, "data-0");
    EXPECT_EQ(_service->GetStatus(0), Service::Status::Delivered);

    // Delivered, it is no longer scheduled: cancelling leaves it, and a new
    // schedule sends a fresh one.
    _scheduler->CancelScheduledNotification(0);
    EXPECT_EQ(_service->GetStatus(0), Service::Status::Delivered);
    _scheduler->ScheduleNotification(0, "again", At(12, 0), "data-1");
    EXPECT_EQ(_service->GetStatus(0), Service::Status::Scheduled);
    Restart();
    // The clock passes 12:00 only after the restart, so the notification that fires has been read
    // from the file.
    _now = At(13, 0);
    RunFrames(1);
    ASSERT_EQ(_fired.size(), 2u) << "what fell due while no process ran fires at the next start";
    EXPECT_EQ(_fired[1].Text, "again");
}

// The process's time zone for one test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // Copied into a string because setenv may invalidate the pointer getenv returned.
        if (const char* current = std::getenv("TZ"))
            _previous = current;
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ through tzset, so both ends of the scope call it.
        tzset();
    }
    ~ScopedTimeZone() {
        if (_previous)
            setenv("TZ", _previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set, in which case the destructor removes it instead of setting empty
    // text.
    std::optional<std::string> _previous;
};

TEST_F(DeviceSchedulerTest, AFireTimeGivenInLocalTimeFiresAtThatMoment) {
    // Set before any conversion: with Tokyo nine hours ahead, 10:00 UTC becomes 19:00 local.
    const ScopedTimeZone tokyo("Asia/Tokyo");
    const auto local = At(10, 0).ToLocalTime();
    ASSERT_NE(local.Ticks(), At(10, 0).Ticks()) << "the zone is ahead of UTC";
    _scheduler->ScheduleNotification(0, "energy", local, "data-0");
    // Taken as UTC, the local 19:00 would not fire at 10:00, which is what the two checks tell
    // apart.
    _now = At(9, 59);
    RunFrames(2);
    EXPECT_TRUE(_fired.empty());
    _now = At(10, 0);
    RunFrames(2);
    EXPECT_EQ(_fired.size(), 1u);

    _scheduler->ScheduleNotification(0, "again", At(12, 0).ToLocalTime(), "data-1");
    _scheduler->ScheduleNotification(0, "updated", At(11, 0).ToLocalTime(), "data-2");
    Restart();
    ASSERT_EQ(_service->Notifications().size(), 1u);
    EXPECT_EQ(_service->Notifications()[0].FireTime.Ticks(), At(11, 0).Ticks()) << "kept in UTC";
    _now = At(11, 0);
    RunFrames(2);
    ASSERT_EQ(_fired.size(), 2u);
    EXPECT_EQ(_fired[1].Text, "updated");
}

TEST_F(DeviceSchedulerTest, CancellingRemovesOnlyWhatIsScheduled) {
    _scheduler->CancelScheduledNotification(0);
    EXPECT_TRUE(_service->Notifications().empty());
    _scheduler->ScheduleNotification(0, "energy", At(10, 0), "data-0");
    _scheduler->CancelScheduledNotification(0);
    EXPECT_EQ(_service->GetStatus(0), Service::Status::Unknown);
    _now = At(12, 0);
    RunFrames(2);
    EXPECT_TRUE(_fired.empty());
    // Shows that the cancellation reached the file too, not just the running service.
    Restart();
    EXPECT_TRUE(_service->Notifications().empty());
}

TEST_F(DeviceSchedulerTest, TheServiceSendsOnlyOnARegisteredChannelAndKeepsItsFilePrivate) {
    // Sent to the service directly, since the scheduler would fill in its own channel.
    Service::Notification stray;
    stray.Id = 5;
    stray.ChannelId = "unregistered";
    stray.FireTime = At(10, 0);
    EXPECT_THROW(_service->Send(stray), base::InvalidOperationException);
    EXPECT_TRUE(_service->Notifications().empty());

    // With a registered channel, the update can fail to add it only because id 5 is not scheduled.
    stray.ChannelId = DeviceNotificationScheduler::ChannelId;
    _service->UpdateScheduled(stray);
    EXPECT_EQ(_service->GetStatus(5), Service::Status::Unknown) << "an update schedules nothing new";

    _scheduler->ScheduleNotification(0, "energy", At(10, 0), "data-0");
    const auto permissions = std::filesystem::status(File()).permissions();
    // Masked to the nine permission bits; the file must be readable and writable by its owner
    // alone, mode 0600.
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(_folder.Path()))
        if (entry.is_regular_file())
            ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left beside it";
}

TEST_F(DeviceSchedulerTest, AnUnreadableFileIsSetAsideAndTheServiceStartsEmpty) {
    _scheduler->ScheduleNotification(0, "energy", At(10, 0), "data-0");
    // The temporary stream closes at the end of the statement, so the cut-off JSON is on disk
    // before Restart reads it.
    std::ofstream(File(), std::ios::trunc) << "{\"channels\": [";
    Restart();
    EXPECT_EQ(_service->Notifications().size(), 0u);
    EXPECT_EQ(_service->Channels().size(), 1u) << "registered again by the scheduler";
    int asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(_folder.Path()))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            ++asideCount;
    EXPECT_EQ(asideCount, 1);
}

}  // namespace
}  // namespace ql::Notifications
