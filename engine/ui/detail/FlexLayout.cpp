/*
 * Sizes and places a tree of elements as flexbox, in float pixels, with NaN standing for a size
 * that is still open. LayoutTree starts a pass, settles the root's size and calls Compute, which
 * gathers the children as Items, breaks them into lines, resolves main and cross sizes and, when
 * told to perform, stores the child rects and recurses. Open sizes come from Measure, which runs
 * the same Compute without storing rects and caches the answer on the element. Cached answers are
 * tied to a global pass number, so styles and content must not change during a pass, and passes
 * must not overlap.
 */
#include "engine/ui/detail/FlexLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/ui/VisualElement.h"
#include "engine/ui/detail/LayoutCache.h"

namespace ql::engine::detail {

namespace {

// NaN marks an indefinite size. It compares unequal even to itself, so tests go through Defined or
// SameFloat rather than ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Number of the current pass. A new LayoutCache holds 0 and this starts at 1, so a fresh cache
// does not match and is reset on first use.
uint32_t g_generation = 1;

bool Defined(float v) {
    return !std::isnan(v);
}

// A style length in pixels against `basis`; NaN for auto, none and a
// percentage of an indefinite size.
float Px(const StyleLength& l, float basis) {
    if (l.keyword != StyleKeyword::Undefined)
        return kNaN;
    // A percentage needs a definite basis: 25% of 200 gives 50, while 25% of NaN stays NaN and is
    // then treated like auto.
    if (l.value.unit == LengthUnit::Percent)
        return Defined(basis) ? l.value.value * basis / 100.0f : kNaN;
    return l.value.value;
}

// Turns an unresolved length into a usable number, for instance 0 for an auto margin or infinity
// for a missing maximum.
float Or(float v, float fallback) {
    return Defined(v) ? v : fallback;
}

float Clamp(float v, float lo, float hi) {
    // max wins over min when they conflict, as in CSS min wins: min last.
    if (v > hi)
        v = hi;
    // With v 100, max 50 and min 80 the value drops to 50 and then rises to 80. A NaN fails both
    // comparisons and comes back as NaN.
    if (v < lo)
        v = lo;
    return v;
}

// Equality for cache keys: two open sizes must match each other, which plain == denies for NaN.
bool SameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

struct Edges {
    float left = 0, top = 0, right = 0, bottom = 0;
    float H() const { return left + right; }
    float V() const { return top + bottom; }
};

// Percentage paddings resolve against the containing block's width on all four sides, top and
// bottom included, as in CSS. Auto and unresolvable paddings count as 0, so the sums stay
// definite.
Edges PaddingAndBorder(const ResolvedStyle& s, float cbWidth) {
    return {Or(Px(s.paddingLeft, cbWidth), 0) + s.borderLeftWidth,
            Or(Px(s.paddingTop, cbWidth), 0) + s.borderTopWidth,
            Or(Px(s.paddingRight, cbWidth), 0) + s.borderRightWidth,
            Or(Px(s.paddingBottom, cbWidth), 0) + s.borderBottomWidth};
}

// Decides the main axis: x for the two row directions, y for the two column ones. Reversal is
// handled separately, when positions are assigned.
bool IsRow(FlexDirection d) {
    return d == FlexDirection::Row || d == FlexDirection::RowReverse;
}
bool IsReverse(FlexDirection d) {
    return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse;
}

// Working state of one child for a single Compute call. The sizes are border-box sizes, without
// margins, and the helpers below pick the width or height side from the container's axis.
struct Item {
    VisualElement* e = nullptr;
    float width = kNaN, height = kNaN;  // definite style sizes
    float minW = 0, maxW = kInf, minH = 0, maxH = kInf;
    float marginL = 0, marginT = 0, marginR = 0, marginB = 0;
    // Remembers which margins are auto. Their numeric value is 0 while sizes are resolved; they
    // take up free space only at placement.
    bool autoL = false, autoT = false, autoR = false, autoB = false;
    // Main sizes by stage: the flex base size, that size clamped to min and max, and the size
    // after growing or shrinking.
    float basis = 0, hypo = 0, target = 0;
    float cross = 0;
    bool frozen = false;
    // How far clamping moved the last target: positive when the minimum raised it, negative when
    // the maximum cut it.
    float violation = 0;
    Align align = Align::Stretch;
    float MainMargins(bool row) const { return row ? marginL + marginR : marginT + marginB; }
    float CrossMargins(bool row) const { return row ? marginT + marginB : marginL + marginR; }
    float MinMain(bool row) const { return row ? minW : minH; }
    float MaxMain(bool row) const { return row ? maxW : maxH; }
    float MinCross(bool row) const { return row ? minH : minW; }
    float MaxCross(bool row) const { return row ? maxH : maxW; }
    float StyleMain(bool row) const { return row ? width : height; }
    float StyleCross(bool row) const { return row ? height : width; }
};

// Declared early because Measure and Compute call each other. The returned size is the border box;
// with perform set, the rects of the children are stored too, but the element's own rect is left
// to the caller.
Vector2 Compute(VisualElement& e, float width, float height, float cbWidth, bool perform);

// Resolves a child's lengths against the size given as its container. Widths use innerW and
// heights innerH, but all four margins use innerW, as CSS does for percentages. Missing limits
// become 0 and infinity, so later clamps need no special case.
Item MakeItem(VisualElement& child, float innerW, float innerH, Align alignItems) {
    const auto& s = child.resolvedStyle();
    Item it;
    it.e = &child;
    it.width = Px(s.width, innerW);
    it.height = Px(s.height, innerH);
    it.minW = Or(Px(s.minWidth, innerW), 0);
    it.minH = Or(Px(s.minHeight, innerH), 0);
    it.maxW = Or(Px(s.maxWidth, innerW), kInf);
    it.maxH = Or(Px(s.maxHeight, innerH), kInf);
    auto margin = [&](const StyleLength& l, float& v, bool& isAuto) {
        isAuto = l.keyword == StyleKeyword::Auto;
        v = Or(Px(l, innerW), 0);
    };
    margin(s.marginLeft, it.marginL, it.autoL);
    margin(s.marginTop, it.marginT, it.autoT);
    margin(s.marginRight, it.marginR, it.autoR);
    margin(s.marginBottom, it.marginB, it.autoB);
    // The child's own align-self wins; auto falls back to the container's align-items.
    it.align = s.alignSelf == Align::Auto ? alignItems : s.alignSelf;
    return it;
}

// The border-box size of an element laid out at the given sizes (NaN: from
// its content), cached per pass for the measuring calls.
Vector2 Measure(VisualElement& e, float width, float height, float cbWidth) {
    auto& cache = e.Cache();
    if (!cache)
        cache.reset(new VisualElement::LayoutCache());
    // Entries from an earlier pass may rest on old styles or text, so the first request of a new
    // pass drops them.
    if (cache->generation != g_generation) {
        cache->generation = g_generation;
        cache->count = 0;
        cache->next = 0;  // the entries are filled from the start again
    }
    for (int i = 0; i < cache->count; ++i) {
        const auto& en = cache->entries[i];
        // All three inputs form the key: cbWidth matters even at equal sizes, because percentage
        // paddings are resolved against it.
        if (SameFloat(en.width, width) && SameFloat(en.height, height) && SameFloat(en.cbWidth, cbWidth))
            return en.result;
    }
    const Vector2 result = Compute(e, width, height, cbWidth, false);
    auto& slot = cache->entries[cache->next];
    slot = {width, height, cbWidth, result};
    // The slots are used as a ring: with four entries the fifth distinct request overwrites the
    // first, while count stays at 4 so that the search covers every slot.
    cache->next = (cache->next + 1) % VisualElement::LayoutCache::kEntries;
    cache->count = std::min(cache->count + 1, VisualElement::LayoutCache::kEntries);
    return result;
}

Vector2 Compute(VisualElement& e, float width, float height, float cbWidth, bool perform) {
    const auto& s = e.resolvedStyle();
    const Edges pb = PaddingAndBorder(s, cbWidth);
    // The content box cannot go negative: a width of 15 with 20 of padding and borders gives 0,
    // not -5. An open size stays open.
    const float innerW = Defined(width) ? std::max(0.0f, width - pb.H()) : kNaN;
    const float innerH = Defined(height) ? std::max(0.0f, height - pb.V()) : kNaN;

    std::vector<Item> items;
    std::vector<VisualElement*> absolutes;
    for (const auto& c : e.HierarchyChildren()) {
        const auto& cs = c->resolvedStyle();
        // A child that is not displayed takes part in neither flow nor absolute placement. Its
        // rect is cleared only in the performing run, since measuring must not alter stored
        // layout.
        if (cs.display == DisplayStyle::None) {
            if (perform)
                c->SetLayoutRect({0, 0, 0, 0});
            continue;
        }
        if (cs.position == Position::Absolute)
            absolutes.push_back(c.get());
        else
            items.push_back(MakeItem(*c, innerW, innerH, s.alignItems));
    }

    // Content is asked for its size only when there are no displayed children and at least one
    // side is open. A known side goes in as Exactly, an open one as 0 with mode Undefined, and
    // padding and borders are added to what comes back.
    if (items.empty() && absolutes.empty() && e.HasMeasureFunction() &&
        (!Defined(width) || !Defined(height))) {
        const Vector2 m =
            e.MeasureContent(Or(innerW, 0), Defined(innerW) ? MeasureMode::Exactly : MeasureMode::Undefined,
                             Or(innerH, 0), Defined(innerH) ? MeasureMode::Exactly : MeasureMode::Undefined);
        return {Defined(width) ? width : m.x + pb.H(), Defined(height) ? height : m.y + pb.V()};
    }

    // An empty box is its padding and borders unless sized.
    if (items.empty() && absolutes.empty())
        return {Defined(width) ? width : pb.H(), Defined(height) ? height : pb.V()};

    const bool row = IsRow(s.flexDirection);
    const float mainInner = row ? innerW : innerH;
    const float crossInner = row ? innerH : innerW;
    // Wrapping needs a definite main size to break against; without one the items stay on a single
    // line.
    const bool wrap = s.flexWrap != Wrap::NoWrap && Defined(mainInner);

    // Flex base sizes and hypothetical main sizes.
    for (auto& it : items) {
        const auto& cs = it.e->resolvedStyle();
        // The base size is taken from flex-basis, then from the style's main size, and failing
        // both from measuring the content.
        float basis = Px(cs.flexBasis, mainInner);
        if (!Defined(basis))
            basis = it.StyleMain(row);
        if (!Defined(basis)) {
            float crossSize = it.StyleCross(row);
            // A stretched item's cross size is already known here if the container's is, so it is
            // measured at that size: text in a 200 wide column gets the height it has when wrapped
            // at 200 less its margins. Auto cross margins prevent stretching, and with wrapping
            // the line's cross size is not known yet.
            if (!Defined(crossSize) && it.align == Align::Stretch && Defined(crossInner) && !wrap &&
                !(row ? (it.autoT || it.autoB) : (it.autoL || it.autoR)))
                crossSize = Clamp(crossInner - it.CrossMargins(row), it.MinCross(row), it.MaxCross(row));
            const Vector2 m =
                row ? Measure(*it.e, kNaN, crossSize, innerW) : Measure(*it.e, crossSize, kNaN, innerW);
            basis = row ? m.x : m.y;
        }
        it.basis = std::max(0.0f, basis);
        // An automatic minimum keeps an item from shrinking below its own
        // size, or in a column below its content's height; in a row an item
        // sized by its content may shrink (text wraps instead).
        const StyleLength& minMain = row ? cs.minWidth : cs.minHeight;
        if (minMain.keyword == StyleKeyword::Auto && cs.overflow == Overflow::Visible) {
            float automatic = it.StyleMain(row);
            // Only a column item with neither a height nor a usable flex-basis falls back to the
            // measured content height; min-height auto then stops it from shrinking below that.
            if (!Defined(automatic) && !row && !Defined(Px(cs.flexBasis, mainInner)))
                automatic = it.basis;
            // The automatic minimum is capped by the maximum, because Clamp would otherwise let it
            // override an explicit max.
            if (Defined(automatic))
                (row ? it.minW : it.minH) = std::min(automatic, it.MaxMain(row));
        }
        // The clamped base size decides the line breaks and whether the line grows or shrinks; the
        // flexing itself starts from the unclamped basis.
        it.hypo = Clamp(it.basis, it.MinMain(row), it.MaxMain(row));
    }

    // Lines.
    std::vector<std::pair<size_t, size_t>> lines;
    {
        size_t start = 0;
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const float outer = items[i].hypo + items[i].MainMargins(row);
            // The test i > start gives a line at least one item, so an oversized item gets a line
            // of its own instead of an endless run of empty ones. In a width of 100, items of 60,
            // 50 and 30 break into 60 and 50 + 30.
            if (wrap && i > start && used + outer > mainInner) {
                lines.emplace_back(start, i);
                start = i;
                used = 0;
            }
            used += outer;
        }
        // Closes the last line. With only absolute children this is one empty line, so the code
        // below can count on at least one.
        lines.emplace_back(start, items.size());
    }

