#include "AxisDisplaySettings.h"

#include "AxisRenderStates.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

AxisDisplaySettings::AxisDisplaySettings()
    : fontPath(std::make_shared<const std::wstring>(DefaultFontPath())), textColor(vgx::CColor::White), lineColor(vgx::CColor::Green),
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
