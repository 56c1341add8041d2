/*
 * Converts colours to and from packed integers, formats and tests numbers, meets a line with a
 * plane and marks scene nodes through a visitor.
 */
#include "ValueHelpers.h"

#include <vgx/CGroupNode.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CVisualNode.h>

#include <cfloat>
#include <cmath>

namespace GlobalUtils {

int colorToArgb(const vgx::CColor &color)
{
    return static_cast<int>(color.ToInteger());
}

vgx::CColor colorFromArgb(int argb)
{
    // Unsigned, so the shifts bring in no sign bits: -65536 is 0xFFFF0000, giving alpha 255, red
    // 255, green 0 and blue 0.
    const auto v = static_cast<uint32_t>(argb);
    vgx::CColor color;
    color.r = static_cast<uint8_t>(v >> 16);
    color.g = static_cast<uint8_t>(v >> 8);
    color.b = static_cast<uint8_t>(v);
    color.a = static_cast<uint8_t>(v >> 24);
    return color;
}

QString formatDecimal(float value, int decimals)
{
    QString text;
    if (decimals <= 0) {
        text = QString::number(std::trunc(static_cast<double>(value)), 'f', 0);
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    text = QString::number(static_cast<double>(value), 'f', decimals);
    // The count limit protects zeros of the integer part: 10.00 loses two zeros and then the
    // point, leaving 10. With 2 decimals, -0.001 shrinks to "-0" and ends as "0".
    for (int i = 0; i < decimals && text.endsWith(QLatin1Char('0')); ++i)
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

bool isFiniteDouble(double x)
{
    // NaN fails both comparisons, so it is rejected along with the infinities.
    return x >= -DBL_MAX && x <= DBL_MAX;
}

bool isNotNaN(double x)
{
    return x == x;
}

bool intersectLineWithPlane(const float p[3], const float v[3], const float n[3], float d, float &t)
{
    const float denominator = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    if (std::fabs(denominator) < FLT_EPSILON) {
        t = 0;
        return false;
    }
    // From z = 5 along (0, 0, -1) to the plane z = 2 (d = -2), this is -(5 - 2) / -1 = 3.
    t = -(n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + d) / denominator;
    return true;
}

void setTempNodeTypeRecursive(vgx::CSceneNode *node, int type)
{
    // Hidden parts too; a placed copy's shared content is left to its source.
    class SetType : public vgx::CNodeVisitor {
    public:
        explicit SetType(int t) : CNodeVisitor(ALL_NODES), m_type(t) {}
        void apply(vgx::CVisualNode &visual) override { visual.SetTempNodeType(m_type); }

    private:
        int m_type;
    };
    SetType(type).visit(node);
}

} // namespace GlobalUtils
