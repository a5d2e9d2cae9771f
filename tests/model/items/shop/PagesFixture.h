#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "protocol/Shop_generated.h"

namespace ql::test::shoppages {

// The bytes of a flatc fixture of this suite: a finished shop ServerContent.
std::vector<uint8_t> ReadPagesFixture(const std::string& name);

// The answer the fixture's content holds; fails the test when it holds
// another kind.
template <class Answer>
const Answer& AnswerIn(const std::vector<uint8_t>& content) {
    const auto* root = flatbuffers::GetRoot<fbs::networking::socket::shop::ServerContent>(content.data());
    const auto* answer = root->content_as<Answer>();
    if (!answer)
        throw std::runtime_error("the fixture holds another answer");
    return *answer;
}

// The local clock the shop models read, moved by the test: installed for
// the lifetime of the object.
class ShopClock {
public:
    ShopClock();
    ~ShopClock();
    ShopClock(const ShopClock&) = delete;
    ShopClock& operator=(const ShopClock&) = delete;

    static base::DateTime Start();
    void Set(base::DateTime now);
    void Advance(double seconds);
    base::DateTime Now() const;
};

}  // namespace ql::test::shoppages
