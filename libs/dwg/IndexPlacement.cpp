/*
 * Spreads index numbers that would overprint each other. The list first becomes entries, one text
 * and centre per numbered label; arrange then walks the labels in order, asks a finder whether a
 * box is taken and, on a move, adds the new place as a further entry. Old places are not removed,
 * so they keep blocking others. The two finders apply the same box test and differ in which
 * entries they look at.
 */
#include "IndexPlacement.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace Cadrel {

IndexBox IndexBox::Around(const vgx::CVec2<double> &c, size_t characters)
{
    const double w = double(characters) * kIndexTextHeight, h = kIndexTextHeight;
    return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

namespace {

bool inside(double x, double y, const IndexBox &b)
{
    return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
}

bool cornersIn(const IndexBox &a, const IndexBox &b)
{
    return inside(a.minX, a.minY, b) || inside(a.maxX, a.minY, b) || inside(a.minX, a.maxY, b);
}

constexpr double d = 4 * kIndexTextHeight;
// Tried in this order from the first place: four diagonals at 800, then left, right, up and down,
// each shifted by 20 across.
const vgx::CVec2<double> kOffsets[8] = {{d, d},   {-d, -d}, {-d, d},  {d, -d},
                                        {-d, 20}, {d, 20},  {20, d}, {20, -d}};

// Entries of the placement: every labelled number's first place, then the
// new places of moved labels.
struct Entries {
    std::vector<std::wstring> texts;
    std::vector<vgx::CVec2<double>> centres;
    IndexBox box(size_t i) const { return IndexBox::Around(centres[i], texts[i].size()); }
};

// Every pair tested.
struct PairFinder {
    const Entries &e;
    void added(size_t) {}
    bool collides(const IndexBox &q, size_t self, bool skipEmpty) const
    {
        for (size_t j = 0; j < e.texts.size(); ++j) {
            if (j == self || (skipEmpty && e.texts[j].empty()))
                continue;
            if (q.Collides(e.box(j)))
                return true;
        }
        return false;
    }
};

// Entries filed in a uniform grid; colliding boxes overlap, so they share
// a cell.
struct GridFinder {
    const Entries &e;
    static constexpr double kCell = 400.0;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;

    static int64_t cell(double v)
    {
        // Rounding down keeps negatives apart: -50 falls in cell -1, not 0.
        const double c = std::floor(v / kCell);
        return std::isfinite(c) ? int64_t(std::clamp(c, -1e15, 1e15)) : 0;
    }
    // Only the low 32 bits of each index count, so far-apart cells can share a key; that merely
    // adds candidates, since collides tests the real boxes.
    static uint64_t key(int64_t x, int64_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

    explicit GridFinder(const Entries &entries) : e(entries)
    {
        for (size_t i = 0; i < e.texts.size(); ++i)
            added(i);
    }
    void added(size_t i)
    {
        const IndexBox b = e.box(i);
        for (int64_t x = cell(b.minX); x <= cell(b.maxX); ++x)
            for (int64_t y = cell(b.minY); y <= cell(b.maxY); ++y)
                cells[key(x, y)].push_back(uint32_t(i));
    }
    bool collides(const IndexBox &q, size_t self, bool skipEmpty) const
    {
        for (int64_t x = cell(q.minX); x <= cell(q.maxX); ++x)
            for (int64_t y = cell(q.minY); y <= cell(q.maxY); ++y) {
                auto it = cells.find(key(x, y));
                if (it == cells.end())
                    continue;
                for (uint32_t j : it->second) {
                    if (j == self || (skipEmpty && e.texts[j].empty()))
                        continue;
                    if (q.Collides(e.box(j)))
                        return true;
                }
            }
        return false;
    }
};

template <typename Finder>
void arrange(OrderIndexList &labels, Entries &entries, Finder &finder)
{
    // Index of the label's entry. It wraps to 0 at the first increment and must skip exactly the
    // labels collect skips; fixed ones count, as they have an entry.
    size_t c = size_t(-1);
    for (const auto &label : labels) {
        if (!label || label->m_orderIndex == -1)
            continue;
        ++c;
        if (label->m_fixed == 1)
            continue;
        const IndexBox first = entries.box(c);
        // With 1 and 2 both at the origin, 1 meets 2 and moves to (800, 800); 2 still meets the
        // old place of 1, finds (800, 800) taken and goes to (-800, -800).
        if (!finder.collides(first, c, true))
            continue;
        // When none of the eight is free, the label's position is left as it was.
        for (const vgx::CVec2<double> &off : kOffsets) {
            const vgx::CVec2<double> moved(entries.centres[c].x + off.x, entries.centres[c].y + off.y);
            const IndexBox b = IndexBox::Around(moved, entries.texts[c].size());
            if (finder.collides(b, c, false))
                continue;
            // Both lists must grow before the finder files the entry, because box reads the two.
            entries.centres.push_back(moved);
            entries.texts.push_back(entries.texts[c]);
            finder.added(entries.texts.size() - 1);
            label->m_position = moved;
            break;
        }
    }
}

Entries collect(const OrderIndexList &labels)
{
    Entries e;
    for (const auto &label : labels)
        if (label && label->m_orderIndex != -1) {
            e.texts.push_back(std::to_wstring(label->m_orderIndex));
            e.centres.push_back(label->m_anchor);
        }
    return e;
}

} // namespace

bool IndexBox::Collides(const IndexBox &other) const
{
    // Both directions are needed: "5" centred inside "123" has its corners within the larger box,
    // while no corner of "123" lies within "5".
    return cornersIn(*this, other) || cornersIn(other, *this);
}

void ArrangeOrderIndexes(OrderIndexList &labels)
{
    Entries entries = collect(labels);
    GridFinder finder(entries);
    arrange(labels, entries, finder);
}

void ArrangeOrderIndexesByPairs(OrderIndexList &labels)
{
    Entries entries = collect(labels);
    PairFinder finder{entries};
    arrange(labels, entries, finder);
}

} // namespace Cadrel
