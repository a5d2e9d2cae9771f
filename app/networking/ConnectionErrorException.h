#pragma once

#include <exception>
#include <optional>
#include <string>

#include "app/networking/ConnectionException.h"

namespace ql {

// A failed or broken connection. Its message is a short code:
// "ERR_UNKNOWN" (unexplained failures, a failed HTTP exchange included),
// "ERR_DISCONNECTED", "ERR_KEEPALIVE_TIMEOUT", "ERR_TIMEOUT".
class ConnectionErrorException : public ConnectionException {
public:
    static constexpr const char* Unknown = "ERR_UNKNOWN";
    static constexpr const char* Disconnected = "ERR_DISCONNECTED";
    static constexpr const char* KeepAliveTimeout = "ERR_KEEPALIVE_TIMEOUT";
    static constexpr const char* Timeout = "ERR_TIMEOUT";

    ConnectionErrorException() : ConnectionException(Unknown) {}
    ConnectionErrorException(std::string message, std::optional<ql::SocketDiagnostics> diagnostics)
        : ConnectionException(std::move(message), std::move(diagnostics)) {}
    // Keeps the failure as inner exception and takes its message, or
    // "ERR_UNKNOWN" when there is none or it has no message.
    ConnectionErrorException(std::exception_ptr failure, std::optional<ql::SocketDiagnostics> diagnostics)
        : ConnectionException(MessageOf(failure), std::move(diagnostics), failure) {}

private:
    static std::string MessageOf(const std::exception_ptr& failure) {
        std::string message = base::ExceptionMessage(failure);
        return message.empty() ? std::string(Unknown) : message;
    }
};

}  // namespace ql
