#pragma once

#include <filesystem>

namespace ql::test {

class MainServer;

// Points the client's process-wide state at the loopback main server: the
// session token kept in a credential file in `folder`, the vendor id
// "vendor-7", and a "Production" environment on the server's HTTP and socket
// URLs. Who the server signs in is the suite's to say.
void UseLoopbackServer(const MainServer& server, const std::filesystem::path& folder);

// Undoes UseLoopbackServer, so the next suite starts from nothing.
void ForgetLoopbackServer();

}  // namespace ql::test