    std::vector<float> lineCross(lines.size(), 0);
    float contentMain = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto [begin, end] = lines[li];
        // Resolving the flexible lengths: grow or shrink, freezing items
        // that hit their min or max, until every item is frozen.
        float sumHypo = 0;
        for (size_t i = begin; i < end; ++i)
            sumHypo += items[i].hypo + items[i].MainMargins(row);
        // The direction is chosen once per line from the clamped sizes and kept through the
        // rounds, as in CSS.
        const bool growing = Defined(mainInner) && sumHypo < mainInner;
        for (size_t i = begin; i < end; ++i) {
            auto& it = items[i];
            const auto& cs = it.e->resolvedStyle();
            // Frozen from the start are items with no factor for the chosen direction and items
            // whose clamping already moved them against it. With an open main size everything is
            // frozen at its clamped size.
            it.frozen = !Defined(mainInner) || (growing ? cs.flexGrow <= 0 : cs.flexShrink <= 0) ||
                        (growing && it.basis > it.hypo) || (!growing && it.basis < it.hypo);
            it.target = it.frozen ? it.hypo : it.basis;
        }
        // A round in which the clamps do not cancel out freezes at least one item, so the loop
        // normally ends by itself; the limit of 64 bounds it regardless.
        for (int round = 0; round < 64; ++round) {
            float used = 0, sumGrow = 0, sumScaled = 0;
            bool anyUnfrozen = false;
            for (size_t i = begin; i < end; ++i) {
                const auto& it = items[i];
                const auto& cs = it.e->resolvedStyle();
                used += (it.frozen ? it.target : it.basis) + it.MainMargins(row);
                if (!it.frozen) {
                    anyUnfrozen = true;
                    sumGrow += cs.flexGrow;
                    sumScaled += cs.flexShrink * it.basis;
                }
            }
            if (!anyUnfrozen)
                break;
            // Space left once frozen items hold their target and the others their basis; negative
            // when shrinking.
            const float free = mainInner - used;
            float violation = 0;
            for (size_t i = begin; i < end; ++i) {
                auto& it = items[i];
                if (it.frozen)
                    continue;
                const auto& cs = it.e->resolvedStyle();
                // Growing: in 300, two items of basis 50 with factors 1 and 3 share 200 and become
                // 100 and 200. Shrinking is weighted by basis: in 100, items of 100 and 50 with
                // factor 1 overflow by 50 and become about 66.7 and 33.3.
                float t = it.basis;
                // Grow factors summing below 1 take only that share of the space.
                if (growing && sumGrow > 0)
                    t = it.basis + free * cs.flexGrow / std::max(sumGrow, 1.0f);
                else if (!growing && sumScaled > 0)
                    t = it.basis + free * (cs.flexShrink * it.basis) / sumScaled;
                const float clamped = Clamp(t, it.MinMain(row), it.MaxMain(row));
                it.violation = clamped - t;
                violation += it.violation;
                it.target = clamped;
            }
            for (size_t i = begin; i < end; ++i) {
                auto& it = items[i];
                if (it.frozen)
                    continue;
                // Only items clamped in the direction of the total are fixed; the rest share
                // again. In 300 with basis 0 and equal growth, an item with max 50 is cut from 150
                // to 50, total -100, so it freezes and the other gets 250 in the next round.
                if (violation == 0 || (violation > 0 && it.violation > 0) ||
                    (violation < 0 && it.violation < 0))
                    it.frozen = true;
            }
            if (violation == 0)
                break;
        }

