#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace ql::test {

// One row of a model table as the protocol gives it: the slot, what lies
// there, what the reader gives for it when absent, and the reader itself.
enum class SlotKind { Bool, Int8, UInt8, Int32, UInt32, Int64, UInt64, String, Table, Vector, Reserved };

struct SlotRow {
    int Slot;
    const char* Field;
    SlotKind Kind;
    std::string Absent;
    std::function<std::string(const flatbuffers::Table&)> Read;
};

struct ModelTable {
    const char* Name;
    std::vector<SlotRow> Rows;
    // The generated verifier of the table, for buffers with it at the root.
    std::function<bool(std::span<const uint8_t>)> Verify;
};

// Builds the table at raw slots, independently of the generated builders:
// scalars hold slot + 1, strings "s<slot>", tables an empty table, vectors
// an empty vector, and reserved slots a string, as the server may fill them.
std::vector<uint8_t> BuildAtSlots(const std::vector<SlotRow>& rows);

// What a row reads from a table built by BuildAtSlots.
std::string ExpectedAtSlot(const SlotRow& row);

template <class T>
bool VerifyAs(std::span<const uint8_t> bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    return verifier.VerifyBuffer<T>(nullptr);
}

template <class T>
const T& As(const flatbuffers::Table& table) {
    return reinterpret_cast<const T&>(table);
}

inline std::string Text(const flatbuffers::String* s) {
    return s != nullptr ? s->str() : "absent";
}

inline std::string Presence(const void* p) {
    return p != nullptr ? "present" : "absent";
}

// A fixture loaded once and kept for the rest of the run, for views that
// read it in place.
const std::vector<uint8_t>& KeptFixture(const std::string& name);

// Reads every field of a verified buffer whose root is `rootType`, sub-tables,
// vectors and union members included, through the reflection schema of
// `schema`.fbs; a read out of bounds is the sanitizers' to catch. Returns how
// many fields were present.
size_t ReadEveryField(std::span<const uint8_t> buffer, const std::string& schema,
                      const std::string& rootType);

}  // namespace ql::test

// Rows by accessor name; `T` is the generated table type.
#define QL_SCALAR_ROW(T, slot, kind, field, absent)                                         \
    ::ql::test::SlotRow {                                                                   \
        slot, #field, ::ql::test::SlotKind::kind, absent, [](const flatbuffers::Table& t) { \
            return std::to_string(static_cast<int64_t>(::ql::test::As<T>(t).field()));      \
        }                                                                                   \
    }
#define QL_STRING_ROW(T, slot, field)                                                                  \
    ::ql::test::SlotRow {                                                                              \
        slot, #field, ::ql::test::SlotKind::String, "absent",                                          \
            [](const flatbuffers::Table& t) { return ::ql::test::Text(::ql::test::As<T>(t).field()); } \
    }
#define QL_TABLE_ROW(T, slot, kind, field)                                                                 \
    ::ql::test::SlotRow {                                                                                  \
        slot, #field, ::ql::test::SlotKind::kind, "absent",                                                \
            [](const flatbuffers::Table& t) { return ::ql::test::Presence(::ql::test::As<T>(t).field()); } \
    }
#define QL_RESERVED_ROW(slot)                                         \
    ::ql::test::SlotRow {                                             \
        slot, "reserved", ::ql::test::SlotKind::Reserved, "", nullptr \
    }
