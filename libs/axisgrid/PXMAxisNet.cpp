/*
 * Chooses and builds the net class for a record, and gives all nets their shared services.
 * CreateAxisNet checks the record before it picks a class, and CreateAndBuildAxisNet adds the
 * build step. Display calls pass through DirNet for sides 0 to 3 and skip sides without a net. The
 * static helpers turn record labels and points into the names and curve pieces that nets draw.
 */
#include "PXMAxisNet.h"

#include "AxisRenderStates.h"
#include "AxisTextSet.h"
#include "PXMArcAxisNet.h"
#include "PXMAuxAxisNet.h"
#include "PXMObliqueAxisNet.h"
#include "PXMOrthoAxisNet.h"
#include "PXMQLMAuxAxisNet.h"
#include "PXMQLMAxisNet.h"
#include "PXMRevitAxisNet.h"
#include "PXMRevitOrthoAxisNet.h"
#include "SideDirAxisNet.h"

#include <stdexcept>

int PXMAxisNet::Build() { return 0; }
const ZYVAxisNet::SideModes *PXMAxisNet::GetLabelModeLists() const { return nullptr; }
PXMAxisLineDec *PXMAxisNet::FindPairedLineDec(PXMAxisLineDec *, double &) const { return nullptr; }
SideDirAxisNet *PXMAxisNet::DirNet(int) const { return nullptr; }

void PXMAxisNet::ClearDisplay()
{
    for (int s = 0; s < 4; ++s)
        if (SideDirAxisNet *net = DirNet(s)) net->ClearNodes();
}

// The side number picks both target lists, so texts of side 2 land in the lists of side 2.
void PXMAxisNet::CollectTexts(AxisTextSet &texts)
{
    for (int s = 0; s < 4; ++s)
        if (SideDirAxisNet *net = DirNet(s)) net->CollectTexts(texts.LabelList(s), texts.DimTextList(s));
}

void PXMAxisNet::SetAlwaysOnTop(bool on)
{
    for (int s = 0; s < 4; ++s)
        if (SideDirAxisNet *net = DirNet(s)) net->SetAlwaysOnTop(on);
}

uint64_t PXMAxisNet::GetRawId() const { return m_netRecord ? m_netRecord->rawId : 0; }
uint64_t PXMAxisNet::GetRecordId() const { return m_netRecord ? m_netRecord->id : 0; }

// Without a record the outputs stay as they were, so the caller should set them beforehand.
void PXMAxisNet::GetOrigin(double &x, double &y, double &z) const
{
    if (!m_netRecord) return;
    x = m_netRecord->originX;
    y = m_netRecord->originY;
    z = m_netRecord->elevation;
}

void PXMAxisNet::GetInsertPoint(vgx::CVec2d &p) const
{
    if (!m_netRecord) return;
    // A property text that is not a number counts as 0.
    p = vgx::CVec2d(ZYVAxisNet::propertyReal(m_netRecord->PropertyAt(QStringLiteral("IPX"))),
                    ZYVAxisNet::propertyReal(m_netRecord->PropertyAt(QStringLiteral("IPY"))));
}

void PXMAxisNet::GetDisplaySettings(double &scale, bool &onTop) const
{
    if (!m_netRecord) return;
    // Both values come from the global display state; the record only decides whether they are
    // written.
    scale = getDisplayScale();
    onTop = getAlwaysOnTopFlag() != 0;
}
PXMAxisLineDec *PXMAxisNet::GetLineDec(const AxisLineRefInfo &ref) const
{
    // The part is checked before it is used as a side, so a part of -1 or 4 gives null. The index
    // is passed on as it is.
    const SideDirAxisNet *net = ref.part >= 0 && ref.part < 4 ? DirNet(ref.part) : nullptr;
    return net ? net->GetLineDec(ref.index) : nullptr;
}

int PXMAxisNet::GetDirLineDecs(std::vector<PXMAxisLineDec *> &, int) const { return 0; }

void PXMAxisNet::CopySideNames(const ZYVAxisNet::AxisEdoInfo &record, ZYVAxisNet::SideNames &names)
{
    // Appends without clearing, so a second call on the same lists would double the names.
    for (size_t s = 0; s < 4; ++s)
        for (const QString &label : record.sides[s].labels) names[s].push_back(label.toStdWString());
}

