/*
 * Schedules local notifications, fires them when their time comes and keeps them in a JSON file
 * across restarts. The constructor loads the file into two lists, channels and entries, and each
 * change to either list rewrites the whole file. Start runs a coroutine that calls DeliverDue
 * again and again; it marks due entries as delivered, saves, and only then calls the callback. A
 * channel must be registered before a notification can be sent on it.
 */
#include "platform/notifications/LocalNotificationService.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/DurableFile.h"
#include "base/Exceptions.h"
#include "core/Log.h"
#include "core/async/Async.h"
#include "engine/Coroutine.h"
#include "engine/Routine.h"

namespace ql {

namespace {

// 1 << 20 is 1,048,576 bytes, the limit handed to the read.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// Read and write for the owner only, since the file holds the notifications' texts and intent
// data.
constexpr mode_t kFileMode = 0600;

// Fire times are kept and compared in UTC, so that a time given in local
// time fires at its moment and reads back the same after a restart.
LocalNotificationService::Notification InUtc(LocalNotificationService::Notification notification) {
    // Ticks carry no time zone, so this must happen before a time is stored or compared by its
    // ticks.
    notification.FireTime = notification.FireTime.ToUniversalTime();
    return notification;
}

// Checks once before the first yield and again after each resume. It holds a plain pointer to the
// service, which is why the destructor has to stop it.
engine::Routine Poll(LocalNotificationService* service) {
    for (;;) {
        service->DeliverDue();
        co_yield nullptr;
    }
}

}  // namespace

LocalNotificationService::LocalNotificationService(std::filesystem::path file, Clock clock)
    : _file(std::move(file)), _clock(std::move(clock)) {
    Load();
}

LocalNotificationService::~LocalNotificationService() {
    Stop();
}

// Loads all or nothing: either both lists come from the file or both end up empty. A missing file
// is the normal first start and leaves no warning.
void LocalNotificationService::Load() {
    const auto read = base::DurableFile::Read(_file, kMaxFileBytes);
    if (read.Status == base::DurableFile::ReadStatus::Missing)
        return;
    try {
        // A failed read is thrown here so that it shares the handling of malformed content below.
        if (read.Status != base::DurableFile::ReadStatus::Ok)
            throw base::IOException(read.Error);
        const auto document = nlohmann::json::parse(read.Data);
        for (const auto& channel : document.at("channels"))
            _channels.push_back({channel.at("id").get<std::string>(), channel.at("name").get<std::string>(),
                                 channel.at("description").get<std::string>(), channel.at("importance").get<int>()});
        for (const auto& item : document.at("notifications")) {
            Entry entry;
            entry.Value.Id = item.at("id").get<int>();
            entry.Value.ChannelId = item.at("channel").get<std::string>();
            entry.Value.Text = item.at("text").get<std::string>();
            // Save wrote the ticks of a UTC time, so they are labelled as UTC and not converted
            // again.
            entry.Value.FireTime = base::DateTime(item.at("fireTicks").get<int64_t>(), base::DateTimeKind::Utc);
            entry.Value.IntentData = item.at("data").get<std::string>();
            entry.Value.AutoCancel = item.at("autoCancel").get<bool>();
            entry.Value.ShowInForeground = item.at("showInForeground").get<bool>();
            entry.Delivered = item.at("delivered").get<bool>();
            _entries.push_back(std::move(entry));
        }
    } catch (const std::exception& e) {
        // Parsing can fail halfway, say at the third notification with all channels already added,
        // so both lists are emptied.
        _channels.clear();
        _entries.clear();
        Log::Warning(std::string("LocalNotificationService: the stored notifications could not be read (") + e.what() +
                     "); they are set aside.");
        // The file is moved only when it was read but its content was malformed; after a failed
        // read it stays where it is.
        if (read.Status == base::DurableFile::ReadStatus::Ok)
            base::DurableFile::MoveAside(_file);
    }
}

// The field names must match those in Load. Load reads them with at(), which throws on a missing
// key, so a new field that is read the same way would make files written earlier fail as a whole.
void LocalNotificationService::Save() const {
    nlohmann::json channels = nlohmann::json::array();
    for (const auto& channel : _channels)
        channels.push_back({{"id", channel.Id},
                            {"name", channel.Name},
                            {"description", channel.Description},
                            {"importance", channel.Importance}});
    nlohmann::json notifications = nlohmann::json::array();
    for (const auto& entry : _entries)
        notifications.push_back({{"id", entry.Value.Id},
                                 {"channel", entry.Value.ChannelId},
                                 {"text", entry.Value.Text},
                                 {"fireTicks", entry.Value.FireTime.Ticks()},
                                 {"data", entry.Value.IntentData},
                                 {"autoCancel", entry.Value.AutoCancel},
                                 {"showInForeground", entry.Value.ShowInForeground},
                                 {"delivered", entry.Delivered}});
    const nlohmann::json document{{"channels", channels}, {"notifications", notifications}};
    base::DurableFile::Write(_file, document.dump(), kFileMode);
}

void LocalNotificationService::RegisterChannel(const Channel& channel) {
    const auto it = std::find_if(_channels.begin(), _channels.end(), [&](const Channel& c) { return c.Id == channel.Id; });
    if (it != _channels.end())
        *it = channel;
    else
        _channels.push_back(channel);
    Save();
}

// The pointer goes into the vector, so it holds only until an entry is added or erased. Null means
// that no entry has the id.
LocalNotificationService::Entry* LocalNotificationService::Find(int id) {
    const auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.Value.Id == id; });
    return it == _entries.end() ? nullptr : &*it;
}

