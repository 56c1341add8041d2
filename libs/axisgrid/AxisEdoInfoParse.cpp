// The description parser: the forms of the "content" text of an axis-net
// record, read into the record. Somewhat over 800 lines: every form is read
// with the same scanning helpers of this file, kept beside their readers.
#include "AxisEdoInfo.h"
#include "DescriptionScan.h"
#include "RevitGridLine.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ZYVAxisNet {

using namespace desc;
using vgx::CVec2d;

namespace {

const QString kLabel = QStringLiteral("Label");
const QString kLabelStyle = QStringLiteral("LabelStyle");
const QString kClockWise = QStringLiteral("ClockWise");
const QString kOffset = QStringLiteral("Offset");
const QString kRawGridID = QStringLiteral("RawGridID");
const QString kPart = QStringLiteral("Part");
const QString kIndex = QStringLiteral("Index");

// The separators nest: kSection cuts the content into header, body and two auxiliary sections,
// kAuxSep cuts an auxiliary section into axes, and kItem cuts a body or one axis into items.
constexpr std::string_view kSection = "<*&*>";
constexpr std::string_view kAuxSep = "<*@*>";
constexpr std::string_view kItem = ":::";
// These words are searched byte for byte in UTF-8 text, so the literals must be compiled as UTF-8
// as well.
constexpr std::string_view kOffsetWord = "偏移值";
constexpr std::string_view kBasePointWord = "基准点坐标";
constexpr std::string_view kAngleWord = "角度";

// Positions of the direction-net body; a NaN (from sums of huge spacings)
// sorts last instead of breaking the map's order.
struct PositionLess {
    bool operator()(double a, double b) const
    {
        // Two NaNs are not less than each other, so they count as one position and the later curve
        // replaces the earlier.
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    }
};

// The position map of the direction-net body: an ordered map from a
// position to a curve. Kept as a sorted list while it is small (positions
// mostly arrive rising), as a tree beyond.
class Positions {
public:
    // Only one of the two stores is filled at a time; a tree with entries means the list is empty.
    size_t size() const { return m_tree.empty() ? m_list.size() : m_tree.size(); }
    void clear()
    {
        m_list.clear();
        m_tree.clear();
    }
    // Sets the curve at a position, replacing one held there.
    void set(double position, const CurvePtr &curve)
    {
        if (!m_tree.empty()) {
            m_tree[position] = curve;
            return;
        }
        const PositionLess less;
        // A position beyond the last one goes to the end without a search, which is the common
        // case of rising positions.
        auto it = m_list.end();
        if (!m_list.empty() && !less(m_list.back().first, position))
            it = std::lower_bound(m_list.begin(), m_list.end(), position,
                                  [&less](const auto &e, double p) { return less(e.first, p); });
        // An equal position replaces its curve and adds no entry. Setting 3000 twice leaves one
        // entry, so size() counts distinct positions, and parseDirectionBody compares that count
        // with the header's labels.
        if (it != m_list.end() && !less(position, it->first)) {
            it->second = curve;
            return;
        }
        if (m_list.size() < kListLimit) {
            m_list.emplace(it, position, curve);
            return;
        }
        // Inserting in the middle of a long list moves everything behind it. The 1025th distinct
        // position therefore moves the whole list into the tree, which stays in use until clear().
        for (auto &e : m_list) m_tree.emplace(e.first, std::move(e.second));
        m_list.clear();
        m_tree[position] = curve;
    }
    // The curves in rising position order; the map is emptied.
    void takeInto(std::vector<CurvePtr> &curves)
    {
        // The old contents go first: the null placeholders that readBayList entered are replaced,
        // not added to.
        curves.clear();
        if (m_tree.empty()) {
            for (auto &e : m_list) curves.push_back(std::move(e.second));
        } else {
            for (auto &e : m_tree) curves.push_back(std::move(e.second));
        }
        clear();
    }

private:
    static constexpr size_t kListLimit = 1024;
    std::vector<std::pair<double, CurvePtr>> m_list;
    std::map<double, CurvePtr, PositionLess> m_tree;
};

// The label searches of the lower and right sides. Up to kDirectSearch
// labels they walk the side as written, adding the spacings one by one;
// larger sides (only hostile texts have them) answer from an index and
// prefix sums, so that a text cannot make the parse quadratic.
constexpr size_t kDirectSearch = 1024;

class LabelSearch {
public:
    // The side is held by reference and its spacings are summed here, so its labels and spacings
    // must be complete and stay unchanged while the search lives. An empty m_prefix marks a small
    // side that is walked directly.
    explicit LabelSearch(const SideAxes &side) : m_side(side)
    {
        const size_t n = side.labels.size();
        if (n <= kDirectSearch) return;
        m_prefix.resize(n + 1);
        long double sum = 0;
        m_prefix[0] = 0;
        for (size_t k = 0; k < n; ++k) {
            sum += side.spacings[k];
            // m_prefix[k + 1] is the sum of the first k + 1 spacings, so a range of spacings is
            // the difference of two entries.
            m_prefix[k + 1] = double(sum);
            // The indexes are added in rising order, which lets sumToEnd take the last one with
            // back() and sumToMatch use a binary search.
            m_where[side.labels[k]].push_back(k);
        }
    }

    // The lower search: from s to the end, s past the last match.
    double sumToEnd(const QString &label, size_t &s) const
    {
        const size_t n = m_side.labels.size();
        if (s >= n) return 0;
        if (m_prefix.empty()) {
            double sum = 0;
            // The sum runs to the end of the side wherever the label stands, and only s depends on
            // the match. With labels 1, 2, 3, spacings 3000, 4000, 0 and s = 0, label 2 returns
            // 7000 and moves s to 2; an unknown label returns 7000 and leaves s at 0.
            for (size_t k = s; k < n; ++k) {
                if (k > 0) sum += m_side.spacings[k - 1];
                if (m_side.labels[k] == label) s = k + 1;
            }
            return sum;
        }
        const double sum = spacings(s, n - 1);
        const auto it = m_where.find(label);
        // The last match counts only if it is not before s, as in the direct walk, which never
        // looks back.
        if (it != m_where.end() && it->back() >= s) s = it->back() + 1;
        return sum;
    }

