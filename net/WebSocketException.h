#pragma once

#include <exception>
#include <string>

#include "base/Exceptions.h"

namespace ql {

// The socket's own failures. The socket itself raises none of the
// subclasses; they are there for the code built on it.
class WebSocketException : public base::Exception {
public:
    WebSocketException() = default;
    explicit WebSocketException(std::string message, std::exception_ptr inner = nullptr)
        : base::Exception(std::move(message), std::move(inner)) {}
};

class WebSocketUnexpectedException : public WebSocketException {
public:
    using WebSocketException::WebSocketException;
};

class WebSocketInvalidArgumentException : public WebSocketException {
public:
    using WebSocketException::WebSocketException;
};

class WebSocketInvalidStateException : public WebSocketException {
public:
    using WebSocketException::WebSocketException;
};

class WebSocketNotConnectedException : public WebSocketException {
public:
    WebSocketNotConnectedException() = default;
};

}  // namespace ql
