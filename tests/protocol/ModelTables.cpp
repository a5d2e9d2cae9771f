/*
 * Builds and reads FlatBuffers tables without the generated accessors, by raw slot number or by
 * reflection. BuildAtSlots writes values derived from each row's slot and ExpectedAtSlot gives the
 * text for the same values, so the two must change together. ReadEveryField works from a compiled
 * schema instead: it looks up the root type and hands it to DeepReader, which recurses through
 * sub-tables, unions and vectors and counts what it meets. Schemas and kept fixtures stay in
 * function-local static maps, because what is handed out or read later points into their bytes.
 */
#include "ModelTables.h"

#include "ProtocolTestSupport.h"

#include <flatbuffers/reflection.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace ql::test {

namespace {

// A vtable opens with two 16-bit entries, its own size and the table's, followed by one 16-bit
// entry per slot: slot 0 is at 4, slot 3 at 4 + 2 * 3 = 10.
flatbuffers::voffset_t VtableOffset(int slot) {
    return static_cast<flatbuffers::voffset_t>(4 + 2 * slot);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Walks a table depth first, guided by the schema. It does not verify offsets itself, and it holds
// the schema by reference, so the schema must outlive the reader.
class DeepReader {
public:
    explicit DeepReader(const reflection::Schema& schema) : _schema(schema) {}

    void Table(const reflection::Object& object, const flatbuffers::Table& table) {
        for (const auto* field : *object.fields()) {
            // Presence means an entry in the vtable, so a scalar left out because it equals its
            // default adds nothing to Present.
            if (field->deprecated() || !table.CheckField(field->offset()))
                continue;
            ++Present;
            const auto type = field->type()->base_type();
            switch (type) {
                case reflection::String:
                    Sum += flatbuffers::GetFieldS(table, *field)->size();
                    break;
                case reflection::Obj:
                    if (const auto* sub = flatbuffers::GetFieldT(table, *field))
                        Table(*_schema.objects()->Get(field->type()->index()), *sub);
                    break;
                // A union takes two fields, its value and its tag. The tag is a scalar field that
                // reaches the default case by itself, so a set union adds 2 to Present before the
                // fields of its member.
                case reflection::Union:
                    Union(object, *field, table);
                    break;
                case reflection::Vector:
                    Vector(*field, table);
                    break;
                default:
                    Sum += static_cast<size_t>(flatbuffers::GetAnyFieldI(table, *field));
                    break;
            }
        }
    }

    size_t Present = 0;
    // Unsigned, so negative scalars and overflow wrap around instead of being undefined.
    size_t Sum = 0;

private:
    void Union(const reflection::Object& object, const reflection::Field& field,
               const flatbuffers::Table& table) {
        // The tag is found by name: a union field `item` has its tag in `item_type`.
        const auto* typeField = object.fields()->LookupByKey((field.name()->str() + "_type").c_str());
        if (typeField == nullptr)
            throw std::logic_error("union without its type field");
        const auto tag = flatbuffers::GetAnyFieldI(table, *typeField);
        const auto* enumDef = _schema.enums()->Get(field.type()->index());
        const auto* value = enumDef->values()->LookupByKey(tag);
        const auto* member = flatbuffers::GetFieldT(table, field);
        // A tag unknown to the schema has no enum value, and NONE has no table type; in both cases
        // there is no table to follow.
        if (value == nullptr || member == nullptr || value->union_type()->base_type() != reflection::Obj)
            return;
        Table(*_schema.objects()->Get(value->union_type()->index()), *member);
    }

    void Vector(const reflection::Field& field, const flatbuffers::Table& table) {
        const auto element = field.type()->element();
        if (element == reflection::String) {
            // Table has already checked that the field is present, so the pointer is not null
            // here.
            for (const auto* s :
                 *table.GetPointer<const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>*>(
                     field.offset()))
                Sum += s->size();
        } else if (element == reflection::Obj) {
            const auto& object = *_schema.objects()->Get(field.type()->index());
            for (const auto* t :
                 *table.GetPointer<const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::Table>>*>(
                     field.offset()))
                Table(object, *t);
        } else {
            const auto* v = flatbuffers::GetFieldAnyV(table, field);
            for (flatbuffers::uoffset_t i = 0; i < v->size(); ++i)
                Sum += static_cast<size_t>(flatbuffers::GetAnyVectorElemI(v, element, i));
        }
    }

    const reflection::Schema& _schema;
};

}  // namespace

const std::vector<uint8_t>& KeptFixture(const std::string& name) {
    static std::map<std::string, std::vector<uint8_t>> kept;
    // The entry is created empty first; if LoadFixture throws, it stays empty and the next call
    // tries again. Map nodes do not move, so references returned earlier survive the loading of
    // other fixtures.
    auto& bytes = kept[name];
    if (bytes.empty())
        bytes = LoadFixture(name);
    return bytes;
}

std::vector<uint8_t> BuildAtSlots(const std::vector<SlotRow>& rows) {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::uoffset_t> offsets(rows.size(), 0);
    // The builder cannot nest objects, so strings, vectors and sub-tables must be complete before
    // the outer table starts. Their offsets are kept by row index; scalar rows keep 0.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        switch (row.Kind) {
            case SlotKind::String:
            case SlotKind::Reserved:
                offsets[i] = builder.CreateString("s" + std::to_string(row.Slot)).o;
                break;
            case SlotKind::Table:
                offsets[i] = builder.EndTable(builder.StartTable());
                break;
            case SlotKind::Vector:
                offsets[i] = builder.CreateVector(std::vector<int32_t>{}).o;
                break;
            default:
                break;
        }
    }
    const auto start = builder.StartTable();
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto at = VtableOffset(row.Slot);
        // AddElement drops a value equal to the default it is given, here 0; slot + 1 is above
        // that even for slot 0, so the field is written. An Int8 row holds its number up to slot
        // 126, which gives 127.
        const auto value = row.Slot + 1;
        switch (row.Kind) {
            case SlotKind::Bool:
                builder.AddElement<uint8_t>(at, 1, 0);
                break;
            case SlotKind::Int8:
                builder.AddElement<int8_t>(at, static_cast<int8_t>(value), 0);
                break;
            case SlotKind::UInt8:
                builder.AddElement<uint8_t>(at, static_cast<uint8_t>(value), 0);
                break;
            case SlotKind::Int32:
                builder.AddElement<int32_t>(at, value, 0);
                break;
            case SlotKind::UInt32:
                builder.AddElement<uint32_t>(at, static_cast<uint32_t>(value), 0);
                break;
            case SlotKind::Int64:
                builder.AddElement<int64_t>(at, value, 0);
                break;
            case SlotKind::UInt64:
                builder.AddElement<uint64_t>(at, static_cast<uint64_t>(value), 0);
                break;
            default:
                builder.AddOffset(at, flatbuffers::Offset<void>(offsets[i]));
                break;
        }
    }
    builder.Finish(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start)));
    // Copied out, since the builder owns its buffer and frees it on return.
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// For slot 4 an Int32 row gives "5" and a string row "s4"; tables and vectors are compared by
// presence alone.
std::string ExpectedAtSlot(const SlotRow& row) {
    switch (row.Kind) {
        case SlotKind::Bool:
            return "1";
        case SlotKind::String:
            return "s" + std::to_string(row.Slot);
        case SlotKind::Table:
        case SlotKind::Vector:
            return "present";
        default:
            return std::to_string(row.Slot + 1);
    }
}

size_t ReadEveryField(std::span<const uint8_t> buffer, const std::string& schemaName,
                      const std::string& rootType) {
    static std::map<std::string, std::string> loaded;
    auto& bytes = loaded[schemaName];
    if (bytes.empty())
        bytes = ReadFile(std::string(QL_PROTOCOL_REFLECTION_DIR) + "/" + schemaName + ".bfbs");
    const auto& schema = *reflection::GetSchema(bytes.data());
    // Reflection stores full names, so rootType must include its namespace.
    const auto* object = schema.objects()->LookupByKey(rootType.c_str());
    if (object == nullptr)
        throw std::logic_error("no table " + rootType + " in " + schemaName + ".bfbs");
    DeepReader reader(schema);
    reader.Table(*object, *flatbuffers::GetAnyRoot(buffer.data()));
    return reader.Present;
}

}  // namespace ql::test
