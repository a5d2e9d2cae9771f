#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "tests/model/items/DescriptorFixtures.h"

namespace ql::test {

// The bytes of a grab fixture written by flatc.
std::vector<uint8_t> ReadGrabFixture(const std::string& name);

// The descriptor modules bound over the built archive, and the user model's
// local clock stopped at a fixed time the test moves.
class GrabTest : public DescriptorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A custom currency the descriptor cache knows.
    void CacheCustomCurrency(const std::string& id, const std::string& description);

    static base::DateTime Start();
    static void Advance(double seconds);
    static base::DateTime Now();
};

}  // namespace ql::test
