/*
 * Hands out one process-wide credential store that prefers the keyring and works from a file once
 * the keyring is missing or fails. Current builds it on first use: OpenKeyring probes the keyring
 * through RunWithin, and the result, null or not, goes into a FallbackCredentialStore beside the
 * file store. Later keyring calls also pass through RunWithin, and the first failure clears the
 * keyring pointer for good.
 */
#include "platform/CredentialStorage.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "base/Exceptions.h"
#include "core/Log.h"
#include "engine/Application.h"
#include "platform/FileCredentialStore.h"
#include "platform/SecretServiceCredentialStore.h"

namespace ql {

namespace {

// Guards g_store. Current holds it while probing the keyring, so threads arriving meanwhile wait
// and then share the same store.
std::mutex g_mutex;
std::shared_ptr<ICredentialStore> g_store;

// Runs `call` on a thread of its own and waits at most `limit` for it. A
// call that does not return in time is left to finish (or hang) on its own
// thread, holding only the shared state it writes into.
template <class T>
T RunWithin(std::chrono::milliseconds limit, std::function<T()> call) {
    // Owned by caller and worker together, since after a timeout the worker still writes here when
    // the caller's frame is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    std::thread([state, call = std::move(call)]() mutable {
        // The call runs unlocked and fills locals first. wait_for must retake the mutex before
        // returning, so holding it during the call would stretch the wait past the limit.
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(call());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(state->mutex);
        state->value = std::move(value);
        state->error = std::move(error);
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    // The predicate covers spurious wakeups and a result that came before the wait. With a limit
    // of 2000 ms, an answer after 1500 ms is returned, while one after 2500 ms comes too late and
    // the caller has already thrown.
    if (!state->done.wait_for(lock, limit, [&state] { return state->finished; }))
        throw base::TimeoutException("the Secret Service did not answer within " +
                                     std::to_string(limit.count()) + " ms");
    if (state->error)
        std::rethrow_exception(state->error);
    // Finished without an error means a value is present. For Read, T is itself an optional: the
    // outer one says the call returned, the inner one whether the key was found.
    return std::move(*state->value);
}

// The keyring while it works, the user's credential file once it does not.
class FallbackCredentialStore final : public ICredentialStore {
public:
    FallbackCredentialStore(std::shared_ptr<ICredentialStore> keyring, std::shared_ptr<ICredentialStore> file)
        : _keyring(std::move(keyring)), _file(std::move(file)) {}

    std::optional<std::string> Read(const std::string& key) override {
        if (auto keyring = Keyring()) {
            try {
                // The lambda copies the key and the pointer because it may outlive this call after
                // a timeout.
                auto value = RunWithin<std::optional<std::string>>(
                    CredentialStorage::KeyringTimeLimit, [keyring, key] { return keyring->Read(key); });
                if (value)
                    return value;
            } catch (const std::exception& e) {
                GiveUp(e);
            }
        }
        return _file->Read(key);
    }

    void Write(const std::string& key, const std::string& value) override {
        if (auto keyring = Keyring()) {
            try {
                RunWithin<bool>(CredentialStorage::KeyringTimeLimit, [keyring, key, value] {
                    keyring->Write(key, value);
                    return true;
                });
                // A copy the file took while the keyring was away goes now.
                _file->Delete(key);
                return;
            } catch (const std::exception& e) {
                GiveUp(e);
            }
        }
        _file->Write(key, value);
    }

    // Success does not return early: Read also looks in the file, so a copy left there would bring
    // the key back.
    void Delete(const std::string& key) override {
        if (auto keyring = Keyring()) {
            try {
                RunWithin<bool>(CredentialStorage::KeyringTimeLimit, [keyring, key] {
                    keyring->Delete(key);
                    return true;
                });
            } catch (const std::exception& e) {
                GiveUp(e);
            }
        }
        _file->Delete(key);
    }

private:
    // Returns a copy, so GiveUp on another thread cannot destroy the store during a call, and no
    // lock is held while the keyring works.
    std::shared_ptr<ICredentialStore> Keyring() {
        std::lock_guard lock(_mutex);
        return _keyring;
    }

    void GiveUp(const std::exception& e) {
        std::lock_guard lock(_mutex);
        // Several calls may fail at once; the first clears the pointer and logs, the rest leave
        // here.
        if (!_keyring)
            return;
        _keyring.reset();
        Log::Warning(std::string("CredentialStorage: the Secret Service failed (") + e.what() +
                     "); credentials are kept in " + FilePath() + " for the rest of this run");
    }

    std::string FilePath() const {
        if (const auto* file = dynamic_cast<const FileCredentialStore*>(_file.get()))
            return file->Path().string();
        return "the credential file";
    }

    std::mutex _mutex;
    std::shared_ptr<ICredentialStore> _keyring;
    const std::shared_ptr<ICredentialStore> _file;
};

// The keyring, or null with the reason in `why`.
std::shared_ptr<ICredentialStore> OpenKeyring(std::string& why) {
    try {
        auto keyring = RunWithin<std::shared_ptr<ICredentialStore>>(
            CredentialStorage::KeyringTimeLimit,
            []() -> std::shared_ptr<ICredentialStore> { return SecretServiceCredentialStore::TryCreate(); });
        if (!keyring)
            why = "no Secret Service answered";
        return keyring;
    } catch (const std::exception& e) {
        why = e.what();
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<ICredentialStore> CredentialStorage::Current() {
    std::lock_guard lock(g_mutex);
    if (!g_store) {
        auto file = std::make_shared<FileCredentialStore>(
            std::filesystem::path(engine::Application::PersistentDataPath()) / "credentials.json");
        std::string why;
        auto keyring = OpenKeyring(why);
        if (!keyring)
            Log::Warning("CredentialStorage: " + why + "; credentials are kept in " + file->Path().string() +
                         ", readable only by you");
        // A null keyring is allowed: each call then goes straight to the file, and GiveUp adds no
        // second warning.
        g_store = KeyringOrFile(std::move(keyring), std::move(file));
    }
    return g_store;
}

std::shared_ptr<ICredentialStore> CredentialStorage::KeyringOrFile(std::shared_ptr<ICredentialStore> keyring,
                                                                   std::shared_ptr<ICredentialStore> file) {
    return std::make_shared<FallbackCredentialStore>(std::move(keyring), std::move(file));
}

// Callers that already hold the previous store keep using it; only later calls to Current see the
// change.
void CredentialStorage::SetCurrent(std::shared_ptr<ICredentialStore> store) {
    std::lock_guard lock(g_mutex);
    g_store = std::move(store);
}

}  // namespace ql
