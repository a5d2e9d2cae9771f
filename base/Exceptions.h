#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace ql::base {

// Root of the exception tree that the client's code throws and catches. It
// carries a message and, like the managed platform's exceptions, an optional
// inner exception. Code that dispatches on the exact kind of an exception
// uses typeid of the caught object, so each kind is its own class.
class Exception : public std::exception {
public:
    Exception();
    explicit Exception(std::string message, std::exception_ptr inner = nullptr);
    ~Exception() override;

    const char* what() const noexcept override { return _message.c_str(); }
    const std::string& Message() const noexcept { return _message; }
    const std::exception_ptr& InnerException() const noexcept { return _inner; }

private:
    std::string _message;
    std::exception_ptr _inner;
};

#define QL_DECLARE_EXCEPTION(Name, Base, DefaultMessage)                                       \
    class Name : public Base {                                                                  \
    public:                                                                                     \
        Name() : Base(DefaultMessage) {}                                                        \
        explicit Name(std::string message, std::exception_ptr inner = nullptr)                  \
            : Base(std::move(message), std::move(inner)) {}                                     \
    };

QL_DECLARE_EXCEPTION(SystemException, Exception, "System error.")
QL_DECLARE_EXCEPTION(InvalidOperationException, SystemException,
                     "Operation is not valid due to the current state of the object.")
QL_DECLARE_EXCEPTION(ObjectDisposedException, InvalidOperationException,
                     "Cannot access a disposed object.")
// The name of the parameter an argument error is about.
struct Parameter {
    std::string Name;
};

// An argument error may name its parameter; the message then ends with
// " (Parameter 'name')", as the platform's argument errors read.
class ArgumentException : public SystemException {
public:
    ArgumentException() : SystemException("Value does not fall within the expected range.") {}
    explicit ArgumentException(std::string message, std::exception_ptr inner = nullptr)
        : SystemException(std::move(message), std::move(inner)) {}
    ArgumentException(std::string message, Parameter parameter, std::exception_ptr inner = nullptr);

    // Empty when the error names no parameter.
    const std::string& ParamName() const noexcept { return _paramName; }

private:
    std::string _paramName;
};

#define QL_DECLARE_ARGUMENT_EXCEPTION(Name, DefaultMessage)                                             \
    class Name : public ArgumentException {                                                             \
    public:                                                                                             \
        Name() : ArgumentException(DefaultMessage) {}                                                   \
        explicit Name(std::string message, std::exception_ptr inner = nullptr)                          \
            : ArgumentException(std::move(message), std::move(inner)) {}                                \
        /* The default message, naming the parameter. */                                                \
        explicit Name(Parameter parameter) : ArgumentException(DefaultMessage, std::move(parameter)) {} \
        Name(std::string message, Parameter parameter, std::exception_ptr inner = nullptr)              \
            : ArgumentException(std::move(message), std::move(parameter), std::move(inner)) {}          \
    };

QL_DECLARE_ARGUMENT_EXCEPTION(ArgumentNullException, "Value cannot be null.")
QL_DECLARE_ARGUMENT_EXCEPTION(ArgumentOutOfRangeException,
                              "Specified argument was out of the range of valid values.")
QL_DECLARE_EXCEPTION(NotSupportedException, SystemException, "Specified method is not supported.")
QL_DECLARE_EXCEPTION(NotImplementedException, SystemException, "The method or operation is not implemented.")
QL_DECLARE_EXCEPTION(OperationCanceledException, SystemException, "The operation was canceled.")
QL_DECLARE_EXCEPTION(TaskCanceledException, OperationCanceledException, "A task was canceled.")
QL_DECLARE_EXCEPTION(TimeoutException, SystemException, "The operation has timed out.")
QL_DECLARE_EXCEPTION(IOException, SystemException, "I/O error occurred.")
QL_DECLARE_EXCEPTION(FileNotFoundException, IOException, "Unable to find the specified file.")
QL_DECLARE_EXCEPTION(DirectoryNotFoundException, IOException, "Could not find a part of the path.")
QL_DECLARE_EXCEPTION(EndOfStreamException, IOException, "Unable to read beyond the end of the stream.")
QL_DECLARE_EXCEPTION(InvalidDataException, SystemException, "Found invalid data while decoding.")
QL_DECLARE_EXCEPTION(UnauthorizedAccessException, SystemException, "Attempted to perform an unauthorized operation.")
QL_DECLARE_EXCEPTION(HttpRequestException, Exception, "An error occurred while sending the request.")
QL_DECLARE_EXCEPTION(FormatException, SystemException, "One of the identified items was in an invalid format.")
QL_DECLARE_EXCEPTION(KeyNotFoundException, SystemException,
                     "The given key was not present in the dictionary.")
QL_DECLARE_EXCEPTION(IndexOutOfRangeException, SystemException,
                     "Index was outside the bounds of the array.")
QL_DECLARE_EXCEPTION(NullReferenceException, SystemException, "Object reference not set to an instance of an object.")
QL_DECLARE_EXCEPTION(OverflowException, SystemException, "Arithmetic operation resulted in an overflow.")

// The demangled name of a type, for messages that name a type ("ql::Foo").
std::string DemangledName(const std::type_info& type);

// The demangled name of the dynamic type of a caught exception, and its text.
std::string ExceptionTypeName(const std::exception_ptr& e);
std::string ExceptionMessage(const std::exception_ptr& e);

}  // namespace ql::base