const LocalNotificationService::Entry* LocalNotificationService::Find(int id) const {
    // The search itself changes nothing, and the result becomes const again on return.
    return const_cast<LocalNotificationService*>(this)->Find(id);
}

LocalNotificationService::Status LocalNotificationService::GetStatus(int id) const {
    const auto* entry = Find(id);
    if (!entry)
        return Status::Unknown;
    return entry->Delivered ? Status::Delivered : Status::Scheduled;
}

void LocalNotificationService::Send(const Notification& notification) {
    const bool known = std::any_of(_channels.begin(), _channels.end(),
                                   [&](const Channel& c) { return c.Id == notification.ChannelId; });
    if (!known)
        throw base::InvalidOperationException("No notification channel \"" + notification.ChannelId +
                                              "\" is registered.");
    // Replacing also clears the delivered flag, so sending an id that has already fired schedules
    // it anew.
    if (auto* entry = Find(notification.Id))
        *entry = {InUtc(notification), false};
    else
        _entries.push_back({InUtc(notification), false});
    Save();
}

void LocalNotificationService::UpdateScheduled(const Notification& notification) {
    auto* entry = Find(notification.Id);
    // An entry that has fired is left alone, so an update cannot make it fire again; Send can.
    if (!entry || entry->Delivered)
        return;
    entry->Value = InUtc(notification);
    Save();
}

void LocalNotificationService::Cancel(int id) {
    const auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.Value.Id == id; });
    if (it == _entries.end())
        return;
    _entries.erase(it);
    Save();
}

std::vector<LocalNotificationService::Notification> LocalNotificationService::Notifications() const {
    std::vector<Notification> result;
    result.reserve(_entries.size());
    for (const auto& entry : _entries)
        result.push_back(entry.Value);
    return result;
}

void LocalNotificationService::DeliverDue() {
    const auto now = _clock();
    // Callbacks get these copies and not the entries, so a callback may call Send or Cancel, which
    // change the vector, without disturbing the loop below.
    std::vector<Notification> due;
    for (auto& entry : _entries)
        if (!entry.Delivered && entry.Value.FireTime.Ticks() <= now.Ticks()) {
            entry.Delivered = true;
            due.push_back(entry.Value);
        }
    // Leaving early also keeps the frequent polling from writing the file when nothing has
    // changed.
    if (due.empty())
        return;
    // Stored first, so that a notification never fires twice.
    Save();
    // Entries stand in the order they were added, not by time. Fire times 30, 10, 10 come out as
    // the two 10s in their stored order, then 30.
    std::stable_sort(due.begin(), due.end(),
                     [](const Notification& a, const Notification& b) { return a.FireTime.Ticks() < b.FireTime.Ticks(); });
    // A copy, so a callback may set another one while it runs; the rest of this batch still goes
    // to the old one.
    const auto onFire = _onFire;
    if (onFire)
        for (const auto& notification : due)
            onFire(notification);
}

void LocalNotificationService::Start() {
    // Without this a second Start would leave the first coroutine running with nothing left to
    // stop it by.
    Stop();
    _routine = Async::StartCoroutine(Poll(this));
}

void LocalNotificationService::Stop() {
    if (!_routine)
        return;
    Async::StopCoroutine(_routine);
    // Clearing the handle makes a repeated Stop do nothing, as when the destructor follows an
    // explicit one.
    _routine.reset();
}

}  // namespace ql
