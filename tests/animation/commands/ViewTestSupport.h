#pragma once
#include <ModelViewerWidget.h>

#include <AniActionManager.h>

#include <vgx/CCamera.h>
#include <vgx/CScene.h>
#include <vgx/CVisualNode.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

// A model element: a closed box of twelve triangles with a state set of its
// own, tagged with the object id (the element id of the document).
vgx::CRefPtr<vgx::CVisualNode> elementBox(uint32_t objectId, vgx::CVec3f lo, vgx::CVec3f hi);

// A shown animation view with elements in its scene (and in the primary
// document's node map), looked at from -Y; synthetic Qt mouse and key
// events in widget coordinates.
class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the element to the scene and the document's node map.
    vgx::CVisualNode *addElement(uint32_t objectId, vgx::CVec3f lo, vgx::CVec3f hi);
    vgx::CCamera *camera() { return view->sceneViewer()->GetCamera(); }
    QPoint at(vgx::CVec3f p);
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier);
    void click(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton);
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier);
    void moveTo(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void wheel(QPoint pos, int delta);
    void key(int qtKey);
    // Object ids of the selection, ascending.
    QVector<quint64> selected() const { return view->selectionSet().selectedIds(); }
    std::wstring activeName() const;

    AniActionManager *doc = nullptr;
    ModelViewerWidget *view = nullptr;
    std::vector<vgx::CRefPtr<vgx::CVisualNode>> elements;
};
