/*
 * Gives the protocol tests their outside help: recorded fixtures, gzip data made by zlib itself,
 * and a JSON view of a buffer decoded by the flatc tool. Failures are thrown as runtime_error, so
 * a test stops instead of comparing empty data.
 */
#include "ProtocolTestSupport.h"

#include "tests/support/TempDirectory.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ql::test {

std::vector<uint8_t> LoadFixture(const std::string& name) {
    const std::string path = std::string(QL_PROTOCOL_FIXTURES_DIR) + "/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("missing fixture " + path);
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> GzipWithZlib(const std::vector<uint8_t>& bytes) {
    z_stream stream{};
    // Adding 16 to the window bits of 15 asks zlib for a gzip header and trailer.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete the
    // stream.
    std::vector<uint8_t> out(deflateBound(&stream, bytes.size()));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Checked after deflateEnd, so the stream is freed even when this throws.
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

nlohmann::json DecodeWithFlatc(std::span<const uint8_t> buffer, const std::string& schema,
                               const std::string& rootType) {
    TempDirectory dir;
    const auto bin = dir.Path() / "buffer.bin";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // flatc reads it.
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const std::string schemaDir = QL_PROTOCOL_SCHEMA_DIR;
    // Input after `--` is binary data, and flatc names its output after it: buffer.bin becomes
    // buffer.json.
    const std::string command = std::string(QL_FLATC) + " --json --strict-json --raw-binary -I " + schemaDir +
                                " --root-type " + rootType + " -o " + dir.Path().string() + " " + schemaDir + "/" +
                                schema + ".fbs -- " + bin.string();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("flatc could not decode: " + command);
    std::ifstream in(dir.Path() / "buffer.json");
    return nlohmann::json::parse(in);
}

}  // namespace ql::test