    // The right search: from s up to the first match, s past it.
    double sumToMatch(const QString &label, size_t &s) const
    {
        const size_t n = m_side.labels.size();
        if (s >= n) return 0;
        if (m_prefix.empty()) {
            double sum = 0;
            // The spacing k - 1 is the step from axis k - 1 to axis k. With labels A, B, C and
            // spacings 3000, 4000, 0, label B from s = 0 returns 3000 and sets s to 2; label C
            // then returns 4000, so the caller's running total reaches 7000.
            for (size_t k = s; k < n; ++k) {
                if (k > 0) sum += m_side.spacings[k - 1];
                if (m_side.labels[k] == label) {
                    s = k + 1;
                    break;
                }
            }
            return sum;
        }
        // Without a match the sum covers the rest of the side and s stays, the same result as the
        // direct walk.
        size_t last = n - 1;
        bool found = false;
        const auto it = m_where.find(label);
        if (it != m_where.end()) {
            const auto m = std::lower_bound(it->begin(), it->end(), s);
            if (m != it->end()) {
                last = *m;
                found = true;
            }
        }
        const double sum = spacings(s, last);
        if (found) s = last + 1;
        return sum;
    }

private:
    // Spacings k - 1 for k in [from, to], k > 0.
    double spacings(size_t from, size_t to) const
    {
        // Axis 0 has no spacing before it, so the range starts at 1 or later. For from = 0 and to
        // = 2 this is m_prefix[2] - m_prefix[0], the first two spacings; for from = to = 0 it is
        // 0.
        const size_t a = std::max<size_t>(from, 1);
        return to >= a ? m_prefix[to] - m_prefix[a - 1] : 0;
    }

    const SideAxes &m_side;
    std::vector<double> m_prefix;
    QHash<QString, std::vector<size_t>> m_where;
};

// Pieces after the first separator that hold a byte other than ASCII white
// space: room for the pieces a list keeps, never more than the text holds.
size_t countFilledPieces(std::string_view text, char sep)
{
    // For "x&a& &b" the count is 2: x is the first piece and the blank one holds nothing.
    size_t n = 0;
    bool filled = false, first = true;
    for (const char c : text) {
        if (c == sep) {
            n += size_t(filled && !first);
            filled = first = false;
        } else if (!isSpace(c)) {
            filled = true;
        }
    }
    return n + size_t(filled && !first);
}

CurvePtr curveFrom(vgx::CGeometry *g)
{
    if (!g) return nullptr;
    // The holder keeps a reference while the type is tested, so a geometry that is not a curve is
    // let go on return and a curve lives on in the returned pointer.
    vgx::CRefPtr<vgx::CGeometry> hold(g);
    return CurvePtr(dynamic_cast<vgx::CCurve2d *>(g));
}

CurvePtr readCurve(std::string_view text) { return curveFrom(vgx::CGeometry::LoadFromStr(text)); }

// "N(" followed by N curve texts in braces; N is bounded by the braces
// present.
void readCurveList(std::string_view text, std::vector<CurvePtr> &out)
{
    int32_t n = 0;
    scan(before(text, '('), "%d", {I(n)});
    const size_t open = text.find('(');
    size_t pos = open == std::string_view::npos ? 0 : open + 1;
    // The loop ends at N or when the braces run out, whichever comes first. A text that gives no
    // curve is skipped, so fewer than N may be added, and out keeps what it held before.
    for (int32_t k = 0; k < n; ++k) {
        const size_t a = text.find('{', pos);
        if (a == std::string_view::npos) break;
        const size_t b = text.find('}', a);
        if (b == std::string_view::npos) break;
        if (CurvePtr c = readCurve(text.substr(a, b - a + 1))) out.push_back(c);
        pos = b + 1;
    }
}

// Points of an axis geometry: the text between the first "(" and the last
// ")", split at ";", read in pairs of "(%lf,%lf)".
std::vector<CVec2d> readPointPairs(std::string_view geometry)
{
    std::vector<CVec2d> points;
    const size_t f = geometry.find('('), l = geometry.rfind(')');
    if (f == std::string_view::npos || l == std::string_view::npos || l <= f) return points;
    // From "((0,0);(0,5000))" this leaves "(0,0);(0,5000)", which splits into two points.
    const std::string_view inner = geometry.substr(f + 1, l - f - 1);
    const size_t pieces = size_t(std::count(inner.begin(), inner.end(), ';')) + 1;
    // Points count in pairs, so an odd last piece is dropped: three pieces leave two points.
    points.reserve(pieces - pieces % 2);
    Splitter split(inner, ";");
    std::string_view a, b;
    while (split.next(a) && split.next(b)) {
        for (std::string_view piece : {a, b}) {
            // Starting from 0 for each piece keeps an unreadable number from taking over the value
            // of the point before.
            double x = 0, y = 0;
            scan(piece, "(%lf,%lf)", {R(x), R(y)});
            points.emplace_back(x, y);
        }
    }
    return points;
}

// The arc type of an auxiliary-axis curve word, 0 for a line.
int arcTypeOf(std::string_view word)
{
    // Types 2 and 4 are the clockwise ones: auxCurve stores "1" for them and ParseRevitDimAxis
    // passes -1 to the arc.
    if (word == "ltACSArc") return 1;
    if (word == "ltCSArc") return 2;
    if (word == "ltACLArc") return 3;
    if (word == "ltCLArc") return 4;
    return 0;
}

// Item 3 of an auxiliary axis: the enclosed start, end, value and word.
struct CurveItem {
    double sx = 0, sy = 0, ex = 0, ey = 0, v = 0;
    std::string word;
};

// The number of values read; -1 for an item too short to lose its ends.
int readCurveItem(std::string_view item, CurveItem &c)
{
    if (charCount(item) < 2) return -1;
    std::string_view word;
    // The first and last characters are the enclosing pair and are cut off before the scan. An
    // item without a word leaves it empty, which arcTypeOf takes as a line, and an item with no
    // readable number returns 0 and not -1, so callers testing for >= 0 still accept it.
    const int n = scan(withoutEnds(item), "%lf,%lf,%lf,%lf,%lf,%257s", {R(c.sx), R(c.sy), R(c.ex), R(c.ey), R(c.v), W(word)});
    c.word.assign(word.data(), word.size());
    return n;
}

bool isCode(std::string_view code, std::initializer_list<std::string_view> codes)
{
    for (std::string_view c : codes)
        if (code == c) return true;
    return false;
}

int32_t codeValue(std::string_view code) { return toInt(code); }

} // namespace