        // Cross sizes.
        float maxCross = 0, mainSum = 0;
        for (size_t i = begin; i < end; ++i) {
            auto& it = items[i];
            mainSum += it.target + it.MainMargins(row);
            // Cross sizes come after flexing because an auto cross size depends on the final main
            // size, such as the height of text at its resolved width.
            float c = it.StyleCross(row);
            if (!Defined(c)) {
                float stretchCross = kNaN;
                if (it.align == Align::Stretch && Defined(crossInner) && !wrap)
                    stretchCross =
                        Clamp(crossInner - it.CrossMargins(row), it.MinCross(row), it.MaxCross(row));
                const Vector2 m = row ? Measure(*it.e, it.target, stretchCross, innerW)
                                      : Measure(*it.e, stretchCross, it.target, innerW);
                c = row ? m.y : m.x;
            }
            // The clamp also applies to measured sizes. The line becomes as thick as its thickest
            // item, margins included.
            it.cross = Clamp(c, it.MinCross(row), it.MaxCross(row));
            maxCross = std::max(maxCross, it.cross + it.CrossMargins(row));
        }
        lineCross[li] = maxCross;
        // An open main size is taken from the longest line.
        contentMain = std::max(contentMain, mainSum);
    }
    // A single line fills a definite cross size, so alignment and stretching work against the
    // whole container rather than the thickest item.
    if (lines.size() == 1 && Defined(crossInner))
        lineCross[0] = crossInner;

