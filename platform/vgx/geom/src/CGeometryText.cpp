// The text form of the plane curves (grammar in the layer's README).
#include "vgx/CArc2d.h"
#include "vgx/CGeometry.h"
#include "vgx/CLine2d.h"

#include "GeomUtil.h"

#include <charconv>
#include <cmath>

namespace vgx {

namespace {

// Most numbers a form can carry: the long line form takes six. It sizes the array that readNumbers
// fills.
constexpr size_t kMaxNumbers = 6;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void skipBlanks(std::string_view s, size_t &i)
{
    while (i < s.size() && isBlank(s[i])) ++i;
}

// substr throws if i is past the end; skipBlanks stops at the size at the latest, which keeps the
// callers within range.
bool startsWith(std::string_view s, size_t i, std::string_view word) { return s.substr(i, word.size()) == word; }

// The numbers after the kind word up to the closing brace; false when the
// text does not follow the form.
bool readNumbers(std::string_view s, size_t i, double *values, size_t &count)
{
    count = 0;
    for (;;) {
        skipBlanks(s, i);
        if (i >= s.size()) return false;
        if (s[i] == '}') break;
        // A comma must precede each number, the first included, as in {Line2d,0,0,3,4}. The count
        // is checked before storing, so the array cannot overrun.
        if (s[i] != ',' || count == kMaxNumbers) return false;
        ++i;
        skipBlanks(s, i);
        double v = 0;
        const char *first = s.data() + i, *last = s.data() + s.size();
        // from_chars ignores the locale and skips no blanks, hence the skip before it. It accepts
        // inf and nan, which the next test rejects.
        const auto r = std::from_chars(first, last, v, std::chars_format::general);
        if (r.ec != std::errc() || !std::isfinite(v)) return false;
        values[count++] = v;
        i += size_t(r.ptr - first);
    }
    ++i;
    skipBlanks(s, i);
    // Only blanks may follow the brace; other trailing text makes the whole form invalid.
    return i == s.size();
}

void append(std::string &out, double v)
{
    char buf[32];
    // Without a precision to_chars writes the shortest text that reads back to the same double,
    // which fits in 32 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

} // namespace

CGeometry *CGeometry::LoadFromStr(std::string_view s)
{
    size_t i = 0;
    skipBlanks(s, i);
    if (i >= s.size() || s[i] != '{') return nullptr;
    ++i;
    skipBlanks(s, i);
    double v[kMaxNumbers];
    size_t n = 0;
    if (startsWith(s, i, "Line2d")) {
        if (!readNumbers(s, i + 6, v, n)) return nullptr;
        // Four numbers are two end points. Six are origin, direction and parameter range, where
        // the direction must not be zero and the range must not run backwards.
        if (n == 4) return new CLine2d({v[0], v[1]}, {v[2], v[3]});
        if (n == 6 && (v[2] != 0 || v[3] != 0) && v[4] <= v[5]) return new CLine2d({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
        return nullptr;
    }
    if (startsWith(s, i, "Arc2d")) {
        if (!readNumbers(s, i + 5, v, n) || n != 5) return nullptr;
        // Centre, radius, start and end angle. The sweep may reach one full turn, with a little
        // slack so that rounding in the angles does not reject a whole circle.
        if (!(v[2] > 0) || std::fabs(v[4] - v[3]) > 2 * geomutil::kPi * (1 + 1e-12)) return nullptr;
        return new CArc2d({v[0], v[1]}, v[2], v[3], v[4]);
    }
    return nullptr;
}

CGeometry *CGeometry::LoadFromStr(QStringView text)
{
    std::string ascii;
    ascii.reserve(size_t(text.size()));
    for (QChar c : text) {
        // Rejected before narrowing, as the cast to char could otherwise turn a foreign character
        // into a valid one.
        if (c.unicode() > 0x7f) return nullptr;
        ascii.push_back(char(c.unicode()));
    }
    return LoadFromStr(std::string_view(ascii));
}

std::string CGeometry::ToStr(const CGeometry &g)
{
    std::string out;
    auto list = [&out](std::initializer_list<double> values) {
        for (double v : values) {
            out.push_back(',');
            append(out, v);
        }
        out.push_back('}');
    };
    if (auto l = dynamic_cast<const CLine2d *>(&g)) {
        out = "{Line2d";
        // The short form restarts the parameter at 0 when read, so it is used only when the line
        // starts there. Otherwise the long form keeps origin and range.
        if (l->StartT() == 0) {
            const CVec2d a = l->StartPoint(), b = l->EndPoint();
            list({a.x, a.y, b.x, b.y});
        } else {
            list({l->Origin().x, l->Origin().y, l->Direction().x, l->Direction().y, l->StartT(), l->EndT()});
        }
    } else if (auto a = dynamic_cast<const CArc2d *>(&g)) {
        // A degenerate arc yields an empty string, as does geometry of a kind other than these
        // two.
        if (a->IsDegenerate()) return {};
        out = "{Arc2d";
        list({a->CenterPt().x, a->CenterPt().y, a->Radius(), a->StartAngle(), a->EndAngle()});
    }
    return out;
}

} // namespace vgx
