/*
 * Gives the grab tests their fixture bytes, a clock that stands still until moved, and currencies
 * placed straight into the descriptor cache. SetUp sets the time before installing the clock
 * function, and TearDown uninstalls it before the base fixture goes.
 */
#include "tests/model/items/shop/GrabTestSupport.h"

#include <flatbuffers/flatbuffers.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "model/items/CurrencyDescriptor.h"
#include "model/items/DescriptorManager.h"
#include "model/users/User.h"
#include "protocol/Models_generated.h"

namespace ql::test {

namespace {

// Kept outside the fixture because StoppedClock takes no argument through which it could reach
// one.
base::DateTime g_now;

base::DateTime StoppedClock() {
    return g_now;
}

}  // namespace

std::vector<uint8_t> ReadGrabFixture(const std::string& name) {
    std::ifstream in(std::string(QL_SHOP_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    // A missing file is recorded as a failure, yet the function carries on and returns no bytes.
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void GrabTest::SetUp() {
    DescriptorTest::SetUp();
    ASSERT_TRUE(BindModules());
    g_now = Start();
    User::SetClock(&StoppedClock);
}

void GrabTest::TearDown() {
    User::SetClock(nullptr);
    DescriptorTest::TearDown();
}

void GrabTest::CacheCustomCurrency(const std::string& id, const std::string& description) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::item::CreateCustomCurrencyDescriptorDirect(builder, id.c_str(), ("name of " + id).c_str(),
                                                                   nullptr, nullptr, nullptr, description.c_str()));
    // Points into the builder's buffer, which lasts until this function returns, so the descriptor
    // is built here.
    const auto* raw = flatbuffers::GetRoot<fbs::item::CustomCurrencyDescriptor>(builder.GetBufferPointer());
    _manager->Prepopulate({std::make_shared<const CurrencyDescriptor>(id, *raw)});
}

base::DateTime GrabTest::Start() {
    return base::DateTime(2026, 3, 14, 12, 0, 0, base::DateTimeKind::Local);
}

void GrabTest::Advance(double seconds) {
    g_now = g_now.AddSeconds(seconds);
}

base::DateTime GrabTest::Now() {
    return g_now;
}

}  // namespace ql::test