    float contentCross = 0;
    for (float c : lineCross)
        contentCross += c;

    const float finalW = Defined(width) ? width : (row ? contentMain : contentCross) + pb.H();
    const float finalH = Defined(height) ? height : (row ? contentCross : contentMain) + pb.V();
    // Measuring ends here, before any rect is written; Measure relies on this to leave the stored
    // layout alone.
    if (!perform)
        return {finalW, finalH};

    // From here the inner sizes are definite, including those that came from the content.
    const float usedInnerW = finalW - pb.H(), usedInnerH = finalH - pb.V();
    const float usedMain = row ? usedInnerW : usedInnerH;
    const float usedCross = row ? usedInnerH : usedInnerW;

    // Spare cross space goes to the lines as align-content says.
    float crossCursor = 0, crossExtra = 0;
    {
        const float spare = usedCross - contentCross;
        if (lines.size() > 1 || !Defined(crossInner)) {
            if (s.alignContent == Align::Center)
                crossCursor = spare / 2;
            else if (s.alignContent == Align::FlexEnd)
                crossCursor = spare;
            else if (s.alignContent == Align::Stretch && spare > 0)
                crossExtra = spare / static_cast<float>(lines.size());
        }
        if (lines.size() == 1 && s.alignContent != Align::Center && s.alignContent != Align::FlexEnd)
            lineCross[0] = std::max(lineCross[0], usedCross);
    }
    std::vector<size_t> lineOrder(lines.size());
    // Wrap-reverse stacks the lines from last to first; the order of items inside a line stays as
    // it is.
    for (size_t i = 0; i < lines.size(); ++i)
        lineOrder[i] = s.flexWrap == Wrap::WrapReverse ? lines.size() - 1 - i : i;

