/*
 * Drives a shown ModelViewerWidget with synthetic input, so that command tests can act on it the
 * way a user would. SetUp() resets the document and animation singletons before the view exists,
 * and addElement() then feeds the same nodes to the scene and to the node map. at() turns world
 * points into widget positions, which click(), drag() and moveTo() send through mouse() straight
 * to the view.
 */
#include "ViewTestSupport.h"

#include "BoxNodes.h"

#include <Animations.h>
#include <VisualNodeAni.h>

#include <vgx/CCommand.h>
#include <vgx/CCommandManager.h>

vgx::CRefPtr<vgx::CVisualNode> elementBox(uint32_t objectId, vgx::CVec3f lo, vgx::CVec3f hi)
{
    const vgx::CRefPtr<vgx::CVisualNode> box(testscene::boxNode(lo, hi, vgx::CColor(200, 200, 200, 255)));
    vgx::CRefPtr<vgx::CVisualNode> node(new VisualNodeAni);
    node->Tag().SetObjID(objectId);
    // The box node is just a source of geometry: its first renderable goes to the new node, and
    // box itself is released on return.
    node->AddRenderable(box->GetRenderable(0));
    return node;
}

void ViewTest::SetUp()
{
    AniActionManager::selectInstance(false);
    doc = AniActionManager::instance();
    doc->clearObservers();
    doc->clear();
    doc->setUndoMerging(false);
    Animations::instance()->reset();
    view = new ModelViewerWidget;
    view->resize(200, 200);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    camera()->LookAt({0, -15, 0}, {0, 0, 0}, {0, 0, 1});
    QTest::qWait(20);
}

void ViewTest::TearDown()
{
    delete view;
    view = nullptr;
    doc->clearObservers();
    doc->clear();
    // The node map is emptied before elements drops its references, so that it names no node that
    // is already gone.
    doc->rebuildNodeMap({});
    elements.clear();
    AniActionManager::destroyInstance();
}

vgx::CVisualNode *ViewTest::addElement(uint32_t objectId, vgx::CVec3f lo, vgx::CVec3f hi)
{
    elements.push_back(elementBox(objectId, lo, hi));
    view->addSceneChild(elements.back().get());
    AniNodeList nodes;
    // The map is rebuilt from the whole list, not extended by the new element.
    for (const auto &e : elements)
        nodes.emplace_back(e.get());
    doc->rebuildNodeMap(nodes);
    return elements.back().get();
}

QPoint ViewTest::at(vgx::CVec3f p)
{
    const vgx::CVec3f s = view->sceneViewer()->WorldToScreen(p);
    // WorldToScreen() gives device pixels, events take logical ones: at ratio 2, (101, 80) becomes
    // (50, 40).
    const qreal r = view->devicePixelRatioF();
    return QPoint(int(s.x / r), int(s.y / r));
}

void ViewTest::mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
                     Qt::KeyboardModifiers mods)
{
    QMouseEvent e(type, QPointF(pos), view->mapToGlobal(pos), button, held, mods);
    QApplication::sendEvent(view, &e);
}

void ViewTest::click(QPoint pos, Qt::KeyboardModifiers mods, Qt::MouseButton button)
{
    mouse(QEvent::MouseButtonPress, pos, button, button, mods);
    mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
}

void ViewTest::drag(QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    mouse(QEvent::MouseButtonPress, from, button, button, mods);
    // Four moves end exactly on the target: from (0, 0) to (40, 20) they are (10, 5), (20, 10),
    // (30, 15) and (40, 20).
    for (int i = 1; i <= 4; ++i)
        mouse(QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, button, mods);
    mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, mods);
}

void ViewTest::moveTo(QPoint pos, Qt::KeyboardModifiers mods)
{
    mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, mods);
}

void ViewTest::wheel(QPoint pos, int delta)
{
    QWheelEvent e(QPointF(pos), QPointF(view->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &e);
}

void ViewTest::key(int qtKey)
{
    QTest::keyClick(view, Qt::Key(qtKey));
}

std::wstring ViewTest::activeName() const
{
    vgx::CCommand *c = view->commandManager()->GetActiveCommand();
    return c ? c->Name() : std::wstring();
}