// Places axis entries one at a time where DistributeAxisEntries places a
// list: the upper side's, then the lower side's, the left side's and the
// rest on the right; an entry labelled at both ends also goes to the
// opposite side. Entries go straight into the record, so the parse holds
// no second list of them.
class AxisEntryPlacer {
public:
    // The label counts are taken from the record once, so the header must be read before a placer
    // is made. The reserved room for the upper and left sides is also held to the number of
    // entries, since a header may list more axes than the body draws.
    AxisEntryPlacer(AxisEdoInfo &record, size_t count)
        : m_sides(record.sideEntries), m_count(count), m_nS(record.sides[0].labels.size()),
          m_nX(record.sides[1].labels.size()), m_nZ(record.sides[2].labels.size()), m_nY(record.sides[3].labels.size())
    {
        m_sides[0].reserve(m_sides[0].size() + std::min(m_nS, count));
        m_sides[1].reserve(m_sides[1].size() + m_nX);
        m_sides[2].reserve(m_sides[2].size() + std::min(m_nZ, count));
    }

    void add(AxisEntry &&entry)
    {
        auto &upper = m_sides[0], &lower = m_sides[1], &left = m_sides[2], &right = m_sides[3];
        const size_t k = m_next++;
        if (k < m_nS) {
            // An entry labelled at both ends is copied to the opposite side only when the header
            // lists axes there.
            place(std::move(entry), upper, entry.labelMode == 3 && m_nX > 0 ? &lower : nullptr);
            return;
        }
        // Decided once, at the first entry past the upper side, when the lower list already holds
        // the copies from above. With 3 upper axes, 2 lower ones and 1 copy, m_lowerEnd is 3 + 2 -
        // 1 = 4, so only entry 3 is still taken as a lower axis.
        if (k == m_nS) m_lowerEnd = lower.size() < m_nX ? m_nS + m_nX - lower.size() : m_nS;
        if (k < m_lowerEnd) {
            lower.push_back(std::move(entry));
            return;
        }
        if (k < m_lowerEnd + m_nZ) {
            place(std::move(entry), left, entry.labelMode == 3 && m_nY > 0 ? &right : nullptr);
            return;
        }
        if (k == m_lowerEnd + m_nZ) {
            // If the copies from the left side have already filled the right side, the remaining
            // entries are not stored.
            m_restRight = right.size() < m_nY;
            if (m_restRight && m_count > k) right.reserve(right.size() + (m_count - k));
        }
        if (m_restRight) right.push_back(std::move(entry));
    }

    // Gives back room reserved for entries that did not come.
    void finish()
    {
        for (auto &list : m_sides)
            if (list.capacity() > list.size()) list.shrink_to_fit();
    }

private:
    static void place(AxisEntry &&entry, std::vector<AxisEntry> &first, std::vector<AxisEntry> *second)
    {
        // The copy has to come before the move, which leaves the entry empty.
        if (second) second->push_back(entry);
        first.push_back(std::move(entry));
    }

    std::array<std::vector<AxisEntry>, 4> &m_sides;
    const size_t m_count, m_nS, m_nX, m_nZ, m_nY;
    size_t m_next = 0, m_lowerEnd = 0;
    bool m_restRight = false;
};

namespace {

QString tooLarge(const char *what, size_t count, size_t limit)
{
    // Each arg() fills the lowest marker still open, so the order count, unit, limit must follow
    // %1, %2, %3.
    return QStringLiteral("轴网描述过大：%1 %2，上限 %3，未读入").arg(count).arg(QString::fromUtf8(what)).arg(limit);
}

} // namespace

QString AxisEdoInfo::BudgetExcess() const
{
    size_t axes = extraAuxCurves.size() + revitDimCurves.size() + qlmCurves.size() + (auxAxisCurve ? 1 : 0);
    size_t labels = extraAuxLabels.size() + revitDimLabels.size();
    size_t segments = revitGridPieces.size() + singleAxisPolyline.size();
    std::array<size_t, 4> perSide{};
    for (size_t s = 0; s < 4; ++s) {
        const SideAxes &side = sides[s];
        // The lists of one side describe the same axes, so the longest of them counts, not their
        // sum. A body that draws more axes than the header lists is thus held to the limit as
        // well.
        perSide[s] = std::max({side.labels.size(), side.curves.size(), side.spacings.size(), sideEntries[s].size()});
        labels += side.labels.size();
        // Points are taken two by two as segments, so four points count as two.
        for (const AxisEntry &e : sideEntries[s]) segments += e.points.size() / 2;
        axes += qlmGroups[s].size();
        labels += qlmGroups[s].size();
        // The added 1 stands for the entry's own curve, besides its points and further curves.
        for (const QLMGroupEntry &g : qlmGroups[s]) segments += g.points.size() + g.moreCurves.size() + 1;
    }
    axes += perSide[0] + perSide[1] + perSide[2] + perSide[3];
    // Reaching a limit is allowed and only passing it is refused: 4096 axes are read, 4097 are
    // not. The checks run in the order axes, labels, segments, and the first one exceeded gives
    // the reason.
    if (axes > AxisDescriptionBudget::kMaxAxes) return tooLarge("条轴线", axes, AxisDescriptionBudget::kMaxAxes);
    if (labels > AxisDescriptionBudget::kMaxLabels)
        return tooLarge("个轴号", labels, AxisDescriptionBudget::kMaxLabels);
    if (segments > AxisDescriptionBudget::kMaxSegments)
        return tooLarge("段轴线", segments, AxisDescriptionBudget::kMaxSegments);
    return QString();
}

