#include "platform/CredentialStorage.h"

#include <filesystem>
#include <mutex>

#include "engine/Application.h"
#include "platform/FileCredentialStore.h"
#include "platform/SecretServiceCredentialStore.h"

namespace ql {

namespace {

std::mutex g_mutex;
std::shared_ptr<ICredentialStore> g_store;

}  // namespace

std::shared_ptr<ICredentialStore> CredentialStorage::Current() {
    std::lock_guard lock(g_mutex);
    if (!g_store) {
        if (auto keyring = SecretServiceCredentialStore::TryCreate())
            g_store = std::move(keyring);
        else
            g_store = std::make_shared<FileCredentialStore>(
                std::filesystem::path(engine::Application::PersistentDataPath()) / "credentials.json");
    }
    return g_store;
}

void CredentialStorage::SetCurrent(std::shared_ptr<ICredentialStore> store) {
    std::lock_guard lock(g_mutex);
    g_store = std::move(store);
}

}  // namespace ql
