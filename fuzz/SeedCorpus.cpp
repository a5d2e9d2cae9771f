// Writes the seed corpora of the fuzz targets from our own builders:
// FlatBuffers tables through the generated builders, gzip through zlib (the
// server side's own compressor), zip archives through libzip, LZMA bodies
// through liblzma, PNG through libpng and WebP through libwebp. Usage:
//   ql_fuzz_seeds <corpus folder>
// Each target's seeds land in <corpus folder>/<target>/; existing files of
// the same name are replaced, others are left alone.

#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/server/NetworkConnection.h"
#include "protocol/Asset_generated.h"
#include "protocol/Http_generated.h"
#include "protocol/Models_generated.h"
#include "protocol/Networking_generated.h"
#include "protocol/Notification_generated.h"
#include "protocol/Room_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/System_generated.h"
#include "protocol/User_generated.h"
#include "tests/support/LzmaAlone.h"
#include "tests/support/PngImage.h"
#include "tests/support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

namespace socket = fbs::networking::socket;
using Bytes = std::vector<uint8_t>;

// Root of every path that Write builds. main sets it once from its argument before the first seed
// function runs, so those functions take no folder of their own.
fs::path g_root;

// Every seed ends up here. The target folder is made on demand, and create_directories accepts one
// that already exists, so a second run over the same corpus works.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    // Binary mode stops newline translation from altering seed bytes on platforms that do it.
    // Truncation makes a shorter seed fully replace a longer one of the same name.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The copy goes by the string's length and not by a terminator, so text with embedded NUL bytes is
// written whole.
void Write(const std::string& target, const std::string& name, const std::string& text) {
    Write(target, name, Bytes(text.begin(), text.end()));
}