void AxisEdoInfo::clearDescription()
{
    sides = {};
    sideEntries = {};
    labelModePairs.clear();
    auxAxisCurve = nullptr;
    extraAuxLabels.clear();
    extraAuxCurves.clear();
    revitDimCurves.clear();
    revitDimLabels.clear();
    revitDimPoints.clear();
    revitDimCodes.clear();
    qlmCurve1 = qlmCurve2 = nullptr;
    qlmCurves.clear();
    qlmGroups = {};
    revitGridPieces.clear();
    singleAxisPolyline.clear();
    singleAxisLabel.clear();
    // 0 is neither of the two form codes, 1 and 2. The refusal is left alone here, because
    // ParseContent may have set it just before the call.
    formatSource = 0;
    netKind = -1;
}

void AxisEdoInfo::ParseContent(const QString &content)
{
    // No UTF-8 text is shorter than its characters: a text too long in
    // characters is refused before it is converted.
    std::string utf8;
    if (size_t(content.size()) <= AxisDescriptionBudget::kMaxBytes) utf8 = desc::toUtf8(content);
    // If the conversion was skipped, utf8 is empty and the character count stands in, so the test
    // below still fails the text. The limit is 4 << 20, that is 4194304.
    const size_t bytes = std::max(utf8.size(), size_t(content.size()));
    if (bytes > AxisDescriptionBudget::kMaxBytes) {
        clearDescription();
        refusal = tooLarge("字节", bytes, AxisDescriptionBudget::kMaxBytes);
        return;
    }
    // The parse works on views into utf8, which therefore has to live until the call returns.
    ParseContent(std::string_view(utf8));
}

void AxisEdoInfo::ParseContent(std::string_view content)
{
    parseForms(content);
    // What the record holds can only be counted after reading. A text within the budget resets
    // refusal to empty, so a reason from an earlier parse does not stay.
    refusal = BudgetExcess();
    if (!refusal.isEmpty()) clearDescription();
}

void AxisEdoInfo::parseForms(std::string_view content)
{
    std::string_view sec[4];
    const size_t n = splitCapped(content, kSection, sec, 4);
    switch (n) {
    case 2:
    case 3:
    case 4:
        // The sections have fixed places: header, body, extra auxiliary axes, Revit dimension
        // axes. The last two are optional, but the fourth can be given only together with the
        // third.
        ParseHeaderAndBody(sec[0], sec[1]);
        if (n >= 3) ParseExtraAuxAxes(sec[2]);
        if (n == 4) ParseRevitDimAxes(sec[3]);
        break;
    default:
        // Without a section separator the text describes a single axis or a QLM net. Both readers
        // look at the same text: the first keeps the polyline of a four-item text, the second its
        // curve, label and code, or the QLM values.
        ReadSingleAxisPolyline(content);
        ParseSingleDescription(sec[0]);
        break;
    }
}

void AxisEdoInfo::ParseHeaderAndBody(std::string_view header, std::string_view body)
{
    // The header has to come first: it sets the netKind that picks the body reader and the label
    // counts by which the direction-net body is shared out among the sides.
    ParseHeader(header);
    if (netKind == 6)
        ParseRevitBody(body);
    else
        ParseBody(body);
}

namespace {

// A header key or value trimmed as QString::trimmed trims it, as a view of
// the text where its ends are ASCII (no other white space can stand there).
bool asciiTrimmed(std::string_view s, std::string_view &out)
{
    out = trimmed(s);
    // A byte from 0x80 up may belong to a wide space, which the byte-wise trim does not know. A
    // key ending in U+3000 ends in the byte 0x80, so the caller trims it through QString instead.
    return out.empty() || (static_cast<unsigned char>(out.front()) < 0x80 && static_cast<unsigned char>(out.back()) < 0x80);
}

int baySide(std::string_view key)
{
    // The results are the AxisSide codes and index the record's sides directly; -1 means the key
    // names no side.
    if (key == "SKJ") return 0;
    if (key == "XKJ") return 1;
    if (key == "ZJS") return 2;
    if (key == "YJS") return 3;
    return -1;
}

} // namespace

void AxisEdoInfo::ParseHeader(std::string_view header)
{
    Splitter lines(header, "\n");
    std::string_view line;
    while (lines.next(line)) {
        std::string_view kv[2];
        // Lines that do not split into a key and a value at "=" are skipped.
        if (splitCapped(line, "=", kv, 2) != 2) continue;
        std::string_view keyView, valueView;
        // A key with other characters at its ends is trimmed by the text
        // library.
        const bool plainKey = asciiTrimmed(kv[0], keyView);
        QString wideKey;
        if (!plainKey) wideKey = toQString(keyView).trimmed();
        // keyView is pointed into this buffer, so the buffer must stay in scope until the line is
        // done.
        const QByteArray wideKeyUtf8 = plainKey ? QByteArray() : wideKey.toUtf8();
        if (!plainKey) keyView = std::string_view(wideKeyUtf8.constData(), size_t(wideKeyUtf8.size()));
        const int side = baySide(keyView);
        const bool isType = keyView == "Type";
        // An arc net keeps no upper bays and no right depths.
        const bool emptied = netKind == 2 && (side == 0 || side == 3);
        const bool plainValue = !emptied && asciiTrimmed(kv[1], valueView);
        if (side >= 0 && !emptied && plainValue && !valueView.empty()) {
            readBayList(side, valueView);
            continue;
        }
        const QString value = emptied ? QString() : plainValue ? sharedQString(valueView) : toQString(valueView).trimmed();
        // Reached by bay lists whose ends needed the wide trim; they go back to UTF-8 for the same
        // reader.
        if (side >= 0 && !value.isEmpty()) {
            const QByteArray utf8 = value.toUtf8();
            readBayList(side, std::string_view(utf8.constData(), size_t(utf8.size())));
        } else if (isType) {
            // The Type value is not the netKind: "1" gives 2, "2" gives 1 and "5" gives 6. A value
            // outside this list leaves netKind as it was.
            if (value == QLatin1String("0")) netKind = 0;
            else if (value == QLatin1String("2")) netKind = 1;
            else if (value == QLatin1String("1")) netKind = 2;
            else if (value == QLatin1String("5")) netKind = 6;
            else if (value == QLatin1String("7")) netKind = 7;
        } else {
            // A repeated key keeps its last value, and a key among the initial properties replaces
            // the default.
            properties[plainKey ? toQString(keyView) : wideKey] = value;
        }
    }
}

