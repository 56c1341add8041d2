#pragma once
#include <vgx/CCamera.h>
#include <vgx/CColor.h>

#include <QTest>

namespace testscene {

// Shows the viewer widget at 240 x 160 on white, looking from -Y at the
// origin with Z up; false when the window was not exposed.
template <class Viewer>
bool showFromFront(Viewer &view)
{
    view.resize(240, 160);
    view.viewer()->SetBackgroundColor(vgx::CColor(255, 255, 255, 255));
    view.viewer()->GetCamera()->LookAt({0, -20, 0}, {0, 0, 0}, {0, 0, 1});
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

} // namespace testscene
