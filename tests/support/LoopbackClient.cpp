/*
 * Sets and clears the three process-wide settings of the client (credential storage, vendor id and
 * remote environment) as a pair, so that a suite which calls the first must end with the second.
 */
#include "tests/support/LoopbackClient.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/application/ApplicationIdentity.h"
#include "net/RemoteEnvironment.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "tests/support/MainServer.h"

namespace ql::test {

void UseLoopbackServer(const MainServer& server, const std::filesystem::path& folder) {
    CredentialStorage::SetCurrent(std::make_shared<FileCredentialStore>(folder / "credentials.json"));
    ApplicationIdentity::SetVendorId("vendor-7");
    RemoteEnvironment::Fields fields;
    // The port in these URLs is fixed for the server's life, so they still hold after it reopens.
    fields.HttpUrl = server.HttpUrl();
    fields.WebSocketUrl = server.SocketUrl();
    RemoteEnvironment::SetCurrent(RemoteEnvironment::Create("Production", std::move(fields)));
}

void ForgetLoopbackServer() {
    RemoteEnvironment::SetCurrent(nullptr);
    ApplicationIdentity::SetVendorId(std::nullopt);
    CredentialStorage::SetCurrent(nullptr);
}

}  // namespace ql::test