void AxisEdoInfo::readBayList(int side, std::string_view list)
{
    SideAxes &s = sides[size_t(side)];
    // The starting mode is a label at the end for the upper and right sides and at the start for
    // the lower and left ones. AssignLabelModes may replace it once the body is read.
    const int32_t mode = (side == 0 || side == 3) ? 2 : 1;
    // Pieces, with the appended "0", taken in whole triples.
    const size_t axes = (size_t(std::count(list.begin(), list.end(), ',')) + 2) / 3;
    // A side can be listed again and again: room grows geometrically, or
    // each list would be moved whole for every repetition.
    const auto roomFor = [axes](auto &v) {
        if (v.capacity() - v.size() < axes) v.reserve(std::max(v.size() + axes, 2 * v.capacity()));
    };
    roomFor(s.labels);
    roomFor(s.levels);
    roomFor(s.spacings);
    roomFor(s.curves);
    roomFor(s.labelModes);
    Splitter pieces(list, ",");
    std::string_view trip[3];
    int k = 0;
    bool zeroAdded = false;
    for (;;) {
        std::string_view piece;
        if (!pieces.next(piece)) {
            if (zeroAdded) break;
            // The last axis is usually listed without a spacing, and this completes its triple:
            // "A,0,3000,B,0" gives B the spacing 0. After a list of whole triples the "0" only
            // starts a new one, which is dropped unfinished.
            piece = "0";
            zeroAdded = true;
        }
        trip[k++] = piece;
        if (k < 3) continue;
        k = 0;
        s.labels.push_back(sharedQString(trip[0]));
        s.levels.push_back(toInt(trip[1]));
        s.spacings.push_back(toReal(trip[2]));
        // The null curve keeps the five lists equally long, so parseDirectionBody can index curves
        // by axis number before any curve is known.
        s.curves.emplace_back();
        s.labelModes.push_back(mode);
    }
}

void AxisEdoInfo::ParseBody(std::string_view body)
{
    std::string_view items[7];
    const size_t n = splitCapped(body, kItem, items, 7);
    // The number of items alone tells the two forms apart; any other number reads nothing from the
    // body.
    if (n == 5)
        parseDirectionBody(items);
    else if (n == 7)
        parseQLMBody(items);
}

void AxisEdoInfo::parseDirectionBody(const std::string_view *items)
{
    const size_t nS = sides[0].labels.size(), nX = sides[1].labels.size();
    const size_t nZ = sides[2].labels.size(), nY = sides[3].labels.size();
    // The entries do not name their side. The state follows their order, 1 upper, 2 lower, 3 left,
    // 4 right, and the header's label counts decide when to move on.
    int state = 1;
    double p = 0, T = 0;
    size_t s = 0, e = 0;
    Positions positions;
    std::vector<std::pair<std::string, int32_t>> pairs;

    // Both searches point into the sides. The loop below changes only the curves there, so their
    // sums stay valid.
    const LabelSearch lowerSearch(sides[1]), rightSearch(sides[3]);
    const size_t count = size_t(std::count(items[0].begin(), items[0].end(), '|')) + 1;
    pairs.reserve(count);
    AxisEntryPlacer placer(*this, count);

    Splitter split(items[0], "|");
    std::string_view text;
    for (size_t i = 0; split.next(text); ++i) {
        const std::string_view labelText = before(text, ',');
        const std::string_view rest = after(text, ',');
        int32_t mode = 0;
        // An entry reads "label,mode,geometry", as in "1,3,((0,0);(0,5000))". A missing mode
        // becomes -1, which matches none of the label modes.
        if (scan(rest, "%d,", {I(mode)}) < 1) mode = -1;
        const std::string_view geometry = trimmedRight(after(rest, ','));
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        size_t used = 0;
        AxisEntry entry;
        // Four numbers are enough for a line, even if more points follow. For a longer polyline
        // the curve is therefore its first segment, while the points take in every pair.
        const bool hasLine = scan(geometry, "((%lf,%lf);(%lf,%lf))", {R(x1), R(y1), R(x2), R(y2)}, used) == 4;
        // A geometry that is exactly the straight form holds its two points
        // and no others.
        if (hasLine && used == geometry.size())
            entry.points = {{x1, y1}, {x2, y2}};
        else
            entry.points = readPointPairs(geometry);
        // The entry's line, made where a side takes it.
        CurvePtr line;
        auto lineOf = [&]() -> const CurvePtr & {
            // The line is made at most once per entry, so an axis labelled at both ends shares one
            // curve object between its two sides. Without four numbers the result is null.
            if (hasLine && !line) line = new vgx::CLine2d({x1, y1}, {x2, y2});
            return line;
        };
        entry.label = sharedQString(labelText);
        entry.labelMode = mode;
        // One pair is kept for each entry, in reading order, because AssignLabelModes finds an
        // axis's mode by its index.
        pairs.emplace_back(std::string(labelText), mode);
        const QString &label = entry.label;

        bool again = true;
        while (again) {
            again = false;
            switch (state) {
            case 1: {
                // With no upper axes the entry has not been used yet, so it runs through the
                // switch again as a lower one.
                if (nS == 0) {
                    state = 2;
                    again = true;
                    break;
                }
                // p is the entry's distance from the first upper axis: spacings 3000, 4000, 0 put
                // the axes at 0, 3000 and 7000.
                if (i > 0) p += sides[0].spacings[i - 1];
                // i stays below nS in this state, because the state changes at the last upper
                // axis; the same holds for i - e and nZ on the left side.
                CurvePtr &cur = sides[0].curves[i];
                if (mode == 1 && hasLine) cur = lineOf();
                if (mode == 3) {
                    if (hasLine) cur = lineOf();
                    // An upper axis labelled at both ends is a lower axis too, so it is entered at
                    // its position for the lower side. A null curve is entered as well and still
                    // counts towards nX.
                    positions.set(p, cur);
                }
                if (i + 1 == nS) state = 2;
                break;
            }
            case 2: {
                if (nX == 0) break;
                T += lowerSearch.sumToEnd(label, s);
                positions.set(T, lineOf());
                // The lower side is complete once the map holds as many distinct positions as the
                // header lists labels. Its curves then come out in rising position order, whatever
                // order the entries had.
                if (positions.size() == nX) {
                    positions.takeInto(sides[1].curves);
                    p = T = 0;
                    s = 0;
                    e = i;
                    state = 3;
                    again = true;
                }
                break;
            }
            case 3: {
                if (nZ == 0) break;
                if (i > e) p += sides[2].spacings[i - e - 1];
                CurvePtr &cur = sides[2].curves[i - e];
                if (mode == 1 && hasLine) cur = lineOf();
                if (mode == 3) {
                    if (hasLine) cur = lineOf();
                    // As on the upper side, an axis labelled at both ends is entered for the
                    // opposite side, here the right one.
                    positions.set(p, cur);
                }
                if (i + 1 == e + nZ) state = 4;
                break;
            }
            case 4: {
                if (nY == 0) break;
                // T adds up across entries: each search starts where the last match ended and
                // returns only the distance from there.
                T += rightSearch.sumToMatch(label, s);
                positions.set(T, lineOf());
                if (positions.size() == nY) {
                    positions.takeInto(sides[3].curves);
                    p = 0;
                    s = 0;
                }
                break;
            }
            }
        }
        // The entry is handed over last, since label refers into it and the move empties it.
        placer.add(std::move(entry));
    }
    placer.finish();

    scan(items[1], "%lf,%lf,%lf", {R(originX), R(originY), R(elevation)});
    scan(items[2], "%lf,%lf", {R(afterOrigin[0]), R(afterOrigin[1])});
    scan(items[3], "%lf", {R(rotation)});
    const std::string_view flag = items[4];
    // Only these four spellings hide the net; everything else, an empty item included, counts as
    // shown.
    displayFlag = !(flag == "f" || flag == "F" || flag == "false" || flag == "False");

    // This has to run while pairs is still filled, as the lines below move its contents away.
    AssignLabelModes(pairs);
    if (labelModePairs.empty())
        labelModePairs = std::move(pairs);
    else
        labelModePairs.insert(labelModePairs.end(), std::make_move_iterator(pairs.begin()),
                              std::make_move_iterator(pairs.end()));
}

