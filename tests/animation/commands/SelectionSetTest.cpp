/*
 * Calls the view's selection set directly, without mouse input, and checks the selected ids, the
 * number of change signals and the state sets of highlighted elements. Looks are compared by state
 * set pointer, so an equal copy would not count as restored.
 */
#include "ViewTestSupport.h"

#include <AniSelectionSet.h>

#include <QSignalSpy>

namespace {

class SelectionSetTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The ids start at 0, so 0 has to work as an ordinary element id.
        for (uint32_t id = 0; id < 4; ++id)
            addElement(id, {float(id) * 3, 0, 0}, {float(id) * 3 + 1, 1, 1});
    }
    AniSelectionSet &set() { return view->selectionSet(); }
};

} // namespace

TEST_F(SelectionSetTest, IdsGoInAndOutWithOneSignalEach)
{
    QSignalSpy changed(&set(), &AniSelectionSet::sigSelectChanged);
    set().addIds({2, 0, 2, 77}); // a repeated id is selected once; an unknown one drops out
    // The ids come back in ascending order, although 2 was given first.
    EXPECT_EQ(set().selectedIds(), (QVector<quint64>{0, 2}));
    EXPECT_EQ(changed.count(), 1);
    set().addIds({0});
    EXPECT_EQ(set().count(), 2);
    set().removeIds({2, 3});
    EXPECT_EQ(set().selectedIds(), (QVector<quint64>{0}));
    // Two more signals for two calls: adding 0 again signals although it was already selected.
    EXPECT_EQ(changed.count(), 3);
    set().removeIds({3}); // nothing of it selected
    EXPECT_EQ(changed.count(), 3);
    set().clear();
    set().clear(); // empty: no signal
    EXPECT_EQ(changed.count(), 4);
    set().addNodes({});
    set().removeNodes({CSceneNodePtr(elements[1].get())});
    // An empty list and a node that is not selected change nothing, so the count stays at 4.
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(SelectionSetTest, LooksComeBackInEveryOrder)
{
    vgx::CStateSet *own = elements[1]->GetRenderable(0)->GetStateSet();
    set().setHoverNode(CSceneNodePtr(elements[1].get()));
    EXPECT_NE(elements[1]->GetRenderable(0)->GetStateSet(), own);
    set().addNode(CSceneNodePtr(elements[1].get())); // hover first, then selected
    set().setHoverNode(CSceneNodePtr(elements[1].get()));
    set().setHoverNode(nullptr);
    // The hover is over but the selection still holds, so the original state set must not return
    // before removeNode.
    EXPECT_NE(elements[1]->GetRenderable(0)->GetStateSet(), own);
    set().removeNode(CSceneNodePtr(elements[1].get()));
    EXPECT_EQ(elements[1]->GetRenderable(0)->GetStateSet(), own);
    // Hovering one element after another restores the first.
    set().setHoverNode(CSceneNodePtr(elements[1].get()));
    set().setHoverNode(CSceneNodePtr(elements[2].get()));
    EXPECT_EQ(elements[1]->GetRenderable(0)->GetStateSet(), own);
    set().clear();
    set().setHoverNode(nullptr);
}
