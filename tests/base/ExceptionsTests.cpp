/*
 * Checks the message and the parameter name carried by the argument exceptions. A name given as a
 * Parameter comes back twice, as a suffix of the message and through ParamName. Without a message,
 * the null and range kinds fall back on a default text of their own.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "base/Exceptions.h"

namespace ql::base {
namespace {

TEST(ArgumentErrors, NamedParameterEndsTheMessage) {
    ArgumentException argument("Bad value", Parameter{"name"});
    EXPECT_EQ(argument.Message(), "Bad value (Parameter 'name')");
    EXPECT_STREQ(argument.what(), "Bad value (Parameter 'name')");
    EXPECT_EQ(argument.ParamName(), "name");

    // Parameter is a separate type, so a lone argument of it is taken as the name, while a lone
    // string is taken as the message.
    ArgumentOutOfRangeException range(Parameter{"page"});
    EXPECT_EQ(range.Message(), "Specified argument was out of the range of valid values. (Parameter 'page')");
    EXPECT_EQ(range.ParamName(), "page");

    ArgumentNullException null(Parameter{"entity"});
    EXPECT_EQ(null.Message(), "Value cannot be null. (Parameter 'entity')");
    EXPECT_EQ(null.ParamName(), "entity");

    ArgumentOutOfRangeException withMessage("Index was too large", Parameter{"index"});
    EXPECT_EQ(withMessage.Message(), "Index was too large (Parameter 'index')");
}

TEST(ArgumentErrors, WithoutAParameterTheMessageStaysAsGiven) {
    EXPECT_EQ(ArgumentException("Bad value").Message(), "Bad value");
    EXPECT_EQ(ArgumentException("Bad value").ParamName(), "");
    // An empty name counts as no name, so no suffix with empty quotes is added.
    EXPECT_EQ(ArgumentException("Bad value", Parameter{""}).Message(), "Bad value");
    EXPECT_EQ(ArgumentNullException().Message(), "Value cannot be null.");
    EXPECT_EQ(ArgumentNullException().ParamName(), "");
}

TEST(ArgumentErrors, DerivedKindsAreCaughtAsArgumentErrorsWithTheirName) {
    try {
        throw ArgumentNullException(Parameter{"flag"});
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "flag");
        // Catching by reference keeps the thrown object whole, so typeid sees the derived type.
        EXPECT_EQ(typeid(e), typeid(ArgumentNullException));
    }
    auto inner = std::make_exception_ptr(std::runtime_error("cause"));
    ArgumentException chained("Bad value", Parameter{"x"}, inner);
    // Two exception_ptr values are equal only if they refer to the same exception object, so the
    // cause is passed on as it is.
    EXPECT_EQ(chained.InnerException(), inner);
}

}  // namespace
}  // namespace ql::base