void AxisEdoInfo::AssignLabelModes(const std::vector<std::pair<std::string, int32_t>> &pairs)
{
    auto assign = [this, &pairs](size_t a, size_t b, size_t first) {
        const size_t na = sides[a].labels.size(), nb = sides[b].labels.size();
        // If only one of two opposite sides has axes, its modes come from the body. If both have
        // axes, each side labels its own start, so every mode becomes 1, also those that
        // readBayList set to 2. If neither has any, nothing changes.
        if ((na == 0) != (nb == 0)) {
            std::vector<int32_t> &modes = sides[na ? a : b].labelModes;
            // A body shorter than the header leaves the remaining modes at their starting values.
            for (size_t k = 0; k < modes.size() && first + k < pairs.size(); ++k) modes[k] = pairs[first + k].second;
        } else if (na && nb) {
            for (size_t side : {a, b})
                for (int32_t &m : sides[side].labelModes) m = 1;
        }
    };
    assign(0, 1, 0);
    // The left and right axes follow the upper and lower ones in the body. With 3 upper, 0 lower
    // and 2 left axes, pairs 0 to 2 go to the upper side and pairs 3 and 4 to the left.
    assign(2, 3, sides[0].labels.size() + sides[1].labels.size());
}

void AxisEdoInfo::DistributeAxisEntries(std::vector<AxisEntry> E)
{
    AxisEntryPlacer place(*this, E.size());
    for (AxisEntry &e : E) place.add(std::move(e));
    place.finish();
}

void AxisEdoInfo::parseQLMBody(const std::string_view *items)
{
    formatSource = 2;
    scan(items[1], "%d", {I(netKind)});
    qlmBodyFlags[0] = items[2] == "1";
    qlmBodyFlags[1] = items[3] == "1";
    std::string_view groups[4];
    // All four groups must be present, or none is read; the values from the other items are kept
    // either way.
    if (splitCapped(items[4], "###", groups, 4) == 4) {
        for (size_t g = 0; g < 4; ++g) {
            Splitter entries(groups[g], "|");
            std::string_view text;
            while (entries.next(text)) {
                if (text.empty()) continue;
                std::string_view f[8];
                // An entry without its eight fields is skipped and the rest of the group is still
                // read.
                if (splitCapped(text, ";", f, 8) != 8) continue;
                QLMGroupEntry entry;
                entry.name = sharedQString(f[0]);
                scan(f[1], "%lf", {R(entry.spacing)});
                scan(f[2], "%d", {I(entry.dimLevel)});
                scan(f[3], "%d", {I(entry.labelFlags)});
                scan(f[4], "%d", {I(entry.pointCount)});
                if (entry.pointCount == 8) {
                    // Each piece gives its first number; the second stays.
                    double x = 0, y = 0;
                    entry.points.reserve(size_t(std::count(f[5].begin(), f[5].end(), ',')) + 1);
                    Splitter pieces(f[5], ",");
                    std::string_view piece;
                    while (pieces.next(piece)) {
                        scan(piece, "%lf,%lf", {R(x), R(y)});
                        entry.points.emplace_back(x, y);
                    }
                }
                entry.curve = readCurve(f[6]);
                readCurveList(f[7], entry.moreCurves);
                qlmGroups[g].push_back(std::move(entry));
            }
            if (qlmGroups[g].capacity() > qlmGroups[g].size()) qlmGroups[g].shrink_to_fit();
        }
    }
    scan(items[5], "%lf,%lf,%lf", {R(originX), R(originY), R(elevation)});
    readTransform(items[5]);
}

void AxisEdoInfo::readTransform(std::string_view item)
{
    size_t pos = 0;
    for (size_t idx = 0; idx < transform.size(); ++idx) {
        const size_t comma = item.find(',', pos);
        // A number is taken only if a comma follows it. The elements after the last comma keep
        // their values, which in a new record are those of the identity.
        if (comma == std::string_view::npos) break;
        scan(item.substr(pos, comma - pos), "%lf", {R(transform[idx])});
        pos = comma + 1;
    }
}

