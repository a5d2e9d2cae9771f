// Reading a server frame as the session's reader does (gunzip, verify the
// envelope, open and verify the payload, read its fields), and the gunzip
// step alone, against zlib's inflate alone on the same bytes: one inflate
// state kept across messages and reset for each, into a buffer that is
// already large enough, as a connection would keep it. Frames of about
// 200 B, 4 KB and 64 KB once inflated.
//
// The whole road of a message to its listener (gunzip, verify the envelope,
// copy and verify the payload once, the room-event test, dispatch to one
// listener that reads the same fields) against the same inflate, from 200 B
// to 1 MB.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "core/Signal.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/OpenServerContent.h"
#include "protocol/ServerFrame.h"
#include "protocol/ServerMessage.h"
#include "protocol/System_generated.h"

namespace {

namespace system = fbs::networking::socket::system;

// A session-start message whose inventory grows until the frame reaches
// the wanted inflated size.
std::vector<uint8_t> InflatedFrame(size_t targetSize) {
    std::vector<uint8_t> frame;
    for (int items = 1;; items += items < 16 ? 1 : items / 8) {
        flatbuffers::FlatBufferBuilder content;
        std::vector<flatbuffers::Offset<fbs::clothing::ClothingItem>> clothing;
        for (int i = 0; i < items; ++i) {
            const std::string id = "clothing_" + std::to_string(i * 7919 % 100003);
            clothing.push_back(fbs::clothing::CreateClothingItemDirect(content, id.c_str(), 1 + i % 3, i % 2,
                                                                       static_cast<uint8_t>(i % 5),
                                                                       1700000000 + i * 37, i % 4 == 0));
        }
        const auto inventory = fbs::user::CreateInventoryDirect(content, &clothing);
        const auto event = system::CreateSessionMetadataEvent(content, 0, 0, 0, inventory);
        content.Finish(system::CreateServerContent(content, system::AnyServerContent::SessionMetadataEvent,
                                                   event.Union()));

        flatbuffers::FlatBufferBuilder envelope;
        const auto payload = envelope.CreateVector(content.GetBufferPointer(), content.GetSize());
        envelope.Finish(fbs::networking::socket::CreateServerMessage(
            envelope, envelope.CreateString("0123456789abcdef01234567"),
            fbs::networking::socket::ServerServiceType::System, payload, 1234));
        frame.assign(envelope.GetBufferPointer(), envelope.GetBufferPointer() + envelope.GetSize());
        if (frame.size() >= targetSize) {
            return frame;
        }
    }
}

std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, bytes.size()));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

const std::vector<uint8_t>& Frame(size_t size) {
    static std::vector<std::pair<size_t, std::vector<uint8_t>>> frames;
    for (const auto& [s, f] : frames) {
        if (s == size)
            return f;
    }
    frames.emplace_back(size, Gzip(InflatedFrame(size)));
    return frames.back().second;
}

// zlib's inflate with one state kept across messages, into a buffer that is
// already large enough: the least any gunzip of a message can cost.
class ReusedInflate {
public:
    ReusedInflate() {
        if (inflateInit2(&_stream, 15 + 16) != Z_OK) {
            throw std::runtime_error("inflateInit2 failed");
        }
    }
    ~ReusedInflate() { inflateEnd(&_stream); }
    ReusedInflate(const ReusedInflate&) = delete;
    ReusedInflate& operator=(const ReusedInflate&) = delete;

    uLong Inflate(const std::vector<uint8_t>& gz, std::vector<uint8_t>& out) {
        inflateReset(&_stream);
        _stream.next_in = const_cast<Bytef*>(gz.data());
        _stream.avail_in = static_cast<uInt>(gz.size());
        _stream.next_out = out.data();
        _stream.avail_out = static_cast<uInt>(out.size());
        if (inflate(&_stream, Z_FINISH) != Z_STREAM_END) {
            throw std::runtime_error("inflate failed");
        }
        return _stream.total_out;
    }

private:
    z_stream _stream{};
};

// The connection's inflater, kept across messages as its reader keeps it.
ql::GzipInflater& ConnectionInflater() {
    static ql::GzipInflater inflater;
    return inflater;
}

// The client's gunzip of one message, as the reader calls it.
size_t Gunzip(const std::vector<uint8_t>& gz) {
    return ConnectionInflater().Inflate(gz).size();
}

// What the session's reader does with a frame, up to the fields it reads.
uint64_t ReadFrame(const std::vector<uint8_t>& gz) {
    const auto frame = ql::ServerFrame::Read(ConnectionInflater(), gz);
    uint64_t sum = frame.Sequence() + static_cast<uint64_t>(frame.Type());
    sum += frame.Message().id()->size();
    const auto content = ql::OpenServerContent<system::ServerContent>(frame, "System");
    for (const auto* item : *content->content_as_SessionMetadataEvent()->inventory()->clothing()) {
        sum +=
            item->owned_amount() + item->descriptor_id()->size() + static_cast<uint64_t>(item->updated_at());
    }
    return sum;
}

