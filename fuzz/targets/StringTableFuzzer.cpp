// The localization string tables and their styles, made from records as a
// table asset holds them: Create must refuse every record that points
// outside its table, and formatting what it accepted, with any style range,
// must neither fail nor read outside the tables.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/localization/LocalizedStyle.h"
#include "app/localization/StringStyles.h"
#include "app/localization/StringTable.h"
#include "base/Exceptions.h"
#include "engine/SystemLanguage.h"
#include "fuzz/FuzzSupport.h"

namespace {

using ql::StringStyles;
using ql::StringTable;

// Returns null when Create refuses the records. All draws come from one provider, so changing
// their order or a range changes what saved inputs mean. Once the data runs out, integers come
// back as the low end of their range and strings come back empty.
std::shared_ptr<const StringStyles> MakeStyles(FuzzedDataProvider& in) {
    std::vector<StringStyles::Entry> entries(in.ConsumeIntegralInRange<size_t>(0, 4));
    for (auto& e : entries) {
        e.Id = in.ConsumeRandomLengthString(8);
        // The bounds go past the table on both sides. With six ranges, index 4 and count 2 end
        // exactly at the table's end, while count 3 runs over it.
        e.RangeIndex = in.ConsumeIntegralInRange<int32_t>(-2, 8);
        e.RangeCount = in.ConsumeIntegralInRange<int32_t>(-2, 8);
    }
    std::vector<StringStyles::Range> ranges(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (auto& r : ranges) {
        r.StyleIndex = in.ConsumeIntegralInRange<int32_t>(-2, 8);
        r.StyleCount = in.ConsumeIntegralInRange<int32_t>(-2, 8);
    }
    std::vector<StringStyles::Style> styles(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (auto& s : styles) {
        s.Type = static_cast<StringStyles::StyleType>(in.ConsumeIntegralInRange<int32_t>(0, 4));
        s.Value = in.ConsumeIntegralInRange<int32_t>(-3, 8);
    }
    std::vector<ql::engine::Color> colors(in.ConsumeIntegralInRange<size_t>(0, 3));
    // These floats span the whole finite range, negative and huge values included, not just 0 to
    // 1.
    for (auto& c : colors)
        c = {in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>(),
             in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>()};
    std::vector<std::string> strings(in.ConsumeIntegralInRange<size_t>(0, 3));
    for (auto& s : strings)
        s = in.ConsumeRandomLengthString(16);
    try {
        return StringStyles::Create(std::move(entries), std::move(ranges), std::move(styles),
                                    std::move(colors), std::move(strings));
    } catch (const ql::base::Exception&) {
        return nullptr;
    }
}

// Adds the id of each entry to ids, even when Create then refuses the table and null is returned;
// the caller uses ids only with a table.
std::shared_ptr<const StringTable> MakeTable(FuzzedDataProvider& in, std::vector<std::string>& ids) {
    static const char* const kNames[] = {"en", "strings-pl", "strings-ar", "pt-br", "strings-PT-BR", "xx"};
    // The upper bound is the last index of kNames, so the two must change together.
    std::string name = kNames[in.ConsumeIntegralInRange<size_t>(0, 5)];
    std::vector<std::string> constants(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (auto& c : constants)
        c = in.ConsumeRandomLengthString(16);
    std::vector<StringTable::Part> parts(in.ConsumeIntegralInRange<size_t>(0, 16));
    for (auto& p : parts) {
        p.Type = static_cast<StringTable::PartType>(in.ConsumeIntegralInRange<uint8_t>(0, 3));
        // Up to 9 reaches past the at most six constants, and past the seven arguments that Format
        // is given.
        p.Index = in.ConsumeIntegralInRange<int32_t>(-2, 9);
    }
    std::vector<StringTable::Range> strings(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (auto& r : strings) {
        // With 16 parts, index 14 and count 2 just fit; count 3 runs past the end.
        r.Index = in.ConsumeIntegralInRange<int32_t>(-2, 18);
        r.Count = in.ConsumeIntegralInRange<int32_t>(-2, 18);
    }
    std::vector<StringTable::Entry> entries(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (auto& e : entries) {
        e.Id = in.ConsumeRandomLengthString(8);
        e.Index = in.ConsumeIntegralInRange<int32_t>(-2, 8);
        e.Plurals = in.ConsumeIntegralInRange<int32_t>(-1, 7);
        ids.push_back(e.Id);
    }
    try {
        // ConsumeBool is the only draw among these arguments, so their unspecified order of
        // evaluation cannot change what an input means.
        return StringTable::Create(std::move(name), ql::engine::SystemLanguage::English, std::move(constants),
                                   std::move(parts), std::move(strings), std::move(entries),
                                   in.ConsumeBool());
    } catch (const ql::base::Exception&) {
        return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ql::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto styles = MakeStyles(in);
    std::vector<std::string> ids;
    const auto table = MakeTable(in, ids);
    if (styles) {
        std::string builder;
        // At most four entries exist, so -1 and 4 are always outside the table, and Begin and End
        // must cope with them as well.
        for (int entry = -1; entry < 5; ++entry)
            for (int range = -1; range < 5; ++range) {
                styles->Begin(entry, range, builder);
                styles->End(entry, range, builder);
            }
        int index = 0;
        (void)styles->TryGetStyleIndex(in.ConsumeRandomLengthString(8), index);
    }
    if (!table)
        return 0;
    // The style holds a plain pointer, which is null if the styles were refused; the shared
    // pointer above keeps them alive until the function returns.
    const ql::LocalizedStyle style{styles.get(), in.ConsumeIntegralInRange<int>(-1, 4)};
    const std::string p = in.ConsumeRandomLengthString(8);
    for (const auto& id : ids) {
        const StringTable::Entry* entry = nullptr;
        // An accepted table must find every id it was made from, empty and repeated ones included.
        // Which entry a repeated id gives is not compared.
        if (!table->TryGetEntry(id, entry))
            __builtin_trap();
        try {
            // A count of -1 or 0 goes to Format; 1 to 7 go to FormatPlural with a number drawn
            // afresh for each such entry.
            if (entry->Plurals > 0)
                (void)table->FormatPlural(*entry, style, in.ConsumeFloatingPoint<double>(), p, p);
            else
                (void)table->Format(*entry, style, p, p, p, p, p, p, p);
        } catch (const ql::base::NotSupportedException&) {
            // An argument number beyond the seven a text may take.
        } catch (const ql::base::InvalidOperationException&) {
            // Only an entry with a nonzero plural count may fail this way: -1 through Format, or 3
            // through FormatPlural. A plain entry with 0 must format, so the same exception there
            // is a trap.
            if (entry->Plurals == 0)
                __builtin_trap();
        }
    }
    return 0;
}