// Copies the bytes out of the builder, so the result outlives it. The builder must already have
// had Finish called, because the buffer pointer is valid only from then on.
Bytes Finished(flatbuffers::FlatBufferBuilder& fbb) {
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

// A table with no fields stored, built through the untyped calls so that it can serve as any table
// type: each optional field reads as its default. Session, HttpSeeds and ClientSeeds use it as the
// smallest well-formed buffer.
Bytes EmptyTable() {
    flatbuffers::FlatBufferBuilder fbb;
    const auto start = fbb.StartTable();
    fbb.Finish(flatbuffers::Offset<flatbuffers::Table>(fbb.EndTable(start)));
    return Finished(fbb);
}

// Wraps a finished payload as a byte vector inside a server message, so the result is one
// FlatBuffer nested in another and a reader has to check both layers. The payload is copied into
// the new builder. A null id leaves that field out of the message.
Bytes Message(socket::ServerServiceType type, const Bytes& payload, const char* id, uint32_t sequence) {
    flatbuffers::FlatBufferBuilder fbb;
    fbb.Finish(socket::CreateServerMessageDirect(fbb, id, type, &payload, sequence));
    return Finished(fbb);
}

Bytes KeepAlive() {
    flatbuffers::FlatBufferBuilder fbb;
    fbb.Finish(socket::CreateKeepAliveEventDirect(fbb, "room-1", false, "instance-1"));
    return Message(socket::ServerServiceType::KeepAlive, Finished(fbb), "k1", 0);
}

// The payload's root is the error response itself, with no ServerContent union around it, unlike
// the System, IsoRoom and Notification payloads.
Bytes Error() {
    flatbuffers::FlatBufferBuilder fbb;
    fbb.Finish(
        fbs::networking::CreateErrorResponseDirect(fbb, "Down for maintenance", false, false, false, true));
    return Message(socket::ServerServiceType::Error, Finished(fbb), "r7", 4);
}

Bytes ConnectionInfo() {
    namespace system = socket::system;
    flatbuffers::FlatBufferBuilder fbb;
    // The union value is built before the table that holds it, since FlatBuffers can't start one
    // table inside another. The tag passed next to info.Union() must name the same type, because a
    // reader picks the table type from the tag alone.
    const auto info = system::CreateConnectionInfoEvent(fbb, true);
    fbb.Finish(system::CreateServerContent(fbb, system::AnyServerContent::ConnectionInfoEvent, info.Union()));
    return Message(socket::ServerServiceType::System, Finished(fbb), nullptr, 1);
}

// Returned as a finished buffer of its own, because Session stores it as a byte vector and not as
// a table.
Bytes UserSnapshot() {
    flatbuffers::FlatBufferBuilder fbb;
    const auto user = fbs::user::CreateUserDirect(fbb, "5f0c0e7a1b2c3d4e5f607182", "ann");
    fbb.Finish(fbs::user::CreateUserSessionMetadata(fbb, user));
    return Finished(fbb);
}

Bytes Descriptor() {
    flatbuffers::FlatBufferBuilder fbb;
    fbb.Finish(fbs::clothing::CreateClothingDescriptorDirect(fbb, "hat_2"));
    return Finished(fbb);
}

// The deepest server seed: tables, vectors of tables, and finished buffers stored as bytes, all
// below one message. Every child is complete before the event table that refers to it is begun, as
// the builder demands.
Bytes Session() {
    namespace system = socket::system;
    flatbuffers::FlatBufferBuilder fbb;
    const Bytes empty = EmptyTable();
    const Bytes user = UserSnapshot();
    const Bytes descriptor = Descriptor();
    const auto userBytes = fbb.CreateVector(user);
    // CreateVector copies its input, so the one empty table can fill five separate fields: inbox,
    // crew, feed, events and room.
    const auto inbox = fbb.CreateVector(empty);
    const auto crew = fbb.CreateVector(empty);
    // These offsets have meaning only within fbb, so the items must be made with the same builder
    // that later makes the inventory.
    const std::vector<flatbuffers::Offset<fbs::clothing::ClothingItem>> clothing = {
        fbs::clothing::CreateClothingItemDirect(fbb, "shirt_1", 2)};
    const std::vector<flatbuffers::Offset<fbs::misc::UBytes>> descriptors = {
        fbs::misc::CreateUBytesDirect(fbb, &descriptor)};
    // The two CreateVector calls are arguments, so both finish before the inventory table is
    // started. C++ leaves their relative order open, which may shift the byte layout between
    // compilers but not the content.
    const auto inventory =
        fbs::user::CreateInventory(fbb, fbb.CreateVector(clothing), 0, 0, fbb.CreateVector(descriptors));
    const auto feed = fbb.CreateVector(empty);
    const auto events = fbb.CreateVector(empty);
    const auto room = fbb.CreateVector(empty);
    const auto event =
        system::CreateSessionMetadataEvent(fbb, userBytes, inbox, crew, inventory, feed, events, room);
    fbb.Finish(
        system::CreateServerContent(fbb, system::AnyServerContent::SessionMetadataEvent, event.Union()));
    return Message(socket::ServerServiceType::System, Finished(fbb), nullptr, 2);
}

Bytes IsoChat() {
    namespace iso = socket::room::iso;
    flatbuffers::FlatBufferBuilder fbb;
    // A chat event with every field left at its default, so this seed exercises the room id and
    // the union around the event more than the event itself.
    const auto chat = socket::room::CreateVWChatEvent(fbb);
    fbb.Finish(iso::CreateServerContent(fbb, fbb.CreateString("room-1"),
                                        iso::AnyServerContent::room_VWChatEvent, chat.Union()));
    return Message(socket::ServerServiceType::IsoRoom, Finished(fbb), nullptr, 3);
}

Bytes Spam() {
    namespace notification = socket::notification;
    flatbuffers::FlatBufferBuilder fbb;
    const auto spam = notification::CreateSpamDetectedEventV2(fbb, 30);
    fbb.Finish(notification::CreateServerContent(fbb, notification::AnyServerContent::SpamDetectedEventV2,
                                                 spam.Union()));
    return Message(socket::ServerServiceType::Notification, Finished(fbb), nullptr, 5);
}

// Writes a user payload whose union tag is 250 with no union value beside it. The field is added
// by hand, which lets a raw number stand where the typed builder expects an enum value.
Bytes UnknownUserTag() {
    flatbuffers::FlatBufferBuilder fbb;
    const auto start = fbb.StartTable();
    // The last argument is the field's default. The builder drops a field equal to its default, so
    // passing 0 makes sure that 250 is really stored.
    fbb.AddElement<uint8_t>(socket::user::ServerContent::VT_CONTENT_TYPE, 250, 0);
    fbb.Finish(flatbuffers::Offset<flatbuffers::Table>(fbb.EndTable(start)));
    return Message(socket::ServerServiceType::User, Finished(fbb), "u1", 6);
}

Bytes Gzip(const Bytes& bytes) {
    return ql::NetworkConnection::Compress(bytes);
}

// Puts a selector byte in front of the body. For server_frame it is 0 before a plain message and 1
// before a gzipped one; for image_encode it is the cap on the larger side, with 0 for no cap.
Bytes Prefixed(uint8_t first, const Bytes& rest) {
    Bytes out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

Bytes AssetInfo() {
    flatbuffers::FlatBufferBuilder fbb;
    // The three version tables are created first and only their offsets go into the vector, since
    // a FlatBuffers vector of tables holds offsets and not the tables themselves.
    const std::vector<flatbuffers::Offset<fbs::asset::AssetVersion>> versions = {
        fbs::asset::CreateAssetVersion(fbb, 9, 2), fbs::asset::CreateAssetVersion(fbb, 11, 4),
        fbs::asset::CreateAssetVersion(fbb, 12, 5)};
    fbb.Finish(fbs::asset::CreateAssetInfoDirect(fbb, &versions));
    return Finished(fbb);
}

// Each of the seven messages gives three files: a plain frame, a gzipped frame, and the bare
// message for the target that takes no selector byte. With the asset info that makes 22 files.
void ServerSeeds() {
    const std::pair<const char*, Bytes> messages[] = {
        {"keepalive", KeepAlive()},       {"error", Error()},      {"connection_info", ConnectionInfo()},
        {"session", Session()},           {"iso_chat", IsoChat()}, {"spam", Spam()},
        {"unknown_tag", UnknownUserTag()}};
    for (const auto& [name, message] : messages) {
        Write("server_frame", std::string(name) + ".bin", Prefixed(0, message));
        Write("server_frame", std::string(name) + ".gz", Prefixed(1, Gzip(message)));
        Write("server_message", std::string(name) + ".bin", message);
    }
    // Asset info is a root type of its own and not a server message, so it goes to the frame
    // target only.
    Write("server_frame", "asset_info.bin", Prefixed(0, AssetInfo()));
}

// The envelope target takes its whole input as the response body, so these seeds carry no selector
// byte.
void HttpSeeds() {
    namespace http = fbs::networking::http;
    {
        // Each block has its own builder, because a builder that has been finished can't take
        // another root without being cleared.
        flatbuffers::FlatBufferBuilder fbb;
        const auto user = fbs::user::CreateUserDirect(fbb, "5f0c0e7a1b2c3d4e5f607182", "ann");
        const auto login = http::CreateLoginResponseDirect(fbb, http::LoginResponseCodeType::Success, user,
                                                           "token", "device-7");
        fbb.Finish(http::CreateHTTPResponse(fbb, http::HTTPResponseContent::LoginResponse, login.Union()));
        Write("http_envelope", "login.bin", Finished(fbb));
    }
    {
        flatbuffers::FlatBufferBuilder fbb;
        const auto error = fbs::networking::CreateErrorResponseDirect(fbb, "Down", false, false, false, true);
        fbb.Finish(http::CreateHTTPResponse(fbb, http::HTTPResponseContent::networking_ErrorResponse,
                                            error.Union()));
        Write("http_envelope", "error.bin", Finished(fbb));
    }
    // A response with neither tag nor content: the tag reads as the union's default, NONE.
    Write("http_envelope", "empty_table.bin", EmptyTable());
}

// Client frames, also without a selector byte, since the target hands its whole input to Receive.
// The payload is nested as bytes, just as in Message.
void ClientSeeds() {
    {
        flatbuffers::FlatBufferBuilder event;
        event.Finish(socket::CreateKeepAliveEventDirect(event, "room-1", true, "instance-1"));
        const Bytes payload = Finished(event);
        flatbuffers::FlatBufferBuilder fbb;
        fbb.Finish(
            socket::CreateClientMessageDirect(fbb, "k9", socket::ClientServiceType::KeepAlive, &payload));
        Write("client_message", "keepalive.bin", Finished(fbb));
    }
    {
        const Bytes payload = EmptyTable();
        flatbuffers::FlatBufferBuilder fbb;
        fbb.Finish(socket::CreateClientMessageDirect(fbb, "u1", socket::ClientServiceType::User, &payload));
        Write("client_message", "user.bin", Finished(fbb));
        // A keep-alive without an id. The target's expected id then stays empty, and the answer's
        // id must be empty as well. A second builder is needed because fbb is already finished.
        flatbuffers::FlatBufferBuilder noId;
        noId.Finish(
            socket::CreateClientMessageDirect(noId, nullptr, socket::ClientServiceType::KeepAlive, &payload));
        Write("client_message", "keepalive_empty_event.bin", Finished(noId));
    }
}

// Compresses to bare deflate data: the negative window size tells zlib to write neither its
// two-byte header nor its checksum trailer. CczSeeds puts the header in front itself.
Bytes RawDeflate(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, so it comes after deflateInit2. It gives an upper
    // limit for the output, which lets a single Z_FINISH call take in all the text.
    Bytes out(deflateBound(&z, static_cast<uLong>(text.size())) + 16);
    // zlib declares its input pointer without const although deflate only reads from it, hence the
    // cast.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from its upper limit down to the bytes really produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void CczSeeds() {
    const std::string text = "CCZ payload: a texture atlas would sit here. " + std::string(200, 'x');
    // The first byte is not part of the container: it is the target's selector, and an even value
    // picks the container road. The magic follows, then eight more header bytes that come before
    // the length.
    Bytes ccz = {0, 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    const auto length = static_cast<uint32_t>(text.size());
    // Appends the unpacked length with the high byte first. The text is 45 + 200 = 245 characters,
    // so the four bytes are 00 00 00 F5.
    for (int shift = 24; shift >= 0; shift -= 8)
        ccz.push_back(static_cast<uint8_t>(length >> shift));
    // The two-byte zlib header that RawDeflate leaves out. 0x78 names deflate with a 32 KB window,
    // matching MAX_WBITS, and 0x78DA is a multiple of 31, as zlib requires of the pair.
    ccz.push_back(0x78);
    ccz.push_back(0xDA);
    const Bytes deflated = RawDeflate(text);
    ccz.insert(ccz.end(), deflated.begin(), deflated.end());
    Write("ccz", "container.bin", ccz);
    // An odd first byte picks the script road. Of the 56 bytes that follow, the target takes 28 as
    // script and 28 as body. Operations 0 to 5 read 1+2+2+4+4+8 = 21 bytes, and operation 6 then
    // wants 8 with only 7 left, so the seed covers both whole reads and a short one.
    Bytes script = {1};
    for (uint8_t op = 0; op < 16; ++op)
        script.push_back(op);
    // The product is computed as int and the cast keeps its low byte, so b = 7 gives 259 and
    // stores 3.
    for (uint8_t b = 0; b < 40; ++b)
        script.push_back(static_cast<uint8_t>(b * 37));
    Write("ccz", "reads.bin", script);
}

void ArchiveSeeds() {
    // Three lengths matter here: a short text, a long run of 3003 bytes that compresses well, and
    // no text at all.
    for (const auto& [name, text] : {std::pair<const char*, std::string>{"hello", "hello, world\n"},
                                     {"repeated", std::string(3000, 'a') + "end"},
                                     {"empty", ""}})
        Write("lzma", std::string(name) + ".lzma", ql::test::LzmaAlone::Encode(text));
    using Entry = ql::test::ZipWriter::Entry;
    // The second entry's data starts with a NUL byte, so its length of 4 is given explicitly;
    // otherwise the string would come out empty.
    Write("zip", "three.zip",
          ql::test::ZipWriter::WriteBytes({{"a.txt", "alpha\n"},
                                           {"dir/b.bin", std::string("\x00\x01\x02\xff", 4), true},
                                           {"c.json", "{\"k\": [1, 2, 3]}"}}));
    Write("zip", "stored.zip",
          ql::test::ZipWriter::WriteBytes({Entry{"a.txt", std::string(500, 'z'), true}}));
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the text is
    // invalid. The space after \x28 also ends the escape, which would otherwise swallow the hex
    // digits "ba".
    Write("zip", "invalid_utf8.zip", ql::test::ZipWriter::WriteBytes({{"a.txt", "\xc3\x28 bad"}}));
}

void ImageSeeds() {
    ql::test::RgbaImage image;
    image.width = 6;
    image.height = 4;
    // Fills 24 pixels with red rising from 0 to 230 and alpha falling from 255 to 232, so
    // neighbours differ and the image isn't fully opaque.
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels.insert(image.pixels.end(),
                            {static_cast<uint8_t>(i * 10), 80, 200, static_cast<uint8_t>(255 - i)});
    const Bytes png = ql::test::EncodePng(image);
    Write("image_encode", "png_any.bin", Prefixed(0, png));
    // A cap of 2 lies below both sides of the 6 by 4 image, so this seed makes the encoder scale
    // down, whereas a first byte of 0 means no cap.
    Write("image_encode", "png_cap2.bin", Prefixed(2, png));
    // libwebp allocates the output and stores its address here. The caller owns it and must
    // release it with WebPFree.
    uint8_t* webp = nullptr;
    size_t size =
        WebPEncodeLosslessRGBA(image.pixels.data(), image.width, image.height, image.width * 4, &webp);
    // Prefixed and Bytes copy the data, so the native buffer can be freed straight afterwards.
    Write("image_encode", "webp_lossless.bin", Prefixed(0, Bytes(webp, webp + size)));
    WebPFree(webp);
    // The same pointer is reused, so the lossless buffer has to be freed before this call
    // overwrites it.
    size = WebPEncodeRGBA(image.pixels.data(), image.width, image.height, image.width * 4, 50, &webp);
    Write("image_encode", "webp_lossy_cap3.bin", Prefixed(3, Bytes(webp, webp + size)));
    WebPFree(webp);
}

void WebSocketSeeds() {
    // Builds one unmasked frame, as a server sends it. Up to 125 bytes the length fits in the
    // second byte; above that the byte is 126 and two length bytes follow, high byte first, so 300
    // gives 126, 0x01, 0x2C. Payloads must stay below 65536 bytes, since the 64-bit length form
    // isn't written.
    auto frame = [](uint8_t first, const Bytes& payload) {
        Bytes out{first};
        if (payload.size() < 126) {
            out.push_back(static_cast<uint8_t>(payload.size()));
        } else {
            out.push_back(126);
            out.push_back(static_cast<uint8_t>(payload.size() >> 8));
            out.push_back(static_cast<uint8_t>(payload.size()));
        }
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    };
    const Bytes keepAlive = Gzip(KeepAlive());
    const Bytes session = Gzip(Session());
    // 0x82 is the final-fragment bit plus the binary opcode: a whole message in one frame.
    Write("websocket", "one_message.bin", frame(0x82, keepAlive));
    Bytes two = frame(0x82, keepAlive);
    const Bytes second = frame(0x82, session);
    two.insert(two.end(), second.begin(), second.end());
    Write("websocket", "two_messages.bin", two);
    // head and tail split the gzip data in the middle, so neither half can be unpacked alone and
    // the reader has to join them first.
    const Bytes head(session.begin(), session.begin() + session.size() / 2);
    const Bytes tail(session.begin() + session.size() / 2, session.end());
    // 0x02 opens a binary message without the final bit, so more fragments must follow.
    Bytes fragmented = frame(0x02, head);
    // 0x89 is a ping. The protocol lets control frames come between the fragments of a message,
    // and the reader must not mix the ping's byte into the joined data.
    const Bytes ping = frame(0x89, {'p'});
    fragmented.insert(fragmented.end(), ping.begin(), ping.end());
    // 0x80 is a continuation frame with the final bit, which completes the message.
    const Bytes last = frame(0x80, tail);
    fragmented.insert(fragmented.end(), last.begin(), last.end());
    Write("websocket", "fragmented_with_ping.bin", fragmented);
    Bytes closing = frame(0x82, keepAlive);
    // A close frame starts with its status code, high byte first: 0x03E8 is 1000, normal closure.
    // The reason text follows.
    const Bytes close = frame(0x88, {0x03, 0xE8, 'b', 'y', 'e'});
    closing.insert(closing.end(), close.begin(), close.end());
    Write("websocket", "message_then_close.bin", closing);
    // The frame itself is well formed but its payload isn't gzip, so a failure can only come from
    // the layer above the framing.
    Write("websocket", "not_gzip.bin", frame(0x82, {'h', 'i'}));
}

void WorldSeeds() {
    Write("world_frame", "game_message.bin", Bytes{7, 0, 0, 0, 1, 0, 'h', 'i'});
    Write("world_frame", "kick.bin", Bytes{0, 0, 0, 0, 2, 0});
    // Cut off at three bytes, half the length of the six-byte kick.bin.
    Write("world_frame", "short.bin", Bytes{1, 2, 3});
}

void TextSeeds() {
    // The first byte of each text is 0, 1 or 2, with the path after it. Literals that start with
    // NUL need their length spelled out, and it counts that byte: "\0a/b.txt" is 1 + 7 = 8. In
    // dot_dot_nul the closing NUL is part of the input too.
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, std::string>>{
             {"cache_file", std::string("\0a/b.txt", 8)},
             {"cache_inside", std::string("\0inside", 7)},
             {"persistent_nested", std::string("\1cdn/cache/x.bin", 16)},
             {"through_link", std::string("\0up/secret", 10)},
             {"file_link", std::string("\0secret-link", 12)},
             {"dot_dot_nul", std::string("\0..\0", 4)},
             {"whole_path", "\2cache:///a/./b/../c"}})
        Write("virtual_path", name, text);

    // Well-nested tags, quoted and bare attribute values, stray and crossed brackets, and
    // multi-byte UTF-8 mixed with tags, digits and a line break.
    const char* const richText[] = {"<b>bold</b> and <i>italic <color=#ff8800>orange</color></i>",
                                    "<link=\"u42\">Ann</link> hi <#00FF00>green<size=120%>big</size>",
                                    "<<b>b>x <i<link=\"u\">tap</link> </b></b>",
                                    "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 hello <b>world</b> "
                                    "\xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85 25",
                                    "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80 <u>x</u>\nline two"};
    int i = 0;
    for (const char* text : richText)
        Write("rich_text", "text" + std::to_string(i++), std::string(text));

    Write("style_sheet", "rules.uss",
          std::string(":root { --accent: #ff8800; }\n.button:hover > .label { color: var(--accent); "
                      "margin: 1px 2px 3px; transition: opacity 0.2s ease-in; }\n#title, Label.big { "
                      "font-size: 20px; translate: 4px 10%; rotate: 45deg; scale: 1.5 2; }"));
    Write("style_sheet", "imports.uss",
          std::string("@import url(\"base\");\n@import url(\"self\");\n.a { flex-direction: row; "
                      "background-image: url(\"icons/a.png\"); border-width: 1px; }"));

    // JsonFuzzer reads its whole input as text, so these documents have no selector byte.
    Write("json", "journey.json",
          std::string("{\"DailyQuestOutfitChosen\": true, \"FullDirectoryUnlocked\": false}"));
    // Each member suits a different reader: n is 2^63, one above the largest int64; b and u hold a
    // boolean and a number as strings; e matches a name in the target's enum table. The seven
    // members stay under the eight that the target visits.
    Write("json", "values.json",
          std::string(
              "{\"n\": 9223372036854775808.0, \"c\": \"#FF8800\", \"v\": {\"x\": 1, \"y\": 2, \"z\": 3}, "
              "\"e\": \"Light\", \"i\": \"5f0c0e7a1b2c3d4e5f607182\", \"b\": \"true\", \"u\": \"42\"}"));
    Write("json", "curve.json",
          std::string("{\"keys\": [{\"time\": 0, \"value\": 1, \"inTangent\": 0, \"outTangent\": 0.5}], "
                      "\"colorKeys\": [{\"color\": \"#102030\", \"time\": 0.5}], \"alphaKeys\": []}"));
    // The c, 0 and 1 in the key are the arguments the target passes to
    // GetLimitedItemPurchaseDateTime.
    Write("json", "limited.json", std::string("{\"item_c_0_1\": {\"fileTime\": 133000000000000000}}"));
    // The backslashes are escaped twice: four in the C++ source become two in the JSON text, and
    // the parsed hostMatch is ^api\. with a single one.
    Write("json", "environments.json",
          std::string("{\"environments\": [{\"name\": \"Production\", \"httpUrl\": \"https://api.example\", "
                      "\"webSocketUrl\": \"wss://ws.example\", \"hostMatch\": \"^api\\\\.\", \"features\": "
                      "[\"ArtTool\"], \"analytics\": [{\"name\": \"a\"}]}]}"));
    // The root is an array, so the target runs its token readers on it but skips the member
    // readers.
    Write("json", "color_array.json", std::string("[0.5, 0.25, 1, 0.75]"));

    Write("svg", "rect.svg",
          std::string(
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"12\" viewBox=\"0 0 16 12\">"
              "<rect x=\"2\" y=\"2\" width=\"10\" height=\"6\" fill=\"#f80\"/></svg>"));
    // References nest: g holds two uses of the circle and is itself used twice, which makes four
    // circles. Both href spellings appear, a comment stands before the root, and the view box
    // starts at negative coordinates.
    Write("svg", "use.svg",
          std::string("<!--4.0--><svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"-5 -5 30 30\"><defs><circle "
                      "id=\"c\" r=\"3\"/><g id=\"g\"><use xlink:href=\"#c\"/><use xlink:href=\"#c\" x=\"6\"/>"
                      "</g></defs><use href=\"#g\"/><use href=\"#g\" y=\"8\"/></svg>"));
    Write(
        "svg", "path.svg",
        std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><path d=\"M0 0 L8 8 "
                    "Q4 0 0 8 Z\" stroke=\"black\" fill=\"none\"/><text x=\"1\" y=\"7\">A</text></svg>"));

    // The links vary in scheme, host and parts: a fragment, user info with a port, an escaped
    // space and a plus sign. Those with a query or fragment put the target's redaction check to
    // work.
    for (const auto& [name, link] : std::initializer_list<std::pair<const char*, std::string>>{
             {"short_host", "https://go.quillmar.example/room?id=abc&invite_id=v1"},
             {"app_scheme", "quillmar://go.quillmar.example/world?id=w&instance=i#frag"},
             {"legacy", "quillmar-bp://shop/gacha/g1"},
             {"attribution", "https://quillmar.app.link/x?code=secret&token=t"},
             {"user_info", "https://ann:pw@go.quillmar.example:443/call?id=k&conversation=%20c+d"}})
        Write("deep_link", name, link);

    // The string tables' target reads its records from the bytes themselves.
    Bytes records;
    // A fixed formula and not random data, so every run writes the same file. As 73 is odd, the
    // 160 bytes are all different; they begin 11, 84, 157, 230, 47.
    for (int b = 0; b < 160; ++b)
        records.push_back(static_cast<uint8_t>((b * 73 + 11) & 0xff));
    Write("string_tables", "records0", records);
    // Changes the records in place, so it must come after the first file is written. The first
    // byte goes from 11 to 81.
    for (auto& b : records)
        b = static_cast<uint8_t>(b ^ 0x5a);
    Write("string_tables", "records1", records);
}

}  // namespace

// Exits with 2 unless given exactly one argument. The seed functions don't use each other's
// output, so their order is free, but g_root has to be set before the first of them.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    ServerSeeds();
    HttpSeeds();
    ClientSeeds();
    CczSeeds();
    ArchiveSeeds();
    ImageSeeds();
    WebSocketSeeds();
    WorldSeeds();
    TextSeeds();
    return 0;
}