void PXMAxisNet::MakeSegmentMaps(const ZYVAxisNet::AxisEdoInfo &record, const vgx::CVec2d &centre,
                                 const vgx::CVec2d &origin, const PieceMaker &makePiece,
                                 ZYVAxisNet::SegmentMaps &maps)
{
    for (int s = 0; s < 4; ++s) {
        for (int j = 0; j < record.SideAxisCount(s); ++j) {
            // Declared outside the entry check so that a line without an entry still gets its
            // empty list, which means the whole line is drawn.
            std::vector<ZYVAxisNet::CurvePtr> pieces;
            if (const ZYVAxisNet::AxisEntry *e = record.GetAxisEntry(s, j)) {
                // Testing k + 1 against the size avoids unsigned underflow on an empty list. Five
                // points give the pieces 0-1 and 2-3, and point 4 is left out.
                for (size_t k = 0; k + 1 < e->points.size(); k += 2) {
                    const vgx::CVec2d p(centre.x + e->points[k].x, centre.y + e->points[k].y);
                    const vgx::CVec2d q(centre.x + e->points[k + 1].x, centre.y + e->points[k + 1].y);
                    ZYVAxisNet::CurvePtr piece = makePiece(s, p, q);
                    if (!piece) continue;
                    // The shift by centre is already in p and q, so the turn about origin must
                    // come after it; swapping the two would move the piece elsewhere.
                    piece->Rotate(record.rotation, origin);
                    pieces.push_back(piece);
                }
            }
            // Replaces a list already stored under this index.
            maps[size_t(s)][j] = std::move(pieces);
        }
    }
}

namespace ZYVAxisNet {

int64_t propertyInt(const QString &value)
{
    // Plain decimal texts (an optional sign and up to 18 digits, which
    // cannot overflow) are read here; anything else as Qt reads it.
    const int n = value.size();
    // 19 characters is a sign plus 18 digits; longer texts go straight to Qt.
    if (n > 0 && n <= 19) {
        const QChar *c = value.constData();
        const bool minus = c[0] == QLatin1Char('-');
        int i = (minus || c[0] == QLatin1Char('+')) ? 1 : 0;
        // The first test turns away a lone sign, the second a text of 19 digits without a sign.
        if (i < n && n - i <= 18) {
            int64_t v = 0;
            for (; i < n; ++i) {
                // A character below '0' wraps to a large unsigned value: '/' gives 65535. The
                // single comparison with 9 therefore rejects characters on both sides of the
                // digits.
                const char16_t d = char16_t(c[i].unicode() - u'0');
                if (d > 9) break;
                v = v * 10 + d;
            }
            // Reached with i below n only after a non-digit, in which case Qt gets the whole text.
            if (i == n) return minus ? -v : v;
        }
    }
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok, 10);
    return ok ? int64_t(v) : 0;
}

double propertyReal(const QString &value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? v : 0;
}

vgx::CRefPtr<PXMAxisNet> CreateAxisNet(AxisEdoInfo *r)
{
    if (!r) return nullptr;
    // A record past the budget (refused by the parse, or filled past it in
    // another way) would take minutes and gigabytes to build.
    if (!r->refusal.isEmpty() || !r->BudgetExcess().isEmpty()) return nullptr;
    // Only out_of_range is turned into null; other exceptions reach the caller.
    try {
        // The auxiliary flag is tested first, so netKind plays no part for auxiliary records.
        if (r->isAuxiliary) {
            if (r->formatSource == 1) return new PXMAuxAxisNet(r);
            if (r->formatSource == 2) return new PXMQLMAuxAxisNet(r);
            return nullptr;
        }
        if (r->formatSource == 2) return new PXMQLMAxisNet(r);
        if (r->formatSource != 1) return nullptr;
        switch (r->netKind) {
        case 0: return new PXMOrthoAxisNet(r);
        case 1: return new PXMObliqueAxisNet(r);
        case 2: return new PXMArcAxisNet(r);
        case 6: return new PXMRevitAxisNet(r);
        case 7: return new PXMRevitOrthoAxisNet(r);
        default: return nullptr;
        }
    } catch (const std::out_of_range &) {
        // A record without the properties its kind reads makes no net.
        return nullptr;
    }
}

vgx::CRefPtr<PXMAxisNet> CreateAndBuildAxisNet(AxisEdoInfo *r)
{
    vgx::CRefPtr<PXMAxisNet> net = CreateAxisNet(r);
    if (!net) return net;
    // Build can also ask for a property the record lacks. The half-built net is then dropped with
    // its reference pointer, and the caller sees the same null as for an unknown kind.
    try {
        net->Build();
    } catch (const std::out_of_range &) {
        return nullptr;
    }
    return net;
}

} // namespace ZYVAxisNet
