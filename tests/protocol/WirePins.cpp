/*
 * Reads pin files into one map of tables, unions and enums keyed by full name, then checks that
 * map against the reflection schema flatc emits. Parsing stops at the first malformed line by
 * throwing, while comparing collects every difference as a sentence and goes on. Type names are
 * looked up in the shared map, so the files that declare the types a pin refers to must be added
 * before the comparison. Both sides are first brought to the same spelling of a type, and each
 * comparison runs both ways: pins missing from the schema and schema entries missing from the
 * pins.
 */
#include "WirePins.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <sstream>
#include <stdexcept>

namespace ql::test {

namespace {

using reflection::BaseType;

// The protocol's names and flatc's aliases, each with the name flatc's
// reflection gives the type.
const std::map<std::string, std::string>& ScalarNames() {
    // The keys also decide which types an enum may be declared with. "string" is absent because it
    // is no scalar, so Resolve handles it on its own.
    static const std::map<std::string, std::string> names{
        {"bool", "bool"},     {"byte", "byte"},   {"int8", "byte"},     {"ubyte", "ubyte"},
        {"uint8", "ubyte"},   {"short", "short"}, {"int16", "short"},   {"ushort", "ushort"},
        {"uint16", "ushort"}, {"int", "int"},     {"int32", "int"},     {"uint", "uint"},
        {"uint32", "uint"},   {"long", "long"},   {"int64", "long"},    {"ulong", "ulong"},
        {"uint64", "ulong"},  {"float", "float"}, {"float32", "float"}, {"double", "double"},
        {"float64", "double"}};
    return names;
}

// Relies on the order of the reflection enum, where the scalars lie together from Bool to Double.
// UType comes before Bool, so a union's tag does not count as a scalar here.
bool IsScalar(BaseType type) {
    return type >= BaseType::Bool && type <= BaseType::Double;
}
bool IsReal(BaseType type) {
    return type == BaseType::Float || type == BaseType::Double;
}

std::string ScalarName(BaseType type) {
    switch (type) {
        case BaseType::Bool:
            return "bool";
        case BaseType::Byte:
            return "byte";
        case BaseType::UByte:
            return "ubyte";
        case BaseType::Short:
            return "short";
        case BaseType::UShort:
            return "ushort";
        case BaseType::Int:
            return "int";
        case BaseType::UInt:
            return "uint";
        case BaseType::Long:
            return "long";
        case BaseType::ULong:
            return "ulong";
        case BaseType::Float:
            return "float";
        case BaseType::Double:
            return "double";
        case BaseType::String:
            return "string";
        // Type names in pins are single tokens, so this text with its spaces cannot equal a
        // resolved pin type. An unlisted type therefore shows up as a difference.
        default:
            return "base type " + std::to_string(static_cast<int>(type));
    }
}

// A type without its vector: a table or union by index, an enum-typed
// scalar by its enum, or the scalar itself.
std::string ElementName(const reflection::Schema& schema, BaseType type, int32_t index) {
    // What the index points into depends on the base type: objects for Obj, enums for the next
    // case.
    if (type == BaseType::Obj)
        return schema.objects()->Get(index)->name()->str();
    // A plain scalar has index -1 and falls through to its own name. A union's value and its tag
    // both index the union's entry among the enums, so both give the union's name.
    if ((type == BaseType::Union || type == BaseType::UType || IsScalar(type)) && index >= 0)
        return schema.enums()->Get(index)->name()->str();
    return ScalarName(type);
}

std::string TypeName(const reflection::Schema& schema, const reflection::Type& type) {
    // For a vector the index belongs to the element, so it is passed on together with the
    // element's type.
    if (type.base_type() == BaseType::Vector)
        return "[" + ElementName(schema, type.element(), type.index()) + "]";
    return ElementName(schema, type.base_type(), type.index());
}

// "RoomId" and "room_id" are the same field.
std::string Normalized(std::string_view name) {
    std::string out;
    // Both "RoomId" and "room_id" become "roomid". The cast to unsigned char is needed because
    // tolower is undefined for negative values other than EOF.
    for (char c : name)
        if (c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string NamespaceOf(const std::string& fullName) {
    // "a.b.C" gives "a.b" and "C" gives an empty string. Given a namespace it returns the
    // enclosing one, which is how Resolve walks outwards.
    const auto dot = fullName.rfind('.');
    return dot == std::string::npos ? std::string() : fullName.substr(0, dot);
}

std::vector<std::string> Tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    // Splits at any run of whitespace, so columns may be aligned freely and a carriage return at
    // the end of a line disappears.
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    // The whole text must be consumed: "12x", "+5" and values beyond 64 bits give nullopt, while
    // "-5" is accepted.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string Join(const std::string& a, const std::string& b) {
    // Without a namespace there must be no leading dot, or the name would not match its key in the
    // map.
    return a.empty() ? b : a + "." + b;
}

}  // namespace

// Goes line by line with `current` as its only state: an unindented line opens a declaration and
// the indented rows after it fill that one. Declarations go into the map as soon as their header
// is read, so those read before a throw stay there.
void WirePins::Add(const std::string& file, const std::string& text) {
    std::istringstream in(text);
    Declaration* current = nullptr;
    int lineNumber = 0;
    // Always throws, so the code after a call may rely on the check that led to it, such as
    // dereferencing a parsed number. The line number is captured by reference and is the current
    // one.
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(file + ":" + std::to_string(lineNumber) + ": " + why);
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // Without a '#' find returns npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        const std::vector<std::string> tokens = Tokens(line);
        // Has to come before the look at line.front(), which needs a line that is not empty. It
        // also skips lines holding nothing but a comment.
        if (tokens.empty())
            continue;

        // Only the first column tells a declaration from a row, so a header that is indented by
        // mistake is read as a row.
        if (!std::isspace(static_cast<unsigned char>(line.front()))) {
            Declaration declaration;
            declaration.file = file;
            if (tokens[0] == "table" && tokens.size() == 2) {
                declaration.kind = Kind::Table;
            } else if (tokens[0] == "union" && tokens.size() == 2) {
                declaration.kind = Kind::Union;
            } else if (tokens[0] == "enum" && tokens.size() == 3) {
                declaration.kind = Kind::Enum;
                // Checked before at() below, which would throw without naming file and line. The
                // prefix test covers "float", "float32" and "float64".
                if (!ScalarNames().count(tokens[2]) || tokens[2] == "bool" ||
                    tokens[2].starts_with("float") || tokens[2] == "double")
                    fail("an enum needs an integer type, not '" + tokens[2] + "'");
                // Stored in flatc's spelling, "int32" as "int", because CompareEnum compares it
                // directly with what ScalarName returns.
                declaration.underlying = ScalarNames().at(tokens[2]);
            } else {
                fail("expected 'table <name>', 'union <name>' or 'enum <name> <type>'");
            }
            declaration.name = tokens[1];
            // The key is copied before the record is moved, since a pair builds its first half
            // first. Names are unique across all added files, not just within one, and on a clash
            // the entry found is the earlier one, whose file the message names.
            const auto [it, added] = _declarations.emplace(declaration.name, std::move(declaration));
            if (!added)
                fail(tokens[1] + " is already pinned in " + it->second.file);
            // Stays valid while more declarations are added, because a std::map does not move its
            // elements.
            current = &it->second;
            continue;
        }

        if (!current)
            fail("a row before any declaration");
        if (current->kind == Kind::Table) {
            Field field;
            const auto slot = ParseInteger(tokens[0]);
            if (!slot || *slot < 0)
                fail("expected a slot number, not '" + tokens[0] + "'");
            field.slot = static_cast<int>(*slot);
            // Slots identify the rows of a table, so two rows for one slot would be held against
            // the same schema field.
            for (const Field& other : current->fields)
                if (other.slot == field.slot)
                    fail("slot " + tokens[0] + " is pinned twice");
            // Only a row of exactly two tokens is a reservation; "3 reserved int" pins a field
            // called reserved.
            if (tokens.size() == 2 && tokens[1] == "reserved") {
                field.reserved = true;
            } else {
                if (tokens.size() < 3)
                    fail("expected '<slot> <Field> <type>' or '<slot> reserved'");
                field.name = tokens[1];
                field.type = tokens[2];
                // Index of the first token not yet used. The optional parts have a fixed order,
                // default before requirement: in "4 RoomId ulong = 0 required" it goes from 3 to 5
                // to 6, the number of tokens. The '=' must stand alone, so "=0" is refused as
                // unexpected.
                std::size_t next = 3;
                if (next < tokens.size() && tokens[next] == "=") {
                    if (next + 1 >= tokens.size())
                        fail("'=' without a default");
                    field.defaultValue = tokens[next + 1];
                    next += 2;
                }
                if (next < tokens.size()) {
                    if (tokens[next] == "required")
                        field.required = Required::Yes;
                    else if (tokens[next] == "server-required")
                        field.required = Required::ByServer;
                    else
                        fail("unexpected '" + tokens[next] + "'");
                    ++next;
                }
                if (next != tokens.size())
                    fail("unexpected '" + tokens[next] + "'");
            }
            current->fields.push_back(std::move(field));
        } else {
            // The third column, the table a member carries, exists for unions only; an enum row
            // has exactly two.
            if (tokens.size() < 2 || tokens.size() > (current->kind == Kind::Union ? 3u : 2u))
                fail(current->kind == Kind::Union ? "expected '<Member> <tag> [<table>]'"
                                                  : "expected '<Member> <value>'");
            Member member;
            member.name = tokens[0];
            const auto value = ParseInteger(tokens[1]);
            if (!value)
                fail("expected a number, not '" + tokens[1] + "'");
            member.value = *value;
            if (tokens.size() == 3)
                member.table = tokens[2];
            // Only names are checked here, as CompareEnum matches members by name.
            for (const Member& other : current->members)
                if (other.name == member.name)
                    fail(member.name + " is pinned twice");
            current->members.push_back(std::move(member));
        }
    }
}

// Matches the full name exactly, without any search through namespaces, and returns null for a
// name that is not pinned.
const WirePins::Declaration* WirePins::Find(const std::string& fullName) const {
    const auto it = _declarations.find(fullName);
    return it == _declarations.end() ? nullptr : &it->second;
}

std::optional<std::string> WirePins::Resolve(const Declaration& scope, const std::string& type) const {
    // Resolves the element and puts the brackets back, so "[uint64]" becomes "[ulong]". The size
    // check keeps "[]" from being taken for a vector.
    if (type.size() > 2 && type.front() == '[' && type.back() == ']') {
        const auto element = Resolve(scope, type.substr(1, type.size() - 2));
        if (!element)
            return std::nullopt;
        return "[" + *element + "]";
    }
    if (type == "string")
        return type;
    if (const auto scalar = ScalarNames().find(type); scalar != ScalarNames().end())
        return scalar->second;
    // Like flatc: the declaration's namespace first, then each enclosing one.
    for (std::string ns = NamespaceOf(scope.name);; ns = NamespaceOf(ns)) {
        // For "Vec" used in "a.b.Frame" this tries "a.b.Vec", then "a.Vec", then "Vec", and the
        // innermost match wins.
        if (Find(Join(ns, type)))
            return Join(ns, type);
        // The empty namespace is tried before giving up. It is its own parent, so the loop would
        // not end without this exit.
        if (ns.empty())
            return std::nullopt;
    }
}

std::vector<std::string> WirePins::Compare(const std::string& file, const reflection::Schema& schema) const {
    std::vector<std::string> problems;
    // The path form flatc records for a file at the project root. A schema also holds the types of
    // the files it includes, and this is what keeps them out of the comparison.
    const std::string declaredIn = "//" + file + ".fbs";
    auto declaredHere = [&](const flatbuffers::String* declarationFile) {
        return declarationFile && declarationFile->str() == declaredIn;
    };
    std::set<std::string> compared;

    for (const reflection::Object* object : *schema.objects()) {
        if (!declaredHere(object->declaration_file()))
            continue;
        const std::string name = object->name()->str();
        const Declaration* pinned = Find(name);
        // A pin of that name in another file or of another kind does not count. If it has the
        // wrong kind but the right file, the last loop reports it a second time, as pinned but not
        // declared.
        if (!pinned || pinned->file != file || pinned->kind != Kind::Table) {
            problems.push_back("table " + name + " is not pinned");
            continue;
        }
        compared.insert(name);
        CompareTable(*pinned, *object, schema, problems);
    }
    // Reflection lists unions among the enums and tells them apart by a flag.
    for (const reflection::Enum* declared : *schema.enums()) {
        if (!declaredHere(declared->declaration_file()))
            continue;
        const std::string name = declared->name()->str();
        const Kind kind = declared->is_union() ? Kind::Union : Kind::Enum;
        const Declaration* pinned = Find(name);
        if (!pinned || pinned->file != file || pinned->kind != kind) {
            problems.push_back((kind == Kind::Union ? "union " : "enum ") + name + " is not pinned");
            continue;
        }
        compared.insert(name);
        CompareEnum(*pinned, *declared, schema, problems);
    }
    // The other direction: whatever is pinned for this file but was not matched above.
    for (const auto& [name, pinned] : _declarations)
        if (pinned.file == file && !compared.count(name))
            problems.push_back(name + " is pinned but not declared in " + file + ".fbs");
    return problems;
}

// Goes through the pins and looks up each one's field by slot, then reports the fields that no pin
// accounted for. Once a row's type is unknown or its default unreadable, the rest of that row is
// skipped, but the other rows are still compared.
void WirePins::CompareTable(const Declaration& pinned, const reflection::Object& object,
                            const reflection::Schema& schema, std::vector<std::string>& problems) const {
    std::map<int, const reflection::Field*> bySlot;
    // The id is the field's slot in the table. Reflection sorts fields by name, so the position in
    // the vector says nothing about the slot.
    for (const reflection::Field* field : *object.fields())
        bySlot[field->id()] = field;
    auto at = [&](int slot) -> const reflection::Field* {
        const auto it = bySlot.find(slot);
        return it == bySlot.end() ? nullptr : it->second;
    };
    // Slots that a pin accounts for, be it their own or that of the union value behind a tag.
    std::set<int> covered;

    for (const Field& pin : pinned.fields) {
        const std::string where = pinned.name + " slot " + std::to_string(pin.slot) + ": ";
        const reflection::Field* field = at(pin.slot);
        const std::string label = pin.reserved ? std::string("reserved") : pin.name;
        // This holds for reserved rows too: they need a deprecated field in the schema, not just a
        // gap.
        if (!field) {
            problems.push_back(where + label + " pinned, the schema has no field there");
            continue;
        }
        // Done before the checks, so a field that differs from its pin is not reported as unpinned
        // as well.
        covered.insert(pin.slot);
        const std::string declaredName = field->name()->str();
        // A reserved slot matches any deprecated field, whatever its name and type, so nothing
        // else is compared.
        if (pin.reserved) {
            if (!field->deprecated())
                problems.push_back(where + "reserved pinned, the schema has " + declaredName);
            continue;
        }
        if (Normalized(declaredName) != Normalized(pin.name))
            problems.push_back(where + "the schema has " + declaredName + " where " + pin.name +
                               " is pinned");
        if (field->deprecated())
            problems.push_back(where + declaredName + " is deprecated in the schema");

        // The later steps need the resolved type, so an unknown one ends the row.
        const auto type = Resolve(pinned, pin.type);
        if (!type) {
            problems.push_back(where + "unknown type " + pin.type);
            continue;
        }
        const std::string declaredType = TypeName(schema, *field->type());
        if (declaredType != *type)
            problems.push_back(where + pin.name + " is " + declaredType + " in the schema, " + *type +
                               " pinned");

        // A field that only the server requires must not be marked required in the schema, so
        // ByServer counts as not required here.
        const bool required = pin.required == Required::Yes;
        if (field->required() != required)
            problems.push_back(where + pin.name +
                               (field->required() ? " is required in the schema but not in the pins"
                                                  : " is required in the pins but not in the schema"));

        const Declaration* named = Find(*type);
        // A union takes two slots but one pin. With the value pinned at slot 4, slot 3 must hold a
        // tag of the same union, which the equal index proves. It is then marked as covered, or
        // the last loop would report it as unpinned.
        if (named && named->kind == Kind::Union) {
            // The tag travels in the slot before the value.
            const reflection::Field* tag = at(pin.slot - 1);
            if (!tag || tag->type()->base_type() != BaseType::UType ||
                tag->type()->index() != field->type()->index())
                problems.push_back(where + "the schema has no tag of " + *type + " in slot " +
                                   std::to_string(pin.slot - 1));
            else
                covered.insert(pin.slot - 1);
        }

        const BaseType base = field->type()->base_type();
        // Only scalars, enum-typed ones included, go on to the comparison of defaults.
        if (!IsScalar(base)) {
            if (pin.defaultValue)
                problems.push_back(where + "a default is pinned for " + pin.name + ", which has none");
            continue;
        }
        // The pinned default: a number, a boolean or a member of the field's enum.
        double expected = 0;
        // Without a pinned default 0 is expected, so any other default in the schema has to be
        // pinned.
        if (pin.defaultValue) {
            const std::string& text = *pin.defaultValue;
            if (text == "true" || text == "false") {
                expected = text == "true" ? 1 : 0;
            } else if (named && named->kind == Kind::Enum) {
                // A member's name stands for its pinned value, not the schema's. A plain number is
                // accepted as well.
                const auto member = std::find_if(named->members.begin(), named->members.end(),
                                                 [&](const Member& m) { return m.name == text; });
                if (member != named->members.end()) {
                    expected = static_cast<double>(member->value);
                } else if (const auto number = ParseInteger(text)) {
                    expected = static_cast<double>(*number);
                } else {
                    problems.push_back(where + "default " + text + " is no member of " + *type);
                    continue;
                }
            } else {
                // stod stops at the first character it cannot use: for "1.5x" it reads 3 of 4
                // characters. The throw below sends that case to the same handler as text that is
                // no number at all or out of range.
                try {
                    std::size_t used = 0;
                    expected = std::stod(text, &used);
                    if (used != text.size())
                        throw std::invalid_argument(text);
                } catch (const std::exception&) {
                    problems.push_back(where + "default " + text + " is no number");
                    continue;
                }
            }
        }
        // Reflection keeps real and integer defaults in separate fields, and only the one that
        // fits the type holds the value.
        const double declaredDefault =
            IsReal(base) ? field->default_real() : static_cast<double>(field->default_integer());
        if (declaredDefault != expected) {
            std::ostringstream message;
            message << where << pin.name << " defaults to " << declaredDefault << " in the schema, "
                    << expected << " pinned";
            problems.push_back(message.str());
        }
    }

    // Deprecated fields are reported as well, so a retired slot needs a reserved row.
    for (const auto& [slot, field] : bySlot)
        if (!covered.count(slot))
            problems.push_back(pinned.name + " slot " + std::to_string(slot) + ": the schema has " +
                               field->name()->str() + ", which is not pinned");
}

// Matches members by name and takes each match out of the map, so what is left at the end is in
// the schema but not pinned.
void WirePins::CompareEnum(const Declaration& pinned, const reflection::Enum& declared,
                           const reflection::Schema& schema, std::vector<std::string>& problems) const {
    const std::string name = pinned.name;
    // A pinned union has no underlying type to compare.
    if (pinned.kind == Kind::Enum) {
        const std::string underlying = ScalarName(declared.underlying_type()->base_type());
        if (underlying != pinned.underlying)
            problems.push_back(name + " is " + underlying + " in the schema, " + pinned.underlying +
                               " pinned");
    }

    std::vector<Member> expected = pinned.members;
    // flatc gives every union a NONE member of value 0, which the pins leave out. It is added to a
    // copy, so the pins stay as they were read.
    if (pinned.kind == Kind::Union)
        expected.insert(expected.begin(), Member{"NONE", 0, {}});
    std::map<std::string, const reflection::EnumVal*> values;
    for (const reflection::EnumVal* value : *declared.values())
        values[value->name()->str()] = value;

    for (const Member& member : expected) {
        const auto it = values.find(member.name);
        if (it == values.end()) {
            problems.push_back(name + "." + member.name + " pinned, not in the schema");
            continue;
        }
        const reflection::EnumVal& value = *it->second;
        // Removed before the value is compared, so a member with a wrong value is reported once.
        // `value` refers to the schema's data, not to the erased map entry.
        values.erase(it);
        if (value.value() != member.value)
            problems.push_back(name + "." + member.name + " is " + std::to_string(value.value()) +
                               " in the schema, " + std::to_string(member.value) + " pinned");
        // Only union members carry a table, and NONE carries none.
        if (pinned.kind != Kind::Union || member.name == "NONE")
            continue;
        // Looked up from the union's namespace outwards, by the member's own name when the row
        // gives no table.
        const auto table = Resolve(pinned, member.table.empty() ? member.name : member.table);
        if (!table) {
            problems.push_back(name + "." + member.name + ": unknown table " +
                               (member.table.empty() ? member.name : member.table));
            continue;
        }
        // A member whose type is missing or is no object, a string for instance, is reported as
        // carrying nothing.
        const reflection::Type* carried = value.union_type();
        const std::string declaredTable = carried && carried->base_type() == BaseType::Obj
                                              ? TypeName(schema, *carried)
                                              : std::string("nothing");
        if (declaredTable != *table)
            problems.push_back(name + "." + member.name + " carries " + declaredTable + " in the schema, " +
                               *table + " pinned");
    }
    for (const auto& [member, value] : values)
        problems.push_back(name + "." + member + " (" + std::to_string(value->value()) + ") is not pinned");
}

}  // namespace ql::test
