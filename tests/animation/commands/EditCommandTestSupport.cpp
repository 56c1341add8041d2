/*
 * Supplies the page and the input helpers that the editing command tests share. Set-up registers a
 * fresh page as observer of the document, and the mouse helpers are combined as press, moves,
 * release to form a drag.
 */
#include "EditCommandTestSupport.h"

#include <AniDriver.h>
#include <Animations.h>

#include <vgx/CViewer.h>

void FakeWorkspace::togglePlay()
{
    ++playToggles;
    AniDriver &driver = AniDriver::instance();
    if (driver.isPlaying())
        driver.pause();
    else
        driver.play();
}

void EditCommandTest::SetUp()
{
    ViewTest::SetUp();
    page = std::make_unique<FakeWorkspace>(view);
    doc->addObserver(page.get());
    // The document keeps its time across a clear.
    doc->applyAt(0);
}

void EditCommandTest::TearDown()
{
    // The command stops while its page still exists, and the page is destroyed only after the
    // document has dropped it as observer. The driver is a shared instance, so playback left
    // running would reach the next test.
    view->stopCurrentCommand(2);
    AniDriver::instance().stop();
    doc->removeObserver(page.get());
    ViewTest::TearDown();
    page.reset();
}

// The ray must not run parallel to the plane, as the divisor would be zero. With a = (0,0,10), b =
// (0,0,0), q = (0,0,4) and n = (0,0,1), t is -6 / -10 = 0.6 and the result is (0,0,4).
vgx::CVec3f EditCommandTest::onPlane(QPoint pos, const vgx::CVec3f &q, const vgx::CVec3f &n)
{
    const qreal r = view->devicePixelRatioF();
    vgx::CVec3f a, b;
    view->sceneViewer()->ScreenToRay(float(pos.x() * r), float(pos.y() * r), a, b);
    const vgx::CVec3f d = b - a;
    const float t = (q - a).Dot(n) / d.Dot(n);
    return a + d * t;
}

vgx::CVisualNode *EditCommandTest::addAnimatedElement(uint32_t objectId, vgx::CVec3f lo, vgx::CVec3f hi)
{
    vgx::CVisualNode *node = addElement(objectId, lo, hi);
    AniNodeList nodes;
    for (const auto &e : elements)
        nodes.emplace_back(e.get());
    Animations::instance()->registerNodes(nodes);
    return node;
}

void EditCommandTest::press(QPoint pos, Qt::KeyboardModifiers mods)
{
    mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, mods);
}

// Qt reports no causing button for a move; the held left button appears only in the button state.
void EditCommandTest::dragMove(QPoint pos, Qt::KeyboardModifiers mods)
{
    mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton, mods);
}

void EditCommandTest::release(QPoint pos, Qt::KeyboardModifiers mods)
{
    mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, mods);
}
