/*
 * Builds a small TrueType file in memory and writes it out in one go. Small functions return the
 * bytes of the fixed tables, while WriteBoxFont makes the outlines and their offsets itself, puts
 * a directory in front and pads each table behind it. The tables lean on each other: glyph count,
 * box bounds, metrics and offset format appear in several of them and must change together.
 */
#include "tests/engine/ui/BoxFont.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace ql::test {

namespace {

// Appends numbers high byte first, as TrueType stores them, whatever the host's byte order. U16
// keeps only the low 16 bits of its argument; I16 writes two's complement, so -200 becomes FF 38.
struct Writer {
    std::vector<uint8_t> bytes;
    void U16(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void U32(uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void I16(int v) { U16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

constexpr int kFirst = 0x20, kLast = 0x7E;
// 0x7E - 0x20 + 1 is 95 characters, so there are 96 glyphs.
constexpr int kGlyphs = 1 + (kLast - kFirst + 1);  // .notdef, then one per character

std::vector<uint8_t> Head() {
    Writer w;
    w.U32(0x00010000);
    w.U32(0x00010000);
    w.U32(0);  // checksum adjustment, not checked by readers here
    w.U32(0x5F0F3CF5);
    w.U16(0x000B);
    w.U16(1000);  // units per em
    w.Zeros(16);  // created, modified
    // The bounds around all outlines, the same four numbers as in Box.
    w.I16(0);
    w.I16(-200);
    w.I16(1000);
    w.I16(800);
    w.U16(0);
    w.U16(8);
    w.I16(2);
    w.I16(0);  // short offsets in loca
    w.I16(0);
    return w.bytes;
}

std::vector<uint8_t> Hhea() {
    Writer w;
    w.U32(0x00010000);
    w.I16(800);
    w.I16(-200);
    w.I16(0);
    w.U16(1000);
    w.I16(0);
    w.I16(0);
    w.I16(1000);
    w.I16(1);
    w.I16(0);
    w.I16(0);
    w.Zeros(8);
    w.I16(0);
    w.U16(1);  // one metric for all glyphs
    return w.bytes;
}

std::vector<uint8_t> Maxp() {
    Writer w;
    w.U32(0x00010000);
    w.U16(kGlyphs);
    // The largest point and contour counts of a glyph; they must cover what Box draws.
    w.U16(4);
    w.U16(1);
    w.U16(0);
    w.U16(0);
    w.U16(2);
    w.Zeros(18);
    return w.bytes;
}

std::vector<uint8_t> Hmtx() {
    Writer w;
    w.U16(1000);
    w.I16(0);
    // Hhea announces one full metric, so the other 95 glyphs store just a side bearing and share
    // the advance of 1000.
    for (int i = 1; i < kGlyphs; ++i)
        w.I16(0);
    return w.bytes;
}

std::vector<uint8_t> Cmap() {
    Writer w;
    w.U16(0);
    w.U16(1);
    w.U16(3);
    w.U16(1);
    w.U32(12);
    // Format 4 with two segments: the printable range and the final 0xFFFF.
    w.U16(4);
    // 16 bytes of single fields plus four arrays of two 2-byte entries make 32.
    w.U16(16 + 2 * 4 * 2);
    w.U16(0);
    w.U16(4);  // segCountX2
    w.U16(4);
    w.U16(1);
    w.U16(0);
    w.U16(kLast);
    w.U16(0xFFFF);
    w.U16(0);
    w.U16(kFirst);
    w.U16(0xFFFF);
    // The glyph is code plus delta, modulo 65536: 'A' gives 65 - 31 = 34, and 0xFFFF + 1 wraps to
    // glyph 0.
    w.I16(1 - kFirst);
    w.I16(1);
    w.U16(0);
    w.U16(0);
    return w.bytes;
}

std::vector<uint8_t> Box() {
    Writer w;
    w.I16(1);
    w.I16(0);
    w.I16(-200);
    w.I16(1000);
    w.I16(800);
    w.U16(3);
    w.U16(0);
    for (int i = 0; i < 4; ++i)
        w.bytes.push_back(0x01);  // on the curve, two-byte coordinates
    // Coordinates are steps from the point before: (0, -200), (0, 800), (1000, 800), (1000, -200).
    for (int dx : {0, 0, 1000, 0})
        w.I16(dx);
    for (int dy : {-200, 1000, 0, -1000})
        w.I16(dy);
    return w.bytes;
}

}  // namespace

void WriteBoxFont(const std::filesystem::path& path) {
    // Glyph 0 (.notdef) and 1 (the space) are empty; the rest are boxes.
    std::vector<uint8_t> glyf;
    Writer loca;
    loca.U16(0);
    loca.U16(0);
    // Each pass stores where glyph g ends, which gives 97 offsets for 96 glyphs; two equal
    // neighbours mean an empty glyph. Short offsets are halved, so a glyph's size must be even: a
    // box of 34 bytes adds 17.
    for (int g = 1; g < kGlyphs; ++g) {
        if (g > 1) {
            const auto box = Box();
            glyf.insert(glyf.end(), box.begin(), box.end());
        }
        loca.U16(static_cast<uint32_t>(glyf.size() / 2));
    }
    // Kept in order of tag, as the table directory requires.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tables = {
        {"cmap", Cmap()}, {"glyf", glyf},       {"head", Head()}, {"hhea", Hhea()},
        {"hmtx", Hmtx()}, {"loca", loca.bytes}, {"maxp", Maxp()},
    };
    Writer out;
    out.U32(0x00010000);
    out.U16(static_cast<uint32_t>(tables.size()));
    // 64 and 2 are the search values for four to seven tables (4 * 16, and 4 = 2 to the power 2);
    // an eighth would need 128 and 3.
    out.U16(64);
    out.U16(2);
    out.U16(static_cast<uint32_t>(tables.size() * 16 - 64));
    uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
    for (const auto& [tag, data] : tables) {
        for (char c : tag)
            out.bytes.push_back(static_cast<uint8_t>(c));
        out.U32(0);
        out.U32(offset);
        out.U32(static_cast<uint32_t>(data.size()));
        // Must round just as the loop below pads, or later offsets miss their tables: the 194
        // bytes of hmtx take 196.
        offset += static_cast<uint32_t>((data.size() + 3) & ~size_t{3});
    }
    for (const auto& [tag, data] : tables) {
        out.bytes.insert(out.bytes.end(), data.begin(), data.end());
        out.Zeros(((data.size() + 3) & ~size_t{3}) - data.size());
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.bytes.data()),
               static_cast<std::streamsize>(out.bytes.size()));
}

}  // namespace ql::test