// The listener of the dispatched message, reading what ReadFrame reads.
uint64_t g_heardSum = 0;
void HearSessionMetadata(const ql::ServerMessage<system::SessionMetadataEvent>& message) {
    uint64_t sum = message.Id ? message.Id->size() : 0;
    for (const auto* item : *message.Content->inventory()->clothing()) {
        sum +=
            item->owned_amount() + item->descriptor_id()->size() + static_cast<uint64_t>(item->updated_at());
    }
    g_heardSum += sum;
}

struct Listening {
    Listening() {
        ql::Signal<ql::ServerMessage<system::SessionMetadataEvent>>::AddListener(&HearSessionMetadata);
    }
    ~Listening() {
        ql::Signal<ql::ServerMessage<system::SessionMetadataEvent>>::RemoveListener(&HearSessionMetadata);
    }
};

// The reader's part (gunzip, verify, the room-event test) and the main
// thread's dispatch, back to back.
uint64_t DispatchFrame(const std::vector<uint8_t>& gz) {
    const auto message = ql::ServerMessageDispatcher::Read(ConnectionInflater(), gz);
    if (message.IsRoomEvent())
        return 0;
    ql::ServerMessageDispatcher::Dispatch(message);
    return g_heardSum;
}

void InflateAlone(benchmark::State& state) {
    const auto& gz = Frame(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> out(state.range(0) * 2 + 1024);
    ReusedInflate inflater;
    for (auto _ : state) {
        benchmark::DoNotOptimize(inflater.Inflate(gz, out));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(state.range(0)));
    state.counters["gzip_bytes"] = static_cast<double>(gz.size());
}

void GunzipAlone(benchmark::State& state) {
    const auto& gz = Frame(static_cast<size_t>(state.range(0)));
    benchmark::DoNotOptimize(Gunzip(gz));  // the steady state: buffers grown once
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Gunzip(gz));
    }
    allocations.Report(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(state.range(0)));
}

void GunzipVerifyRead(benchmark::State& state) {
    const auto& gz = Frame(static_cast<size_t>(state.range(0)));
    benchmark::DoNotOptimize(ReadFrame(gz));
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadFrame(gz));
    }
    allocations.Report(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(state.range(0)));
}

// A measured step and zlib's reused inflate, alternated in every iteration so
// that both see the same load on a shared machine; the counter is the step's
// time over inflate's.
template <class Step>
void OverInflate(benchmark::State& state, const char* counter, Step step) {
    using Clock = std::chrono::steady_clock;
    const auto& gz = Frame(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> out(state.range(0) * 2 + 1024);
    ReusedInflate inflater;
    Clock::duration inflate{};
    Clock::duration measured{};
    benchmark::DoNotOptimize(step(gz));
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(inflater.Inflate(gz, out));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(step(gz));
        const auto end = Clock::now();
        inflate += middle - start;
        measured += end - middle;
    }
    state.counters[counter] =
        std::chrono::duration<double>(measured).count() / std::chrono::duration<double>(inflate).count();
}

void GunzipVerifyDispatch(benchmark::State& state) {
    const auto& gz = Frame(static_cast<size_t>(state.range(0)));
    const Listening listening;
    benchmark::DoNotOptimize(DispatchFrame(gz));
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DispatchFrame(gz));
    }
    allocations.Report(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(state.range(0)));
}

void GunzipOverInflate(benchmark::State& state) {
    OverInflate(state, "gunzip_over_inflate", [](const std::vector<uint8_t>& gz) { return Gunzip(gz); });
}

void PathOverInflate(benchmark::State& state) {
    OverInflate(state, "path_over_inflate", [](const std::vector<uint8_t>& gz) { return ReadFrame(gz); });
}

void DispatchOverInflate(benchmark::State& state) {
    const Listening listening;
    OverInflate(state, "dispatch_over_inflate",
                [](const std::vector<uint8_t>& gz) { return DispatchFrame(gz); });
}

// Sizes are the inflated frame sizes.
BENCHMARK(InflateAlone)->Arg(200)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(GunzipAlone)->Arg(200)->Arg(4 << 10)->Arg(64 << 10);
BENCHMARK(GunzipVerifyRead)->Arg(200)->Arg(4 << 10)->Arg(64 << 10);
BENCHMARK(GunzipOverInflate)->Arg(200)->Arg(4 << 10)->Arg(64 << 10);
BENCHMARK(PathOverInflate)->Arg(200)->Arg(4 << 10)->Arg(64 << 10);
BENCHMARK(GunzipVerifyDispatch)->Arg(200)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(DispatchOverInflate)->Arg(200)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace
