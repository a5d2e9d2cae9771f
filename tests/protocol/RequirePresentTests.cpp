/*
 * Checks RequirePresent against small buffers built in memory, one error response with a
 * suspension table and one without. A present table must come back as a reference into the buffer,
 * and an absent one must raise a ProtocolException whose text names both the table and the field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Networking_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/RequirePresent.h"

namespace ql {
namespace {

namespace net = fbs::networking;

// Without a suspension the offset stays null, and the builder leaves a null offset out of the
// table, so the field is absent on the wire.
std::vector<uint8_t> BuildError(bool withSuspension) {
    flatbuffers::FlatBufferBuilder builder;
    flatbuffers::Offset<net::SuspensionError> suspension;
    // The child table has to be finished before ErrorResponseBuilder starts, because
    // FlatBufferBuilder cannot nest tables.
    if (withSuspension) suspension = net::CreateSuspensionErrorDirect(builder, net::SuspensionType::TEMPORARY, "spam", 60);
    net::ErrorResponseBuilder error(builder);
    error.add_suspension_error(suspension);
    builder.Finish(error.Finish());
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

TEST(RequirePresentTest, PresentTableIsHandedBackInPlace) {
    const auto bytes = BuildError(true);
    const auto* error = flatbuffers::GetRoot<net::ErrorResponse>(bytes.data());
    const auto& suspension = RequirePresent(error->suspension_error(), "ErrorResponse", "Suspension");
    // Comparing addresses shows that nothing was copied.
    EXPECT_EQ(&suspension, error->suspension_error());
    EXPECT_EQ(suspension.suspension_ends_in(), 60);
}

TEST(RequirePresentTest, AbsentTableThrowsNamingTableAndField) {
    // The buffer verifies: the absence is only found when a reader needs the table.
    const auto bytes = BuildError(false);
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    ASSERT_TRUE(verifier.VerifyBuffer<net::ErrorResponse>(nullptr));
    const auto* error = flatbuffers::GetRoot<net::ErrorResponse>(bytes.data());
    try {
        RequirePresent(error->suspension_error(), "ErrorResponse", "Suspension");
        FAIL() << "an absent table was handed on";
    } catch (const ProtocolException& e) {
        EXPECT_STREQ(e.what(), "ErrorResponse has no Suspension.");
        EXPECT_EQ(e.StatusCode(), 0);
    }
}

}  // namespace
}  // namespace ql