    for (size_t oi = 0; oi < lines.size(); ++oi) {
        const size_t li = lineOrder[oi];
        const auto [begin, end] = lines[li];
        const float lineSize = lineCross[li] + crossExtra;
        float used = 0;
        int autoMargins = 0;
        for (size_t i = begin; i < end; ++i) {
            used += items[i].target + items[i].MainMargins(row);
            autoMargins += row ? items[i].autoL + items[i].autoR : items[i].autoT + items[i].autoB;
        }
        const float free = usedMain - used;
        const size_t n = end - begin;
        float offset = 0, gap = 0, autoShare = 0;
        // Auto margins take positive free space before justify-content sees it, so justify-content
        // has no effect on such a line.
        if (autoMargins > 0 && free > 0) {
            autoShare = free / static_cast<float>(autoMargins);
        } else {
            // With 60 free and three items, space-between puts 30 between them, space-around uses
            // gaps of 20 with 10 at the ends, and space-evenly uses 15 throughout. Negative free
            // space gives no gaps, but center and flex-end still shift by it, so the items
            // overflow at the start.
            switch (s.justifyContent) {
                case Justify::FlexStart:
                    break;
                case Justify::Center:
                    offset = free / 2;
                    break;
                case Justify::FlexEnd:
                    offset = free;
                    break;
                case Justify::SpaceBetween:
                    gap = n > 1 && free > 0 ? free / static_cast<float>(n - 1) : 0;
                    break;
                case Justify::SpaceAround:
                    gap = free > 0 ? free / static_cast<float>(n) : 0;
                    offset = gap / 2;
                    break;
                case Justify::SpaceEvenly:
                    gap = free > 0 ? free / static_cast<float>(n + 1) : 0;
                    offset = gap;
                    break;
            }
        }
        const bool reverse = IsReverse(s.flexDirection);
        float cursor = offset;
        for (size_t k = 0; k < n; ++k) {
            auto& it = items[begin + k];
            const float mStart =
                (row ? it.marginL : it.marginT) + ((row ? it.autoL : it.autoT) ? autoShare : 0);
            const float mEnd =
                (row ? it.marginR : it.marginB) + ((row ? it.autoR : it.autoB) ? autoShare : 0);
            float mainPos = cursor + mStart;
            cursor += mStart + it.target + mEnd + gap;
            // Reversed directions mirror the position: in 100, a 30 wide item at 0 lands at 70.
            // The cursor itself keeps running forward.
            if (reverse)
                mainPos = usedMain - mainPos - it.target;

            float cross = it.cross;
            const bool crossAutoMargins = row ? (it.autoT || it.autoB) : (it.autoL || it.autoR);
            // Stretching is settled again against the final line size, which may have grown
            // through align-content since the item was measured.
            if (it.align == Align::Stretch && !Defined(it.StyleCross(row)) && !crossAutoMargins)
                cross = Clamp(lineSize - it.CrossMargins(row), it.MinCross(row), it.MaxCross(row));
            const float cStart = row ? it.marginT : it.marginL;
            const float spare = lineSize - cross - it.CrossMargins(row);
            float crossPos = cStart;
            if (crossAutoMargins) {
                const bool a = row ? it.autoT : it.autoL, b = row ? it.autoB : it.autoR;
                // Two auto margins centre the item, one at the start pushes it to the far edge,
                // and one at the end leaves it where it is.
                crossPos = cStart + (a && b ? spare / 2 : a ? spare : 0);
            } else if (it.align == Align::Center) {
                crossPos = cStart + spare / 2;
            } else if (it.align == Align::FlexEnd) {
                crossPos = cStart + spare;
            }
            crossPos += crossCursor;
            const float w = row ? it.target : cross, h = row ? cross : it.target;
            const float x = pb.left + (row ? mainPos : crossPos);
            const float y = pb.top + (row ? crossPos : mainPos);
            it.e->SetLayoutRect({x, y, w, h});
            // The item's own children are laid out at the size just stored, so both sides are
            // definite in the recursive call.
            Compute(*it.e, w, h, usedInnerW, true);
        }
        crossCursor += lineSize;
    }