void AxisEdoInfo::ParseRevitBody(std::string_view body)
{
    Splitter split(body, "&");
    std::string_view piece;
    // The bound keeps the count within int, the type it is converted to here.
    revitGridPieces.reserve(revitGridPieces.size() + int(std::min<size_t>(countFilledPieces(body, '&'), 1u << 30)));
    // The text before the first "&" is no grid piece and is passed over. The others are kept as
    // text, and ReadRevitGridPiece reads such a piece into a label and a line.
    split.next(piece);
    while (split.next(piece)) {
        const QString t = trimmedQString(piece);
        if (!t.isEmpty()) revitGridPieces.append(t);
    }
}

int32_t AxisEdoInfo::readAuxLabelItem(std::string_view item, std::string_view code)
{
    const std::string_view label = before(item, ',');
    // The record has one Label and one LabelStyle, so with several auxiliary axes the last one
    // read stays.
    Property(kLabel) = sharedQString(label);
    int32_t style = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const int n = scan(after(item, ','), "%d,((%lf,%lf);(%lf,%lf))", {I(style), R(x1), R(y1), R(x2), R(y2)});
    Property(kLabelStyle) = sharedNumber(style);
    if (n == 4) sides[0].curves.push_back(new vgx::CLine2d({x1, y1}, {x2, 0}));
    // n counts the style and four coordinates, so 5 means the item was read whole.
    if (n == 5 && code == "9") auxStartPoint = {x1, y1};
    return style;
}

void AxisEdoInfo::readAuxCode(std::string_view text, std::string_view code, bool single)
{
    auto setIntProperty = [this](const QString &key, int32_t v) { Property(key) = sharedNumber(v); };
    // " 角度: %lf ; GridID: %d Type: %d Index: %d"
    auto readAngleAndGrid = [&](std::string_view t) {
        int32_t grid = 0, part = 0, index = 0;
        const int n = scan(t, " 角度: %lf ; GridID: %d Type: %d Index: %d", {R(auxAngle), I(grid), I(part), I(index)});
        // The numbers are read from left to right, so n tells which of them came. A property whose
        // number is missing keeps its earlier value instead of turning to 0.
        if (n >= 2) setIntProperty(kRawGridID, grid);
        if (n >= 3) setIntProperty(kPart, part);
        if (n >= 4) setIntProperty(kIndex, index);
    };
    // The code decides how the text is laid out. These codes read nothing from it, and for a
    // single axis the code number itself becomes the netKind, "9" giving 9. Extra axes never
    // change netKind, as it belongs to the whole record.
    if (isCode(code, {"0", "5", "6", "7", "9", "11", "12"})) {
        if (single) netKind = codeValue(code);
    } else if (code == "1") {
        if (!single && text.empty()) return;
        const size_t at = text.find(kOffsetWord);
        if (at != std::string_view::npos) {
            int32_t v[4] = {0, 0, 0, 0};
            const int n = scan(text.substr(at), "偏移值: %d ; GridID: %d Type: %d Index: %d", {I(v[0]), I(v[1]), I(v[2]), I(v[3])});
            // The keys stand in the order of the numbers in the scan, so the first n of them are
            // set. "偏移值: 500 ; GridID: 12 Type: 0 Index: 2" sets Offset 500, RawGridID 12, Part 0
            // and Index 2.
            const QString *keys[4] = {&kOffset, &kRawGridID, &kPart, &kIndex};
            for (int k = 0; k < n; ++k) setIntProperty(*keys[k], v[k]);
        }
        // This relies on the Index set just above: -1 gives kind 3 and any other value kind 2,
        // while an empty text gives 0.
        if (single) netKind = text.empty() ? 0 : (Property(kIndex) == QLatin1String("-1") ? 3 : 2);
    } else if (code == "2") {
        // The base point is read from the second line. The angle is searched for in the text from
        // there on, so what stands between the two does not matter.
        const std::string_view rest = afterLineBreak(text);
        scan(rest, " 基准点坐标: (%lf,%lf)", {R(originX), R(originY)});
        const size_t at = rest.find(kAngleWord);
        if (at != std::string_view::npos) scan(rest.substr(at), "角度: %lf", {R(auxAngle)});
        if (single && text.find('\n') != std::string_view::npos) netKind = 1;
    } else if (code == "3") {
        // Without a base point nothing is read and netKind stays as it was.
        if (text.find(kBasePointWord) == std::string_view::npos) return;
        // Two lines are passed over: the third holds the base point and the fourth the angle and
        // the grid numbers.
        const std::string_view t2 = afterLineBreak(afterLineBreak(text));
        scan(t2, " 基准点坐标: (%lf,%lf)", {R(auxBasePoint.x), R(auxBasePoint.y)});
        readAngleAndGrid(afterLineBreak(t2));
        if (single) netKind = Property(kIndex) == QLatin1String("-1") ? 5 : 4;
    } else if (code == "4") {
        readAngleAndGrid(afterLineBreak(afterLineBreak(afterLineBreak(text))));
        // An Index of -1 leaves netKind as it was; any other value gives kind 8.
        if (single && Property(kIndex) != QLatin1String("-1")) netKind = 8;
    }
}

namespace {

// The curve of an auxiliary axis from its item 3; sets "ClockWise" for the
// arc words.
CurvePtr auxCurve(const CurveItem &c, std::string_view word, QString &clockWise)
{
    const CVec2d start(c.sx, c.sy), end(c.ex, c.ey);
    const int type = arcTypeOf(word);
    if (type == 0) return new vgx::CLine2d(start, end);
    // A straight axis returns before this line and leaves the ClockWise property as it was.
    clockWise = (type == 2 || type == 4) ? QStringLiteral("1") : QStringLiteral("0");
    return new vgx::CArc2d(start, end, c.v, type);
}

} // namespace

void AxisEdoInfo::parseSingleAuxAxis(const std::string_view *items)
{
    const std::string_view code = items[1];
    readAuxLabelItem(items[2], code);
    CurveItem c;
    // An item too short for a curve leaves auxAxisCurve alone, but the label and the code are
    // still read; ParseExtraAuxAxis drops the whole axis in that case.
    if (readCurveItem(items[3], c) >= 0) auxAxisCurve = auxCurve(c, c.word, Property(kClockWise));
    readAuxCode(items[0], code, true);
}

