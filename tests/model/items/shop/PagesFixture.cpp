/*
 * Reads the page fixtures and drives the clock of the shop models. The time is shared by all
 * ShopClock objects, and constructing one resets it to Start before installing the clock function,
 * which the destructor takes out.
 */
#include "tests/model/items/shop/PagesFixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "model/users/User.h"

namespace ql::test::shoppages {

namespace {

base::DateTime g_now;

base::DateTime CurrentTime() {
    return g_now;
}

}  // namespace

std::vector<uint8_t> ReadPagesFixture(const std::string& name) {
    const std::string path = std::string(QL_SHOP_FIXTURES_DIR) + "/" + name + ".bin";
    std::ifstream in(path, std::ios::binary);
    // Throwing ends the test here, before an empty buffer could be read as a FlatBuffer.
    if (!in)
        throw std::runtime_error("missing fixture " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ShopClock::ShopClock() {
    g_now = Start();
    User::SetClock(&CurrentTime);
}

ShopClock::~ShopClock() {
    User::SetClock(nullptr);
}

base::DateTime ShopClock::Start() {
    return base::DateTime(2026, 12, 28, 9, 30, 0, base::DateTimeKind::Local);
}

void ShopClock::Set(base::DateTime now) {
    g_now = now;
}

void ShopClock::Advance(double seconds) {
    g_now = g_now.AddSeconds(seconds);
}

base::DateTime ShopClock::Now() const {
    return g_now;
}

}  // namespace ql::test::shoppages
