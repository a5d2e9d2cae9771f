#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"

namespace ql::engine {
class Coroutine;
}

namespace ql {

// The device's local notifications: channels, and notifications scheduled
// by id that fire at their time (kept in UTC; a local or unspecified time is
// converted) with the intent data they were given. They are kept in a JSON
// file, replaced through a temporary file and a rename, so that they
// outlive the process; a later process reads them back and fires what fell
// due meanwhile. Due notifications are looked for on every engine frame once
// Start ran.
//
// Threading: main thread only.
class LocalNotificationService {
public:
    struct Channel {
        std::string Id;
        std::string Name;
        std::string Description;
        int Importance = 3;
    };

    struct Notification {
        int Id = 0;
        std::string ChannelId;
        std::string Text;
        base::DateTime FireTime;
        std::string IntentData;
        bool AutoCancel = false;
        bool ShowInForeground = true;
    };

    enum class Status { Unknown, Scheduled, Delivered };

    using Clock = std::function<base::DateTime()>;
    using FireCallback = std::function<void(const Notification&)>;

    // Reads the file when there is one; an unreadable one is moved aside.
    explicit LocalNotificationService(std::filesystem::path file, Clock clock = &base::DateTime::UtcNow);
    ~LocalNotificationService();
    LocalNotificationService(const LocalNotificationService&) = delete;
    LocalNotificationService& operator=(const LocalNotificationService&) = delete;

    // A channel of the same id is replaced.
    void RegisterChannel(const Channel& channel);
    const std::vector<Channel>& Channels() const { return _channels; }

    Status GetStatus(int id) const;
    // A new notification with its id, on a registered channel
    // (InvalidOperationException otherwise); one of the same id is replaced.
    void Send(const Notification& notification);
    // Replaces the scheduled notification of that id; nothing when none is.
    void UpdateScheduled(const Notification& notification);
    // Removes the notification of that id, scheduled or delivered.
    void Cancel(int id);
    std::vector<Notification> Notifications() const;

    // Called with each notification as it fires.
    void SetFireCallback(FireCallback callback) { _onFire = std::move(callback); }
    // Fires every scheduled notification whose time has come, in order of
    // time; each is then delivered, and kept until it is cancelled.
    void DeliverDue();
    // Looks for due notifications on every frame until Stop.
    void Start();
    void Stop();

private:
    struct Entry {
        Notification Value;
        bool Delivered = false;
    };

    void Load();
    void Save() const;
    Entry* Find(int id);
    const Entry* Find(int id) const;

    std::filesystem::path _file;
    Clock _clock;
    std::vector<Channel> _channels;
    std::vector<Entry> _entries;
    FireCallback _onFire;
    std::shared_ptr<engine::Coroutine> _routine;
};

}  // namespace ql