namespace {

// The pieces of a section of auxiliary-axis descriptions, each to read.
template <typename Read>
void forEachAuxPiece(std::string_view section, Read read)
{
    Splitter split(section, kAuxSep);
    std::string_view piece;
    while (split.next(piece)) read(piece);
}

// The four items of one auxiliary-axis description and its item 3; false
// for a piece of another form.
bool readAuxItems(std::string_view piece, std::string_view (&items)[4], CurveItem &c)
{
    return splitCapped(piece, kItem, items, 4) == 4 && readCurveItem(items[3], c) >= 0;
}

} // namespace

void AxisEdoInfo::ParseExtraAuxAxes(std::string_view section)
{
    forEachAuxPiece(section, [this](std::string_view piece) { ParseExtraAuxAxis(piece); });
}

void AxisEdoInfo::ParseExtraAuxAxis(std::string_view piece)
{
    std::string_view items[4];
    CurveItem c;
    if (!readAuxItems(piece, items, c)) return;
    const std::string_view code = items[1];
    const int32_t style = readAuxLabelItem(items[2], code);
    std::string word = c.word;
    const size_t paren = word.find(')');
    // arcTypeOf compares whole words, so "ltCSArc)" would be taken for a line if the bracket
    // stayed.
    if (paren != std::string::npos) word.erase(paren, 1);
    // The curve and its label are added together, which keeps the two lists parallel.
    extraAuxCurves.push_back(auxCurve(c, word, Property(kClockWise)));
    extraAuxLabels.emplace_back(std::string(before(items[2], ',')), style);
    readAuxCode(items[0], code, false);
}

void AxisEdoInfo::ParseRevitDimAxes(std::string_view section)
{
    forEachAuxPiece(section, [this](std::string_view piece) { ParseRevitDimAxis(piece); });
}

void AxisEdoInfo::ParseRevitDimAxis(std::string_view piece)
{
    std::string_view items[4];
    CurveItem c;
    if (!readAuxItems(piece, items, c)) return;
    const std::string_view code = items[1];
    // Codes other than 11 and 12 are all kept as 9.
    const int32_t kind = code == "11" ? 11 : code == "12" ? 12 : 9;
    int32_t style = 0;
    double ax = 0, ay = 0, bx = 0, by = 0;
    // The first coordinate pair goes into the arc, if the axis is one, and the second is kept in
    // revitDimPoints.
    scan(after(items[2], ','), "%d,((%lf,%lf);(%lf,%lf))", {I(style), R(ax), R(ay), R(bx), R(by)});
    const CVec2d p1(c.sx, c.sy), p2(c.ex, c.ey);
    CurvePtr curve;
    const int type = arcTypeOf(c.word);
    if (type == 0)
        curve = new vgx::CLine2d(p1, p2);
    else
        curve = new vgx::CArc2d(CVec2d(ax, ay), p1, p2, (type == 1 || type == 3) ? 1 : -1);
    // One element goes into each of the four lists for every axis read, so one index fits them
    // all.
    revitDimCurves.push_back(curve);
    revitDimLabels.push_back(sharedQString(before(items[2], ',')));
    revitDimPoints.emplace_back(bx, by);
    revitDimCodes.push_back(kind);
}

void AxisEdoInfo::ReadSingleAxisPolyline(std::string_view text)
{
    std::string_view items[4];
    if (splitCapped(text, kItem, items, 4) != 4) return;
    const std::string_view rest = after(items[2], ',');
    int32_t style = 0;
    scan(rest, "%d,", {I(style)});
    std::vector<CVec2d> points = readPointPairs(trimmedRight(after(rest, ',')));
    // Leaving here keeps the label and style unset too, so they change only together with a
    // polyline.
    if (points.empty()) return;
    singleAxisLabel = sharedQString(before(items[2], ','));
    singleAxisLabelStyle = style;
    singleAxisPolyline = std::move(points);
}

void AxisEdoInfo::ParseSingleDescription(std::string_view text)
{
    std::string_view items[10];
    const size_t n = splitCapped(text, kItem, items, 10);
    // Four items are one auxiliary axis and five or more a QLM description; a shorter text fills
    // nothing.
    if (n == 4)
        parseSingleAuxAxis(items);
    else if (n >= 5)
        parseQLMDescription(items, n);
}

void AxisEdoInfo::parseQLMDescription(const std::string_view *items, size_t)
{
    // Items past the end of a short description read as empty.
    formatSource = 2;
    scan(items[0], "%d", {I(qlmInt1)});
    qlmName = sharedQString(items[1]);
    scan(items[2], "%d", {I(qlmInt2)});
    qlmCurve1 = readCurve(items[3]);
    readTransform(items[4]);
    readCurveList(items[6], qlmCurves);
    int32_t second = 0;
    // The item is a number, a comma and a curve text; the curve is read only if the number is 1.
    if (scan(before(items[7], ','), "%d", {I(second)}) == 1 && second == 1) qlmCurve2 = readCurve(after(items[7], ','));
    qlmFlags[0] = items[8] == "1";
    qlmFlags[1] = items[9] == "1";
}

CurvePtr ReadRevitGridPiece(const QString &piece, RevitGridInfo &info)
{
    // The items are views into this string, so it has to outlive them.
    const std::string utf8 = desc::toUtf8(piece);
    std::string_view items[4];
    if (splitCapped(utf8, kItem, items, 4) != 4) return nullptr;
    info.label = sharedQString(before(items[2], ','));
    // Numbers that are missing from the item reach info as 0.
    int32_t first = 0, second = 0, third = 0;
    scan(after(items[2], ','), "%d,(%d,%d)", {I(first), I(second), I(third)});
    info.first = first;
    info.second = second;
    info.third = third;
    CurveItem c;
    // All four coordinates are needed for the line. info is already filled at this point, so only
    // the returned curve tells whether the piece was usable.
    if (readCurveItem(items[3], c) < 4) return nullptr;
    return new vgx::CLine2d({c.sx, c.sy}, {c.ex, c.ey});
}

} // namespace ZYVAxisNet
