#include "AxisDisplaySettings.h"

#include "AxisRenderStates.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace {
// Every net's settings start with one shared text once the program folder
// is known (the path does not change while the program runs).
std::shared_ptr<const std::wstring> defaultFont()
{
    if (!QCoreApplication::instance()) return std::make_shared<const std::wstring>(AxisDisplaySettings::DefaultFontPath());
    static const std::shared_ptr<const std::wstring> shared =
        std::make_shared<const std::wstring>(AxisDisplaySettings::DefaultFontPath());
    return shared;
}
} // namespace

AxisDisplaySettings::AxisDisplaySettings()
    : fontPath(defaultFont()), textColor(vgx::CColor::White), lineColor(vgx::CColor::Green),
      axisColor(vgx::CColor::Red), auxAxisColor(128, 0, 0, 0), textHeight(getDisplayScale() * 450),
      meshAngle(M_PI / 60), circleRadius(getDisplayScale() * 500), tickLength(getDisplayScale() * 400)
{
    (void)factor1;
    (void)factor2;
}

std::wstring AxisDisplaySettings::DefaultFontPath()
{
    auto lookUp = [] {
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/Fonts/simhei.ttf");
        return QFileInfo(path).isFile() ? path.toStdWString() : std::wstring();
    };
    // Looked up once the program folder is known: every net makes its
    // settings, and the folder does not change while the program runs.
    if (!QCoreApplication::instance()) return lookUp();
    static const std::wstring found = lookUp();
    return found;
}
