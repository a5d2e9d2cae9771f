/*
 * Reads binary fixtures from disk and fills a test provider with the descriptors in one of them. A
 * missing file throws, while a broken or incomplete buffer is reported as a test failure.
 */
#include "OutfitFixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TestDescriptorProvider.h"
#include "model/items/DescriptorUtils.h"
#include "protocol/User_generated.h"

namespace ql::test {

std::vector<uint8_t> ReadOutfitFixture(const std::string& name) {
    const std::string path = std::string(QL_OUTFIT_FIXTURES_DIR) + "/" + name + ".bin";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CacheOutfitDescriptors(TestDescriptorProvider& provider) {
    // Read on the first call and kept for the run, since the tables used below point into these
    // bytes.
    static const std::vector<uint8_t> bytes = ReadOutfitFixture("outfit_descriptors");
    const auto* response = VerifiedRoot<fbs::networking::socket::user::GetDescriptorsResponse>(bytes);
    ASSERT_NE(response, nullptr);
    ASSERT_NE(response->descriptors(), nullptr);
    for (const auto* table : *response->descriptors()) {
        const DescriptorPtr descriptor = DescriptorUtils::Deserialize(table);
        ASSERT_NE(descriptor, nullptr);
        provider.Add(descriptor);
    }
}

}  // namespace ql::test