    // Absolutely positioned children: against the padding box.
    const float boxW = finalW - s.borderLeftWidth - s.borderRightWidth;
    const float boxH = finalH - s.borderTopWidth - s.borderBottomWidth;
    for (VisualElement* c : absolutes) {
        // Rebuilt as an Item because percentages of an absolute child refer to the padding box,
        // not the content box used for flow items.
        Item it = MakeItem(*c, boxW, boxH, s.alignItems);
        const auto& cs = c->resolvedStyle();
        const float l = Px(cs.left, boxW), r = Px(cs.right, boxW), t = Px(cs.top, boxH),
                    b = Px(cs.bottom, boxH);
        float w = it.width, h = it.height;
        // Opposite offsets define an open size: in a box 200 wide, left 10 and right 30 leave 160,
        // less the margins. What is still open after this is measured.
        if (!Defined(w) && Defined(l) && Defined(r))
            w = boxW - l - r - it.marginL - it.marginR;
        if (!Defined(h) && Defined(t) && Defined(b))
            h = boxH - t - b - it.marginT - it.marginB;
        if (!Defined(w) || !Defined(h)) {
            const Vector2 m = Measure(*c, Defined(w) ? Clamp(w, it.minW, it.maxW) : kNaN,
                                      Defined(h) ? Clamp(h, it.minH, it.maxH) : kNaN, boxW);
            if (!Defined(w))
                w = m.x;
            if (!Defined(h))
                h = m.y;
        }
        w = std::max(0.0f, Clamp(w, it.minW, it.maxW));
        h = std::max(0.0f, Clamp(h, it.minH, it.maxH));
        // Positions are stored relative to the border box, so the border width is added to left.
        // Left wins when both offsets are set; with neither, the child sits at the start of the
        // content box.
        float x = Defined(l)   ? s.borderLeftWidth + l + it.marginL
                  : Defined(r) ? finalW - s.borderRightWidth - r - it.marginR - w
                               : pb.left + it.marginL;
        float y = Defined(t)   ? s.borderTopWidth + t + it.marginT
                  : Defined(b) ? finalH - s.borderBottomWidth - b - it.marginB - h
                               : pb.top + it.marginT;
        c->SetLayoutRect({x, y, w, h});
        Compute(*c, w, h, boxW, true);
    }
    return {finalW, finalH};
}

}  // namespace

// Runs one complete pass. A NaN width or height is allowed and means that side comes from the
// content unless the root's style defines it.
void LayoutTree(VisualElement& root, float width, float height) {
    // Must come first: it invalidates the sizes cached by earlier passes.
    ++g_generation;
    const auto& s = root.resolvedStyle();
    // The root takes its own definite size when it has one, else the given.
    float w = Px(s.width, width), h = Px(s.height, height);
    if (!Defined(w))
        w = width;
    if (!Defined(h))
        h = height;
    if (!Defined(w) || !Defined(h)) {
        const Vector2 m = Measure(root, w, h, width);
        w = m.x;
        h = m.y;
    }
    // The root keeps its position, since nothing in this pass has a parent to place it against.
    root.SetLayoutRect({root.layout().x, root.layout().y, w, h});
    Compute(root, w, h, width, true);
}

}  // namespace ql::engine::detail
