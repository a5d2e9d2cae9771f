#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace fbs::user {
struct UserAccountStatus;
}
namespace fbs::networking::socket::user {
struct UserAccountStatusUpdatedEvent;
}

namespace ql {

class AsyncContext;
struct SessionBegin;
struct SessionEnd;
template <class T>
struct ServerMessage;

// Whether the server asks the signed-in user to verify their age, and
// whether they have.
class UserAccountStatus {
public:
    UserAccountStatus() = default;
    UserAccountStatus(bool verifyAgeRequired, bool verifyAgeCompleted)
        : _verifyAgeRequired(verifyAgeRequired), _verifyAgeCompleted(verifyAgeCompleted) {}
    explicit UserAccountStatus(const fbs::user::UserAccountStatus& table);

    bool VerifyAgeRequired() const { return _verifyAgeRequired; }
    bool VerifyAgeCompleted() const { return _verifyAgeCompleted; }

    bool operator==(const UserAccountStatus&) const = default;

private:
    bool _verifyAgeRequired = false;
    bool _verifyAgeCompleted = false;
};

// Which flags of the status changed.
enum class UserAccountStatusProperty : int32_t {
    None = 0,
    VerifyAgeRequired = 1,
    VerifyAgeCompleted = 2,
    All = 2147483647,
};

constexpr UserAccountStatusProperty operator|(UserAccountStatusProperty a, UserAccountStatusProperty b) {
    return static_cast<UserAccountStatusProperty>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool HasFlag(UserAccountStatusProperty value, UserAccountStatusProperty flag) {
    return (static_cast<int32_t>(value) & static_cast<int32_t>(flag)) == static_cast<int32_t>(flag);
}

// `All` when either side is unknown: a first status changes everything.
UserAccountStatusProperty CalculateUpdates(const std::optional<UserAccountStatus>& status,
                                           const std::optional<UserAccountStatus>& other);

// Signal payload: the account status changed.
struct UserAccountStatusUpdated {
    UserAccountStatus Status;
    UserAccountStatusProperty Updates = UserAccountStatusProperty::None;

    bool VerifyAgeRequiredChanged() const { return HasFlag(Updates, UserAccountStatusProperty::VerifyAgeRequired); }
    bool VerifyAgeCompletedChanged() const { return HasFlag(Updates, UserAccountStatusProperty::VerifyAgeCompleted); }
};

// How screens are handed the account status.
class IUserAccountStatusManager {
public:
    virtual ~IUserAccountStatusManager() = default;

    // The known status, else the one being fetched, else a new fetch; empty
    // when the fetch failed.
    virtual base::Task<std::optional<UserAccountStatus>> LoadStatusAsync(std::shared_ptr<AsyncContext> context) = 0;
    // The address of the age verification flow; request failures reach the
    // caller.
    virtual base::Task<std::string> GenerateVerifyAgeUrl(std::shared_ptr<AsyncContext> context) = 0;
};

// Keeps the signed-in user's account status: fetched at every session
// begin, followed through the server's update events, forgotten at session
// end. Listeners learn which flags changed through UserAccountStatusUpdated.
//
// Threading: main thread only.
class UserAccountStatusManager final : public Module<UserAccountStatusManager>,
                                       public IModule,
                                       public IUserAccountStatusManager {
public:
    using Interfaces = ModuleInterfaces<UserAccountStatusManager, IUserAccountStatusManager>;

    UserAccountStatusManager();
    ~UserAccountStatusManager() override;

    base::Task<std::optional<UserAccountStatus>> LoadStatusAsync(std::shared_ptr<AsyncContext> context) override;
    base::Task<std::string> GenerateVerifyAgeUrl(std::shared_ptr<AsyncContext> context) override;

    const std::optional<UserAccountStatus>& Status() const { return _status; }

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionBegin(const SessionBegin& signal);
    void OnSessionEnd(const SessionEnd& signal);
    void OnStatusUpdated(const ServerMessage<fbs::networking::socket::user::UserAccountStatusUpdatedEvent>& message);

    base::Task<std::optional<UserAccountStatus>> FetchStatusAsync(std::shared_ptr<AsyncContext> context);
    base::Task<std::optional<UserAccountStatus>> FetchStatusInternalAsync(std::shared_ptr<AsyncContext> context);
    void UpdateStatus(const std::optional<UserAccountStatus>& status);

    std::optional<UserAccountStatus> _status;
    // The fetch started at session begin while it runs; later loads share it.
    std::shared_ptr<AsyncContext> _fetchContext;
};

}  // namespace ql

template <>
struct std::hash<ql::UserAccountStatus> {
    std::size_t operator()(const ql::UserAccountStatus& status) const noexcept {
        return std::hash<bool>()(status.VerifyAgeRequired()) * 31u + std::hash<bool>()(status.VerifyAgeCompleted());
    }
};
