/*
 * Runs the document's edits on its action tree: moving actions between parents, sorting their
 * times, renaming in bulk, copying one node's actions to others, and the duration and logo
 * queries. The fixture's helpers add named actions and groups to doc, and children() reads the
 * order back by name. Several tests also compare the undo step count before and after, since an
 * edit touching many actions may have to be one step, while a refused edit must leave none.
 */
#include "OverlayTestSupport.h"

#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionLogo.h>
#include <PictureEntity.h>

#include <map>

namespace {

class TreeOperationsTest : public OverlayTest
{
protected:
    // A registered colour action over [start, end].
    AniAction *action(const char *name, uint32_t start = 0, uint32_t end = 2000, uint32_t parent = 0)
    {
        AniAction *a = createAniAction(AniKindColor, start, int(parent), {});
        a->setName(QString::fromUtf8(name));
        // A new colour action has its second key 2000 after its start, so another end means moving
        // that key: for (500, 1500) the key at 2500 goes to 1500. A different default length would
        // break this helper.
        if (end != start + 2000)
            a->moveKeyFrame(start + 2000, end, false);
        doc->addAction(a);
        return a;
    }
    // The group gets no keys here, so it has no times that could count in a sort or a total
    // duration.
    AniAction *group(const char *name, uint32_t parent = 0)
    {
        auto *g = new AniAction(AniKindPlain);
        g->setGroup(true);
        g->setName(QString::fromUtf8(name));
        g->setParentId(parent);
        doc->addAction(g);
        return g;
    }
    // Names come in childActions order, so one comparison checks both membership and sibling
    // order. Names within a test should differ for that to mean anything.
    std::vector<std::string> children(uint32_t parent) const
    {
        std::vector<std::string> names;
        for (AniAction *a : doc->childActions(parent))
            names.push_back(a->name().toStdString());
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(TreeOperationsTest, MoveToTheFrontReusesTheListIndices)
{
    AniAction *a1 = action("1"), *a2 = action("2"), *a3 = action("3");
    const int steps = doc->undoStepCount();
    EXPECT_TRUE(doc->moveActions({a3->id()}, 0, 0));
    // The three indices 1, 2 and 3 are dealt out again in the new order, so the siblings that were
    // passed over change too.
    EXPECT_EQ(a3->listIndex(), 1);
    EXPECT_EQ(a1->listIndex(), 2);
    EXPECT_EQ(a2->listIndex(), 3);
    EXPECT_EQ(doc->undoStepCount(), steps + 1) << "one undo step";
    // The move writes several actions under one step and must put the merging flag back, or later
    // edits would join that step.
    EXPECT_FALSE(doc->isUndoMerging());
    doc->undo();
    EXPECT_EQ(children(0), (Names{"1", "2", "3"}));
}

TEST_F(TreeOperationsTest, MovesFollowTheRowAmongTheStayingSiblings)
{
    AniAction *g = group("g");
    AniAction *a = action("a");
    AniAction *b = action("b", 0, 2000, g->id());
    AniAction *c = action("c", 0, 2000, g->id());
    EXPECT_TRUE(doc->moveActions({a->id()}, 0, g->id()));
    EXPECT_EQ(a->parentId(), g->id());
    EXPECT_EQ(children(g->id()), (Names{"a", "b", "c"}));
    EXPECT_EQ(children(0), (Names{"g"}));

    // The row is counted without the moved action: among b and c, a goes to row 1, giving b, a, c.
    EXPECT_TRUE(doc->moveActionsDown({a->id()}));
    EXPECT_EQ(children(g->id()), (Names{"b", "a", "c"}));
    EXPECT_TRUE(doc->moveActionsUp({c->id()}));
    EXPECT_EQ(children(g->id()), (Names{"b", "c", "a"}));
    EXPECT_FALSE(doc->moveActionsUp({b->id()})) << "first child";
    EXPECT_FALSE(doc->moveActionsDown({a->id()})) << "last child";
    // A row past the end appends; below 0 is the front.
    EXPECT_TRUE(doc->moveActions({b->id()}, 99, g->id()));
    EXPECT_EQ(children(g->id()), (Names{"c", "a", "b"}));
    // Moved actions land in the order of the id list, not in their old tree order: a stood before
    // b, yet b comes first now.
    EXPECT_TRUE(doc->moveActions({b->id(), a->id()}, -5, g->id()));
    EXPECT_EQ(children(g->id()), (Names{"b", "a", "c"}));
}

TEST_F(TreeOperationsTest, MovesThatNameNothingAreRefused)
{
    AniAction *a = action("a");
    EXPECT_FALSE(doc->moveActions({}, 0, 0));
    EXPECT_FALSE(doc->moveActions({a->id()}, 0, 77)) << "no such parent";
    EXPECT_FALSE(doc->moveActions({55, 56}, 0, 0));
    EXPECT_FALSE(doc->moveActionsUp({}));
    EXPECT_FALSE(doc->moveActionsDown({99}));
    // True means that the ids and the parent were valid, not that anything changed place.
    EXPECT_TRUE(doc->moveActions({a->id()}, 0, 0)) << "nothing to change is still a move";
}

TEST_F(TreeOperationsTest, GroupCannotMoveIntoItselfOrBelowItself)
{
    AniAction *outer = group("outer");
    AniAction *inner = group("inner", outer->id());
    AniAction *leaf = action("leaf", 0, 2000, inner->id());
    const int steps = doc->undoStepCount();
    EXPECT_FALSE(doc->moveActions({outer->id()}, 0, outer->id()));
    EXPECT_FALSE(doc->moveActions({outer->id()}, 0, inner->id()));
    // One bad id refuses the whole list, even though leaf alone could go there. Putting outer
    // below inner would make each the other's ancestor and cut both off from the top level.
    EXPECT_FALSE(doc->moveActions({leaf->id(), outer->id()}, 0, inner->id()));
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(outer->parentId(), 0u);
    EXPECT_EQ(children(0), (Names{"outer"}));
    // Moving the inner group out to the top is fine.
    EXPECT_TRUE(doc->moveActions({inner->id()}, 1, 0));
    EXPECT_EQ(children(0), (Names{"outer", "inner"}));
}

TEST_F(TreeOperationsTest, AutoSortLaysActionsEndToEnd)
{
    struct Expect
    {
        uint32_t start, end;
    };
    // Mode 0 chains forward in list order, each action starting where the one before it ends. Mode
    // 1 chains from the list's last entry back: C keeps 3000 to 4000, B follows until 5000 and A
    // until 7000. Mode 2 leaves the times alone. Lengths never change in these rows.
    const struct
    {
        unsigned mode;
        Expect a, b, c;
    } cases[] = {
        {0, {0, 2000}, {2000, 3000}, {3000, 4000}},
        {1, {5000, 7000}, {4000, 5000}, {3000, 4000}},
        {2, {0, 2000}, {500, 1500}, {3000, 4000}},
    };
    for (const auto &c : cases) {
        // Every mode has to start from the same layout, as the sort changes the times in place.
        doc->clear();
        AniAction *a = action("A", 0, 2000);
        AniAction *b = action("B", 500, 1500);
        AniAction *g = group("G");
        AniAction *cc = action("C", 3000, 4000);
        // An action without keys has no start or end. Like the group, it is passed over and must
        // not break the chain between its neighbours.
        auto *empty = new AniAction(AniKindColor);
        doc->addAction(empty);
        const int steps = doc->undoStepCount();
        doc->autoSortTime({a->id(), g->id(), b->id(), empty->id(), cc->id()}, c.mode);
        EXPECT_EQ(a->startTime(), c.a.start) << c.mode;
        EXPECT_EQ(a->endTime(), c.a.end) << c.mode;
        EXPECT_EQ(b->startTime(), c.b.start) << c.mode;
        EXPECT_EQ(b->endTime(), c.b.end) << c.mode;
        EXPECT_EQ(cc->startTime(), c.c.start) << c.mode;
        EXPECT_EQ(cc->endTime(), c.c.end) << c.mode;
        // C already starts where B ends forward: it does not move.
        const int moves = c.mode == 0 ? 1 : (c.mode == 1 ? 2 : 0);
        // Unlike moveActions, the sort records a step for each action it shifts, and none for one
        // already in place. In mode 1 both B and A move.
        EXPECT_EQ(doc->undoStepCount(), steps + moves) << "one step per move, mode " << c.mode;
    }
    AniAction *only = action("only", 100, 200);
    // The unknown id is dropped, which leaves one action with nothing to follow, so it keeps its
    // start.
    doc->autoSortTime({only->id(), 999}, 0);
    EXPECT_EQ(only->startTime(), 100u);
}

TEST_F(TreeOperationsTest, BatchRenameSkipsMissingIdsAsOneStep)
{
    AniAction *a = action("old");
    AniAction *b = action("other");
    const int steps = doc->undoStepCount();
    doc->batchRename({{a->id(), QStringLiteral("a")}, {9, QStringLiteral("b")}, {b->id(), QStringLiteral("c")}});
    EXPECT_EQ(a->name(), QStringLiteral("a"));
    EXPECT_EQ(b->name(), QStringLiteral("c"));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    doc->undo();
    // Looked up again by id, because undo can put another object in the action's place.
    EXPECT_EQ(doc->action(a->id())->name(), QStringLiteral("old"));
    EXPECT_EQ(doc->action(b->id())->name(), QStringLiteral("other"));
}

TEST_F(TreeOperationsTest, BrushCopiesElementActionsOntoTargets)
{
    AniNodeList nodes;
    for (uint32_t id = 0; id < 3; ++id)
        nodes.emplace_back(makeMeshNode(id, boxPoints({float(id), 0, 0}, {float(id) + 1, 1, 1})).get());
    doc->rebuildNodeMap(nodes);
    const AniNodeList source{nodes[0]};
    AniAction *move = createAniAction(AniKindMove, 0, 0, source);
    move->setName("move");
    doc->addAction(move);
    AniAction *fade = createAniAction(AniKindFadeIn, 0, 0, source);
    doc->addAction(fade);
    AniAction *subtitle = createAniAction(AniKindSubtitle, 0, 0, source);
    doc->addAction(subtitle);
    AniAction *elsewhere = createAniAction(AniKindColor, 0, 0, {nodes[1]});
    doc->addAction(elsewhere);
    const size_t before = doc->allActions().size();
    const int steps = doc->undoStepCount();

    const AniNodeList targets{nodes[1], nodes[2]};
    doc->copyActionsToNodes(nodes[0].get(), targets);
    const std::vector<AniAction *> all = doc->allActions();
    // Of the four actions, the subtitle is not copied although it is on the source node, and the
    // last one belongs to another node. Each copy takes both targets at once, so there are two new
    // actions and not four.
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // The copies come after everything already in the list, so the old size is the index of the
    // first.
    AniAction *copyOfMove = all[before];
    AniAction *copyOfFade = all[before + 1];
    EXPECT_EQ(copyOfMove->aniType(), AniKindMove);
    EXPECT_EQ(copyOfMove->name(), QStringLiteral("move"));
    EXPECT_EQ(copyOfFade->aniType(), AniKindFadeIn);
    for (AniAction *copy : {copyOfMove, copyOfFade}) {
        EXPECT_EQ(copy->relatedNodes(), targets);
        EXPECT_GT(copy->id(), elsewhere->id());
    }
    EXPECT_EQ(copyOfMove->keyFrames().size(), move->keyFrames().size());
    doc->undo();
    const std::vector<AniAction *> left = doc->allActions();
    // Undoing an add keeps the id in the list with a null action, so nulls are subtracted: six
    // entries with two nulls leave four.
    EXPECT_EQ(left.size() - size_t(std::count(left.begin(), left.end(), nullptr)), before);

    // No source or no targets: nothing is compared afterwards, the calls only have to return.
    doc->copyActionsToNodes(nullptr, targets);
    doc->copyActionsToNodes(nodes[0].get(), {});
}

TEST_F(TreeOperationsTest, TotalDurationIsTheLastKeyOverAll)
{
    EXPECT_EQ(doc->totalDuration(), 0u);
    action("a", 0, 2000);
    action("b", 500, 7500);
    group("g");
    // The latest end counts, not the sum of the lengths, which would be 2000 + 7000 = 9000.
    EXPECT_EQ(doc->totalDuration(), 7500u);
}

TEST_F(TreeOperationsTest, LogoIsHitWithinItsPixelBounds)
{
    // static_cast checks nothing, so the factory has to build an AniActionLogo for both the logo
    // and the picture kind.
    auto *logo = static_cast<AniActionLogo *>(createAniAction(AniKindLogo, 0, 0, {}));
    doc->addAction(logo);
    logo->setContent(base64Image(false));
    logo->setPosition(vgx::CVec2f(0.1f, 0.9f));
    logo->setSize(QSize(100, 50));
    auto *picture = static_cast<AniActionLogo *>(createAniAction(AniKindPicture, 0, 0, {}));
    doc->addAction(picture);
    picture->setContent(base64Image(false));
    picture->setPosition(vgx::CVec2f(0.5f, 0.5f));

    // In a view of 1000 x 500 the position (0.1, 0.9) is x 100 and, measured from the bottom, y
    // 450. The logo extends right and up from there, so it covers x 100 to 200 and y 0 to 50
    // counted from the top. The edges themselves are hits, one pixel beyond is not.
    const struct
    {
        QPoint at;
        bool hit;
    } cases[] = {{{100, 0}, true},  {{200, 50}, true},  {{150, 25}, true}, {{99, 25}, false},
                 {{201, 25}, false}, {{150, 51}, false}, {{500, 250}, false}};
    for (const auto &c : cases)
        EXPECT_EQ(doc->logoAt(c.at, 1000, 500) == logo, c.hit) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(doc->logoAt({500, 250}, 1000, 500), nullptr) << "pictures are not logos";

    logo->pictureEntity()->SetVisible(4, false);
    EXPECT_EQ(doc->logoAt({150, 25}, 1000, 500), nullptr) << "hidden";
}

TEST_F(TreeOperationsTest, ChildrenLeaveLogosOut)
{
    action("a");
    doc->addAction(createAniAction(AniKindLogo, 0, 0, {}));
    doc->addAction(createAniAction(AniKindPicture, 0, 0, {}));
    // Three actions are at the top level, but only the logo is left out; the picture counts as a
    // child.
    EXPECT_EQ(doc->childActions(0).size(), 2u);
}

} // namespace
