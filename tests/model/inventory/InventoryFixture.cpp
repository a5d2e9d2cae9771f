/*
 * Reads binary FlatBuffers fixtures, turns them into the signals the inventory listens to, and
 * keeps what comes back: analytics events, warnings, update counts and rewards. SetUp only
 * installs the warning recorder and the listeners; a derived fixture calls BindInventory once the
 * descriptor modules are bound, and dispatches its data after that. The two recorders guard their
 * lists with a mutex and hand out copies, so a test can read them while another thread adds to
 * them. TearDown stops listening first, then unbinds the modules in the reverse of their binding
 * order.
 */
#include "tests/model/inventory/InventoryFixture.h"

#include <flatbuffers/flatbuffers.h>

#include <fstream>
#include <iterator>

#include "app/signals/SessionMetadata.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "model/inventory/InventoryManager.h"
#include "platform/analytics/AnalyticsManager.h"
#include "protocol/Models_generated.h"
#include "protocol/Notification_generated.h"
#include "protocol/ServerMessage.h"
#include "social/events/BackpackManager.h"

namespace ql::test {

namespace notification = fbs::networking::socket::notification;

// A file that cannot be opened is reported under its fixture name but does not stop the test; the
// result is then an empty vector.
std::vector<uint8_t> ReadInventoryFixture(const std::string& name) {
    // Binary mode matters on platforms that translate line endings in text mode, which would
    // corrupt the buffer.
    std::ifstream in(std::string(QL_INVENTORY_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<GameItem> RewardsOf(const std::string& fixture) {
    // The table pointers below lead into these bytes, so the vector has to live until the last
    // item is built.
    const auto bytes = ReadInventoryFixture(fixture);
    const auto* content = flatbuffers::GetRoot<notification::ServerContent>(bytes.data());
    std::vector<GameItem> items;
    // The union accessor gives null when the content is of another type, and rewards() gives null
    // when the field is absent, so a fixture used here must hold both.
    for (const auto* record : *content->content_as_InventoryChangeEventV2()->rewards())
        items.emplace_back(*record, false);
    return items;
}

void RecordingAnalyticsProvider::TrackEvent(const std::string& name, const AnalyticsEvent::Parameters& parameters) {
    std::lock_guard lock(_mutex);
    _events.push_back({name, parameters});
}

std::vector<RecordingAnalyticsProvider::Event> RecordingAnalyticsProvider::Events() const {
    std::lock_guard lock(_mutex);
    return _events;
}

WarningRecorder::WarningRecorder() {
    // The handler is kept as a member because the destructor must remove the same one that was
    // added.
    _handler = Log::LogAddedHandler(this, &WarningRecorder::Record);
    Log::LogAdded.Add(_handler);
}

WarningRecorder::~WarningRecorder() {
    Log::LogAdded.Remove(_handler);
}

void WarningRecorder::Record(LogLevel level, const std::string& line) {
    // More severe levels have lower values, so this passes over everything milder than a warning.
    if (level > LogLevel::Warning)
        return;
    std::lock_guard lock(_mutex);
    _lines.push_back(line);
}

std::vector<std::string> WarningRecorder::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

std::vector<std::string> WarningRecorder::LinesWith(const std::string& part) const {
    std::vector<std::string> found;
    // Lines() returns a copy, so the lock is not held while the search runs.
    for (const auto& line : Lines())
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

void InventoryTest::SetUp() {
    DescriptorTest::SetUp();
    // Installed before BindInventory can run, so warnings logged while the modules are bound are
    // kept as well.
    _warnings = std::make_unique<WarningRecorder>();
    Signal<>::AddListener<InventoryUpdated>({this, &InventoryTest::OnInventoryUpdated});
    Signal<>::AddListener<RewardReceived>({this, &InventoryTest::OnRewardReceived});
}

void InventoryTest::BindInventory() {
    _backpack = engine::ScriptableObject::CreateInstance<BackpackManager>();
    _analytics = engine::ScriptableObject::CreateInstance<AnalyticsManager>();
    _inventory = engine::ScriptableObject::CreateInstance<InventoryManager>();
    // A failed ASSERT returns from this function only, and the caller goes on. The provider is
    // then not registered, as that is the last step.
    ASSERT_TRUE(_backpack->BindAsync(nullptr).IsCompletedSuccessfully());
    ASSERT_TRUE(_analytics->BindAsync(nullptr).IsCompletedSuccessfully());
    ASSERT_TRUE(_inventory->BindAsync(nullptr).IsCompletedSuccessfully());
    _analytics->AddProvider(_provider);
}

void InventoryTest::TearDown() {
    // Stops listening before the modules are unbound, so signals raised during unbinding no longer
    // reach the counters.
    Signal<>::RemoveListener<InventoryUpdated>({this, &InventoryTest::OnInventoryUpdated});
    Signal<>::RemoveListener<RewardReceived>({this, &InventoryTest::OnRewardReceived});
    // The three pointers stay null in a test that never got to BindInventory, hence the checks.
    if (_inventory)
        _inventory->Unbind();
    if (_analytics)
        _analytics->Unbind();
    if (_backpack)
        _backpack->Unbind();
    _inventory.reset();
    _analytics.reset();
    _backpack.reset();
    _warnings.reset();
    DescriptorTest::TearDown();
}

void InventoryTest::DispatchSessionMetadata(const std::vector<uint8_t>& user, const std::vector<uint8_t>& inventory,
                                            const std::vector<uint8_t>& event) {
    SessionMetadata metadata;
    // An empty vector leaves its member unset, which is how a test sends a session without that
    // part.
    if (!user.empty())
        metadata.User = flatbuffers::GetRoot<fbs::user::UserSessionMetadata>(user.data());
    if (!inventory.empty())
        metadata.Inventory = flatbuffers::GetRoot<fbs::user::Inventory>(inventory.data());
    if (!event.empty())
        metadata.Event = flatbuffers::GetRoot<fbs::events::EventSessionMetadata>(event.data());
    // The tables in the metadata point into the callers' vectors and are valid only as long as
    // those live. BackpackTest passes temporaries, which end with its call.
    Signal<>::Dispatch(metadata);
}

void InventoryTest::DispatchChange(const std::string& fixture) {
    // Held by a shared pointer because the view takes the buffer together with the table that
    // points into it.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadInventoryFixture(fixture));
    const auto* content = flatbuffers::GetRoot<notification::ServerContent>(bytes->data());
    ServerMessage<notification::InventoryChangeEventV2> message;
    message.Content = TableView<notification::InventoryChangeEventV2>(bytes, content->content_as_InventoryChangeEventV2());
    Signal<>::Dispatch(message);
}

void InventoryTest::OnInventoryUpdated(const InventoryUpdated&) {
    ++_updates;
}

void InventoryTest::OnRewardReceived(const RewardReceived& signal) {
    _rewards.push_back(signal);
}

}  // namespace ql::test
