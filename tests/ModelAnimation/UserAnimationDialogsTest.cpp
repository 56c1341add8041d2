// The user-animation library and the one-click dialog over a real project:
// listing, saving and protecting their records, the private document of the
// library with its preview, and the one-click steps.
#include "UserAnimationTestSupport.h"
#include <CancelOnShow.h>

#include <ProjectFixture.h>

#include <AnimationNameLineEdit.h>
#include <ClipActionEdit.h>
#include <FadeInFadeOutEdit.h>
#include <JitterEdit.h>
#include <PositionEdit.h>
#include <TextureAni.h>
#include <TwinkleEdit.h>
#include <KeyFrameEdit.h>
#include <OneClickAnimation.h>
#include <UserAnimationMain.h>
#include <UserAnimationRecords.h>
#include <UserQuillonMain.h>
#include <NodeElementModel.h>
#include <NodeElementStandardItem.h>

#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionTransfrom.h>
#include <AnimationDocument.h>
#include <MirelProject.h>
#include <NumericLineEdits.h>

#include <json/json.h>

#include <vgx/CVisualNode.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QStackedWidget>
#include <QTableWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <map>
#include <memory>

namespace {

// Adds a set as the workspace does: the top action first, then the others
// under the new ids, on the nodes and moved to the time, as one undo step.
class FakeHost : public UserAnimationHost
{
public:
    // The list must hold a parent before its children: a child looks up its parent's new id in the
    // map, and one not found there goes to the top level. A loaded group still has id 0, so ids[0]
    // becomes its new id and a child with parent 0 lands inside the group.
    void addAnimationActions(QList<AniAction *> &actions, const AniNodeList &nodes, uint32_t time) override
    {
        AniActionManager *doc = AniActionManager::instance();
        std::map<uint32_t, uint32_t> ids;
        // Read before the add, since adding gives the action a new id and the children still refer
        // to the old one.
        const uint32_t oldTop = actions.first()->id();
        ids[oldTop] = doc->addAction(actions.first(), true);
        const bool merging = doc->isUndoMerging();
        // Switched on after the top action is in, so that action opens the undo step and the rest
        // join it. Switching it on earlier could join the whole set to the user's previous step.
        doc->setUndoMerging(true);
        for (int i = 1; i < actions.size(); ++i) {
            AniAction *a = actions[i];
            const uint32_t old = a->id(), parent = a->parentId();
            a->setId(0);
            a->relinkRelatedNodes(nodes);
            a->offsetKeyFrames(time);
            a->setParentId(ids.count(parent) ? ids[parent] : 0);
            ids[old] = doc->addAction(a, true);
        }
        // Puts back the caller's setting rather than false, in case the set is added inside a
        // larger merged step.
        doc->setUndoMerging(merging);
    }
    // Plays nothing; the preview tests compare the count with the starts and stops they expect.
    void togglePlayback() override { ++toggles; }
    int toggles = 0;
};

// Answers the save question from a field and collects warnings as text, so a test runs with no one
// at the screen and can check how often it was asked and what it was told.
class TestLibrary : public UserAnimationMain
{
public:
    using UserAnimationMain::UserAnimationMain;
    using UserAnimationMain::closeEvent;
    int askSaveChanges() override
    {
        ++asked;
        return answer;
    }
    void showWarning(const QString &text) override { warnings.append(text); }
    int answer = QMessageBox::Yes;
    int asked = 0;
    QStringList warnings;

    // Adds a sub-action of the kind from the button's menu.
    AniAction *addSubAction(int aniType)
    {
        // Matches on the kind in the action's data, so the order of the menu does not matter. The
        // slot leaves the new sub-action current, which is how it is found afterwards; a kind the
        // menu lacks gives null.
        for (QAction *a : addActionButton()->menu()->actions())
            if (a->data().toInt() == aniType) {
                SlotAddAniAction(a);
                return privateDocument()->currentAction();
            }
        return nullptr;
    }
};

class TestOneClick : public UserQuillonMain
{
public:
    using UserQuillonMain::UserQuillonMain;
    using UserQuillonMain::closeEvent;
    int askSaveChanges(bool) override
    {
        ++asked;
        return answer;
    }
    void showWarning(const QString &text) override { warnings.append(text); }
    int answer = QMessageBox::Yes;
    int asked = 0;
    QStringList warnings;
};

// The encoded document of one colour action over [start, start + 2000]
// (made in the private document: never while a library dialog is open).
QString combinedText(uint32_t start)
{
    // From here to destroyInstance(), instance() returns the private document, so the clear()
    // below empties that one and not the document the fixture watches. The JSON value is filled
    // before the document goes and is encoded on its own.
    AniActionManager::selectInstance(true);
    AniActionManager *doc = AniActionManager::instance();
    doc->clear();
    doc->addAction(createAniAction(AniKindColor, start, 0, {}), false);
    Json::Value value;
    doc->saveDocument(value);
    AniActionManager::destroyInstance();
    return encodeAnimationDocument(value);
}

class UserAnimationDialogsTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        table = userAnimationTable();
        ASSERT_FALSE(table.isNull());
        // Drops a private document that may still be selected, so that instance() on the next line
        // returns the main one. Observers go before the contents, so none left registered is
        // called while the document empties.
        AniActionManager::destroyInstance();
        doc = AniActionManager::instance();
        doc->clearObservers();
        doc->clear();
        // nodes[i] carries the id i + 1. The one-click tests name elements by these ids in
        // SetRelationNode, so the map is rebuilt once all the ids are set.
        for (uint32_t id = 1; id <= 3; ++id) {
            vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
            node->Tag().SetObjID(id);
            nodes.emplace_back(node.get());
        }
        doc->rebuildNodeMap(nodes);
    }
    void TearDown() override
    {
        // The private document goes first, and the main one is emptied through the kept pointer,
        // whichever of them a failed test left selected.
        AniActionManager::destroyInstance();
        doc->clearObservers();
        doc->clear();
        ProjectFixture::TearDown();
    }
    // Type 0 is a combined action, type 1 a one-click sequence. With an empty text the animation
    // column is not set at all, and it is the presence of a user_animation_id that makes a record
    // protected.
    QVTRecord addRecord(int type, const QString &name, int orderNo, const QString &text = QString(),
                        bool protectedRecord = false)
    {
        QVariantMap values{{"user_animation_type", type}, {"name", name}, {"order_no", orderNo}};
        if (!text.isEmpty())
            values.insert("animation", text);
        if (protectedRecord)
            values.insert("user_animation_id", 77);
        return appendRow(table, values);
    }
    QStringList names(const QList<QVTRecord> &records)
    {
        QStringList out;
        for (const QVTRecord &r : records)
            out.append(r.asString("name"));
        return out;
    }
    // Reads the names as the list shows them, unsaved edits included, while names() reads stored
    // records.
    QStringList listNames(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }
    // The caller owns the dialog and ends it by leaving the scope, after which the tests expect
    // the main document to be selected again. SlotUpdateUI runs first so that the list is filled
    // from the table.
    std::unique_ptr<TestLibrary> openLibrary(UserAnimationHost *host = nullptr)
    {
        auto dialog = std::make_unique<TestLibrary>(host);
        dialog->SlotUpdateUI();
        return dialog;
    }

    QVTTable table;
    // The main document, kept as a pointer because instance() returns the private one while a
    // library dialog is open.
    AniActionManager *doc = nullptr;
    AniNodeList nodes;
};

} // namespace

TEST_F(UserAnimationDialogsTest, RecordsSharingAnOrderNumberAllStay)
{
    addRecord(0, "b1", 1);
    addRecord(0, "a", 0);
    addRecord(0, "b2", 1);
    addRecord(1, "one-click", 0);
    // Sorted by order number, and among equals the later record comes first, so b2 precedes b1.
    // The one-click record shares number 0 with "a" but must not appear here.
    EXPECT_EQ(names(UserAnimationMain::combinedActionRecords()), (QStringList{"a", "b2", "b1"}));
    EXPECT_EQ(names(userAnimationRecords(table, UserAnimationOneClick)), (QStringList{"one-click"}));
}

TEST_F(UserAnimationDialogsTest, LibrarySaveRenumbersRenamesAndRemoves)
{
    // Kept so that the stored text can be compared character for character: a record that was not
    // edited must come through the save unchanged.
    const QString secondText = combinedText(100);
    addRecord(0, "first", 4, combinedText(0));
    const QVTRecord second = addRecord(0, "second", 9, secondText);
    addRecord(0, "third", 12, combinedText(200));
    const QVTRecord other = addRecord(1, "one-click", 3, QStringLiteral("kept"));
    auto dialog = openLibrary();
    QListWidget *list = dialog->animationList();
    ASSERT_EQ(listNames(list), (QStringList{"first", "second", "third"}));
    list->setCurrentRow(0);
    list->item(0)->setText("renamed");
    list->setCurrentRow(2);
    dialog->SlotDelAnimation();
    dialog->SlotAddAnimation();
    // The id the item gets on being added must still be the record's id after accept(), so it is
    // noted here and compared below.
    const quint64 newId = list->currentItem()->data(UserAnimationMain::IdRole).toULongLong();
    EXPECT_EQ(list->currentItem()->text(), QString::fromUtf8("新组合动作"));
    dialog->accept();
    EXPECT_EQ(dialog->asked, 0);

    const QList<QVTRecord> stored = UserAnimationMain::combinedActionRecords();
    ASSERT_EQ(names(stored), (QStringList{"renamed", "second", QString::fromUtf8("新组合动作")}));
    // The numbers 4, 9 and 12 had gaps, one record went and one came; after the save they run 0,
    // 1, 2 in list order.
    for (int i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i].asInteger("order_no"), i);
    EXPECT_EQ(stored[1].id64(), second.id64());
    EXPECT_EQ(stored[1].asString("animation"), secondText);
    EXPECT_EQ(stored[2].id64(), newId);
    // A new combined action stores its (empty) document.
    Json::Value empty;
    ASSERT_TRUE(decodeAnimationDocument(stored[2].asString("animation"), empty));
    EXPECT_EQ(empty["Data"].size(), 0u);
    // The library saves combined actions only: the one-click record keeps its text and its number
    // 3 and takes no part in the renumbering.
    EXPECT_EQ(other.asString("animation"), QStringLiteral("kept"));
    EXPECT_EQ(table.findByID64(other.id64()).asInteger("order_no"), 3);
}

TEST_F(UserAnimationDialogsTest, ProtectedRecordsSurviveEnterpriseSaves)
{
    addRecord(0, "guarded", 0, combinedText(0), true);
    addRecord(0, "free", 1, combinedText(0));
    addRecord(1, "guarded steps", 0, QString(), true);
    // Enterprise mode has to come first. That pass must leave the guarded records in the table,
    // and the second pass then needs them there to show that the same removal does delete them
    // outside the mode.
    for (bool enterprise : {true, false}) {
        SCOPED_TRACE(enterprise);
        MirelProject::instance()->setEnterpriseMode(enterprise);
        {
            auto dialog = openLibrary();
            QListWidget *list = dialog->animationList();
            // Looked up by name, because the save of the first pass may have changed the order.
            // With two records in the list, 1 - guarded is the row of the other one.
            const int guarded = list->row(list->findItems("guarded", Qt::MatchExactly).value(0));
            list->setCurrentRow(guarded);
            EXPECT_EQ(dialog->deleteButton()->isEnabled(), !enterprise);
            list->setCurrentRow(1 - guarded);
            EXPECT_TRUE(dialog->deleteButton()->isEnabled());
            // Past the button: the item goes from the list all the same.
            list->setCurrentItem(nullptr);
            // takeItem() hands the item over to the caller, hence the delete. With no current
            // item, taking it out does not move the selection to a neighbour.
            delete list->takeItem(guarded);
            dialog->accept();
        }
        {
            TestOneClick oneClick(true);
            delete oneClick.animationList()->takeItem(0);
            oneClick.accept();
        }
        EXPECT_EQ(names(UserAnimationMain::combinedActionRecords()).contains("guarded"), enterprise);
        EXPECT_EQ(names(userAnimationRecords(table, UserAnimationOneClick)).contains("guarded steps"), enterprise);
    }
}

TEST_F(UserAnimationDialogsTest, SelectingAnUnreadableRecordKeepsItsText)
{
    const QString damaged = QStringLiteral("H4sIAAAAAAAA/damaged");
    addRecord(0, "damaged", 0, damaged);
    addRecord(0, "good", 1, combinedText(0));
    addRecord(1, "damaged steps", 0, damaged);
    {
        auto dialog = openLibrary();
        dialog->animationList()->setCurrentRow(0);
        EXPECT_TRUE(dialog->privateDocument()->childActions(0).empty());
        // Leaving the damaged record is the critical moment: its document is empty because it
        // could not be read, and writing that back would destroy the stored text. The one-click
        // part below leaves its record by clearing the current item.
        dialog->animationList()->setCurrentRow(1);
        dialog->accept();
    }
    {
        TestOneClick oneClick(true);
        oneClick.animationList()->setCurrentRow(0);
        EXPECT_EQ(oneClick.stepTable()->rowCount(), 0);
        oneClick.animationList()->setCurrentItem(nullptr);
        oneClick.accept();
    }
    EXPECT_EQ(UserAnimationMain::combinedActionRecords()[0].asString("animation"), damaged);
    EXPECT_EQ(userAnimationRecords(table, UserAnimationOneClick)[0].asString("animation"), damaged);

    // An edit replaces it.
    auto dialog = openLibrary();
    dialog->animationList()->setCurrentRow(0);
    // Taken by position; the assert below makes sure that it is still the fade-in, should the menu
    // change.
    QAction *fade = dialog->addActionButton()->menu()->actions().at(8);
    ASSERT_EQ(fade->data().toInt(), int(AniKindFadeIn));
    dialog->SlotAddAniAction(fade);
    dialog->accept();
    Json::Value read;
    ASSERT_TRUE(decodeAnimationDocument(UserAnimationMain::combinedActionRecords()[0].asString("animation"), read));
    // One entry: the damaged text gave nothing to keep, so the new document holds just the added
    // fade-in.
    EXPECT_EQ(read["Data"].size(), 1u);
}

TEST_F(UserAnimationDialogsTest, ClosingAsksOnlyAboutChanges)
{
    addRecord(0, "a", 0, combinedText(0));
    struct Case
    {
        bool rename;
        int answer;
        bool closes;
        int asked;
        QString stored;
    };
    // The first case presets Cancel and still closes, which shows that the question is not put
    // when nothing changed. The other three rename the record and go through the three answers;
    // Yes alone stores "b".
    const Case cases[] = {
        {false, QMessageBox::Cancel, true, 0, "a"},
        {true, QMessageBox::Cancel, false, 1, "a"},
        {true, QMessageBox::No, true, 1, "a"},
        {true, QMessageBox::Yes, true, 1, "b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        auto dialog = openLibrary();
        dialog->answer = c.answer;
        if (c.rename)
            dialog->animationList()->item(0)->setText("b");
        QCloseEvent event;
        dialog->closeEvent(&event);
        // A QCloseEvent starts out accepted, so for Cancel the dialog has to ignore it explicitly
        // to stay open.
        EXPECT_EQ(event.isAccepted(), c.closes);
        EXPECT_EQ(dialog->asked, c.asked);
        EXPECT_EQ(UserAnimationMain::combinedActionRecords()[0].asString("name"), c.stored);
        // Puts the name back, so that a case starts from "a" whatever the one before it stored.
        table.findByID64(UserAnimationMain::combinedActionRecords()[0].id64()).setAsString("name", "a");
    }
}

TEST_F(UserAnimationDialogsTest, SubActionsStartAtTheEditorsTime)
{
    addRecord(0, "combo", 0);
    auto dialog = openLibrary();
    QAction *move = dialog->addActionButton()->menu()->actions().at(1);
    // No record is selected yet, so there is nothing to add to: the slot must warn and leave the
    // document as it is. The size of 1 checked further down would also reveal an action added
    // here.
    dialog->SlotAddAniAction(move);
    EXPECT_EQ(dialog->warnings, QStringList{QString::fromUtf8("请选择一个组合动作！")});
    dialog->animationList()->setCurrentRow(0);
    dialog->keyFrameEdit()->onTimeFrameChangedByUser(1500);
    dialog->SlotAddAniAction(move);
    ASSERT_EQ(dialog->privateDocument()->childActions(0).size(), 1u);
    AniAction *added = dialog->privateDocument()->childActions(0)[0];
    EXPECT_EQ(added->aniType(), int(AniKindMove));
    // The editor stands at 1500 ms and the new action lasts 2000 ms, hence 1500-3500.
    EXPECT_EQ(span(added), "1500-3500");
    EXPECT_EQ(dialog->keyFrameEdit()->currentAniAction(), added);
    // The editor works on the private document only.
    EXPECT_TRUE(doc->childActions(0).empty());
}

TEST_F(UserAnimationDialogsTest, PanelEditsLandOnThePrivateDocument)
{
    addRecord(0, "combo", 0);
    auto dialog = openLibrary();
    dialog->animationList()->setCurrentRow(0);
    AniActionManager *mine = dialog->privateDocument();
    const int openSteps = doc->undoStepCount();
    Json::Value openBefore;
    doc->saveDocument(openBefore);
    // The whole main document as text, compared again at the end. Together with the undo count it
    // also catches a change that was made without an undo step.
    const QString openText = encodeAnimationDocument(openBefore);
    using Dialog = UserAnimationMain;
    // Each case names the page that must come up for the kind and makes one edit through that
    // page's panel. Move and rotate share the position page, so they differ in the edit alone.
    const struct Case {
        int aniType;
        const char *page;
        std::function<void(Dialog &)> edit;
    } cases[] = {
        {AniKindFadeIn, "m_fadeInEdit",
         [](Dialog &d) {
             auto *panel = dynamic_cast<FadeInFadeOutEdit *>(d.kindPanel(AniKindFadeIn));
             panel->startEdit()->setText(QStringLiteral("50"));
             // QLineEdit::setText() does not emit textEdited, which typing would, so the slot is
             // called by hand.
             panel->SlotStartTextEdited();
         }},
        {AniKindFadeOut, "m_fadeOutEdit",
         [](Dialog &d) {
             auto *panel = dynamic_cast<FadeInFadeOutEdit *>(d.kindPanel(AniKindFadeOut));
             panel->startEdit()->setText(QStringLiteral("50"));
             panel->SlotStartTextEdited();
         }},
        {AniKindTwinkle, "m_twinkleEdit",
         [](Dialog &d) { dynamic_cast<TwinkleEdit *>(d.kindPanel(AniKindTwinkle))->countEdit()->setText("5"); }},
        {AniKindJitter, "m_jitterEdit",
         [](Dialog &d) { dynamic_cast<JitterEdit *>(d.kindPanel(AniKindJitter))->amplitudeEdit()->setText("15"); }},
        {AniKindGrow, "m_clipEdit",
         [](Dialog &d) { dynamic_cast<ClipActionEdit *>(d.kindPanel(AniKindGrow))->directionBox()->setCurrentIndex(4); }},
        {AniKindTexture, "m_textureEdit", [](Dialog &d) { d.textureEdit()->speedEdit()->setText("70"); }},
        {AniKindMove, "m_positionEdit", [](Dialog &d) { d.positionEdit()->positionEdit(0)->setText("5"); }},
        {AniKindRotate, "m_positionEdit", [](Dialog &d) { d.slotPosEditCmdRotate({0, 0, 1}); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.page);
        AniAction *added = dialog->addSubAction(k.aniType);
        ASSERT_NE(added, nullptr);
        ASSERT_EQ(added->aniType(), k.aniType);
        EXPECT_EQ(dialog->propertyStack()->currentWidget()->objectName(), QLatin1String(k.page));
        Json::Value before;
        added->toJson(before);
        // Counted after the sub-action was added, since adding it takes undo steps of its own; the
        // edit must then make exactly one.
        const int steps = mine->undoStepCount();
        k.edit(*dialog);
        Json::Value after;
        // Fetched again rather than read through "added", so the check does not depend on the edit
        // keeping the same object.
        mine->currentAction()->toJson(after);
        EXPECT_NE(after, before);
        EXPECT_EQ(mine->undoStepCount(), steps + 1);
        EXPECT_EQ(doc->undoStepCount(), openSteps);
        EXPECT_TRUE(doc->childActions(0).empty());
    }
    Json::Value open;
    doc->saveDocument(open);
    EXPECT_EQ(encodeAnimationDocument(open), openText);
}

TEST_F(UserAnimationDialogsTest, PositionPanelWritesTheKeyAtTheEditorsTime)
{
    addRecord(0, "combo", 0);
    auto dialog = openLibrary();
    dialog->animationList()->setCurrentRow(0);
    AniActionManager *mine = dialog->privateDocument();
    using V = vgx::CVec3f;
    // The turn case takes the default axis x onto z. That is a rotation about y, so axis1 (0, 1,
    // 0) stays and axis2 goes from (0, 0, 1) to (-1, 0, 0). The axis itself is kept as given, with
    // its length of 5. A zero axis has no direction and must write nothing.
    const struct Case {
        const char *name;
        uint32_t time;
        // Without it a move of 1, 2, 3 goes into the pivot. With it the pivot gets -1, -2, -3 and
        // the location 1, 2, 3, which cancel each other.
        bool axisOnly;
        std::function<void(UserAnimationMain &)> edit;
        // False means no key is written and no undo step is made; the vectors are then left empty
        // and not compared. The new action takes edits at 0 and at 2000, but not at 1000, which
        // lies between its keys.
        bool written;
        V pivot, location, axis1, axis2, axis, scale;
    } cases[] = {
        {"move", 0, false, [](UserAnimationMain &d) { d.slotPosEditCmdTranslate(1, 2, 3, 2, 2, 2); }, true,
         {1, 2, 3}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {2, 2, 2}},
        {"move the axis only", 0, true, [](UserAnimationMain &d) { d.slotPosEditCmdTranslate(1, 2, 3, 1, 1, 1); },
         true, {-1, -2, -3}, {1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 1}},
        {"turn x onto z", 2000, false, [](UserAnimationMain &d) { d.slotPosEditCmdRotate({0, 0, 5}); }, true,
         {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 5}, {1, 1, 1}},
        {"zero axis", 0, false, [](UserAnimationMain &d) { d.slotPosEditCmdRotate({0, 0, 0}); }, false, {}, {}, {}, {}, {}, {}},
        {"between keys", 1000, false, [](UserAnimationMain &d) { d.slotPosEditCmdTranslate(1, 2, 3, 1, 1, 1); },
         false, {}, {}, {}, {}, {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        mine->clear();
        dialog->keyFrameEdit()->clear();
        // Back to 0 before the action is added, because it starts at the editor's time: after the
        // case at 2000 the next one would otherwise start there. The time of the edit is set
        // afterwards.
        dialog->keyFrameEdit()->onTimeFrameChangedByUser(0);
        auto *action = dynamic_cast<AniActionTransfrom *>(dialog->addSubAction(AniKindPosition));
        ASSERT_NE(action, nullptr);
        dialog->keyFrameEdit()->onTimeFrameChangedByUser(k.time);
        // Set in every case, since the dialog is shared and the box would stay checked after the
        // case that needs it.
        dialog->positionEdit()->onlyAffectAxisBox()->setChecked(k.axisOnly);
        const int steps = mine->undoStepCount();
        k.edit(*dialog);
        action = dynamic_cast<AniActionTransfrom *>(mine->currentAction());
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(mine->undoStepCount(), steps + (k.written ? 1 : 0));
        if (!k.written)
            continue;
        const TransformKey key = action->transformKeyAt(k.time);
        // The limit applies to the squared distance, so 1e-10 allows about 0.00001 between the
        // points.
        auto near = [](const V &a, const V &b) { return (a - b).SquaredLength() < 1e-10f; };
        EXPECT_TRUE(near(key.pivot.position, k.pivot));
        EXPECT_TRUE(near(key.locationTransform.position, k.location));
        EXPECT_TRUE(near(key.pivot.axis1, k.axis1));
        EXPECT_TRUE(near(key.pivot.axis2, k.axis2));
        EXPECT_TRUE(near(action->axis(), k.axis));
        EXPECT_TRUE(near(key.scale, k.scale));
        EXPECT_TRUE(doc->childActions(0).empty());
    }
}

TEST_F(UserAnimationDialogsTest, LoadedCombinedActionIsAGroupWithCopies)
{
    const QVTRecord good = addRecord(0, "combo", 0, combinedText(1500));
    const QVTRecord damaged = addRecord(0, "damaged", 1, QStringLiteral("xx"));
    const QVTRecord steps = addRecord(1, "steps", 0, combinedText(0));
    // Three ways to fail, all with an empty list as the result: a text that cannot be decoded, a
    // record of the one-click type, and an id that no record has.
    for (quint64 id : {damaged.id64(), steps.id64(), quint64(123456)})
        EXPECT_TRUE(UserAnimationMain::loadCombinedAction(id).isEmpty()) << id;
    const QList<AniAction *> set = UserAnimationMain::loadCombinedAction(good.id64());
    ASSERT_EQ(set.size(), 2);
    EXPECT_TRUE(set[0]->isGroup());
    EXPECT_EQ(set[0]->name(), QStringLiteral("combo"));
    // Id 0, because the group is built for the caller and not yet in any document. It takes its
    // name from the record.
    EXPECT_EQ(set[0]->id(), 0u);
    EXPECT_EQ(set[1]->aniType(), int(AniKindColor));
    EXPECT_EQ(span(set[1]), "1500-3500");
    // Applied at 10000 ms by the workspace.
    FakeHost host;
    // The copied list holds the same pointers, so set[0]->id() below gives the id that the group
    // received on being added.
    QList<AniAction *> copy = set;
    host.addAnimationActions(copy, {nodes[0]}, 10000);
    // Both ends move by the insertion time: 1500 + 10000 and 3500 + 10000.
    EXPECT_EQ(span(doc->childActions(set[0]->id())[0]), "11500-13500");
    // Loading and adding must leave the main document selected, or later edits would go to the
    // wrong one.
    EXPECT_EQ(AniActionManager::instance(), AniActionManager::primaryInstance());
}

TEST_F(UserAnimationDialogsTest, LibraryWorksOnItsOwnDocument)
{
    addRecord(0, "combo", 0, combinedText(0));
    AniAction *open = createAniAction(AniKindColor, 0, 0, {nodes[0]});
    doc->addAction(open, true);
    Json::Value before;
    doc->saveDocument(before);
    {
        auto dialog = openLibrary();
        // While the dialog is open instance() gives its private document, and the main one can
        // still be reached through primaryInstance(). Code that must save the open animation has
        // to use the latter.
        EXPECT_NE(AniActionManager::instance(), doc);
        EXPECT_EQ(AniActionManager::primaryInstance(), doc);
        dialog->animationList()->setCurrentRow(0);
        EXPECT_EQ(dialog->privateDocument()->childActions(0).size(), 1u);
        // A page-level save meanwhile writes the open animation, not this.
        Json::Value during;
        AniActionManager::primaryInstance()->saveDocument(during);
        EXPECT_EQ(encodeAnimationDocument(during), encodeAnimationDocument(before));
        dialog->accept();
    }
    // The main document is selected again once the dialog is gone, and it still holds its own
    // single action.
    EXPECT_EQ(AniActionManager::instance(), doc);
    EXPECT_EQ(doc->childActions(0).size(), 1u);
}

TEST_F(UserAnimationDialogsTest, PreviewComesAndGoesByItsGroup)
{
    addRecord(0, "combo", 0, combinedText(0));
    FakeHost host;
    // The first pass stops the preview with nothing in between; the second adds an action of the
    // user's meanwhile, which must survive the stop.
    for (bool userEditMeanwhile : {false, true}) {
        SCOPED_TRACE(userEditMeanwhile);
        doc->clear();
        auto dialog = openLibrary(&host);
        // Refused without a current item, then without nodes.
        dialog->previewButton()->setChecked(true);
        dialog->SlotPreview(true);
        dialog->animationList()->setCurrentRow(0);
        dialog->previewButton()->setChecked(true);
        dialog->SlotPreview(true);
        ASSERT_EQ(dialog->warnings.size(), 2);
        EXPECT_FALSE(dialog->previewButton()->isChecked());

        dialog->setPreviewNodes({nodes[1]});
        dialog->previewButton()->setChecked(true);
        dialog->SlotPreview(true);
        // For the preview the main document is selected, since the group has to appear in the open
        // animation; stopping it selects the private one again.
        EXPECT_EQ(AniActionManager::instance(), doc);
        ASSERT_EQ(doc->childActions(0).size(), 1u);
        // The group's id is noted because it identifies the preview later, when there may be other
        // actions at the top level.
        const uint32_t group = doc->childActions(0)[0]->id();
        EXPECT_EQ(doc->childActions(group)[0]->relatedNodes().size(), 1u);
        AniAction *mine = nullptr;
        if (userEditMeanwhile) {
            mine = createAniAction(AniKindFadeIn, 0, 0, {nodes[2]});
            // This puts an undo step on top of the preview's, so undoing the last step would
            // remove the user's action instead. The stop has to find the group itself.
            doc->addAction(mine, true);
        }
        dialog->previewButton()->setChecked(false);
        dialog->SlotPreview(false);
        EXPECT_EQ(AniActionManager::instance(), dialog->privateDocument());
        EXPECT_EQ(doc->action(group), nullptr);
        if (userEditMeanwhile) {
            EXPECT_EQ(doc->childActions(0).size(), 1u);
            EXPECT_EQ(doc->childActions(0)[0], mine);
        } else {
            EXPECT_TRUE(doc->childActions(0).empty());
            // With no edit in between, the preview must leave no redo entry either, or a redo
            // would bring the removed group back.
            EXPECT_FALSE(doc->canRedo());
        }
        dialog->accept();
    }
    // Two passes with one start and one stop each; the refused presses must not touch the
    // playback.
    EXPECT_EQ(host.toggles, 4);
}

TEST_F(UserAnimationDialogsTest, PreviewStillOnIsStoppedWhenTheDialogGoes)
{
    addRecord(0, "combo", 0, combinedText(0));
    FakeHost host;
    {
        auto dialog = openLibrary(&host);
        dialog->animationList()->setCurrentRow(0);
        dialog->setPreviewNodes({nodes[0]});
        dialog->previewButton()->setChecked(true);
        dialog->SlotPreview(true);
        EXPECT_EQ(doc->childActions(0).size(), 1u);
        // OK during the preview stores the combined action, not the open one.
        dialog->accept();
    }
    EXPECT_TRUE(doc->childActions(0).empty());
    EXPECT_EQ(AniActionManager::instance(), doc);
    // One start by the slot, and one stop that the dialog has to make itself, because the test
    // never switches the preview off.
    EXPECT_EQ(host.toggles, 2);
    Json::Value stored;
    ASSERT_TRUE(decodeAnimationDocument(UserAnimationMain::combinedActionRecords()[0].asString("animation"), stored));
    EXPECT_EQ(stored["Data"].size(), 1u);
}

TEST_F(UserAnimationDialogsTest, NamesAreTypedUpToTwentyCharacters)
{
    AnimationNameLineEdit delegate;
    // Declared before the editor on purpose: locals are destroyed in reverse order, so the editor
    // is deleted while its parent still exists and is not deleted a second time by it.
    QWidget parent;
    QListWidget list;
    list.addItem(QString(25, QLatin1Char('x')));
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(&parent, QStyleOptionViewItem(), list.model()->index(0, 0)));
    auto *line = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(line, nullptr);
    delegate.setEditorData(line, list.model()->index(0, 0));
    // The item holds 25 characters, and the limit cuts a text that is set as well as one that is
    // typed.
    EXPECT_EQ(line->text().size(), 20);
}

TEST_F(UserAnimationDialogsTest, OneClickListOrderAndNewOrderNumbers)
{
    {
        TestOneClick dialog(true);
        dialog.SlotAppendAnimation();
        // An empty list starts at 0. The dialog goes without accept(), so this sequence does not
        // turn up in the list below.
        EXPECT_EQ(dialog.animationList()->item(0)->data(UserQuillonMain::OrderNoRole).toInt(), 0);
    }
    addRecord(1, "zero", 0);
    addRecord(1, "five", 5);
    addRecord(1, "five again", 5);
    TestOneClick dialog(true);
    EXPECT_EQ(listNames(dialog.animationList()), (QStringList{"zero", "five again", "five"}));
    dialog.SlotAppendAnimation();
    // One more than the highest number, 5 + 1, and not the row count, which would give 3 and sort
    // the new sequence before the two with 5.
    EXPECT_EQ(dialog.animationList()->item(3)->data(UserQuillonMain::OrderNoRole).toInt(), 6);
    EXPECT_EQ(dialog.animationList()->item(3)->text(), QString::fromUtf8("新组合工序"));
}

TEST_F(UserAnimationDialogsTest, OneClickPickingLeavesRoomForNamesAndComesBackInPlace)
{
    addRecord(1, "seq", 0);
    TestOneClick dialog(true);
    dialog.animationList()->setCurrentRow(0);
    dialog.SlotAppendProcessStep();
    // Closes the name editor that adding a step opens, so that it does not hold the focus while
    // the dialog is shown.
    dialog.stepTable()->setCurrentItem(nullptr);
    dialog.show();
    QApplication::processEvents();
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("m_lvElementList"));
    ASSERT_TRUE(list);
    EXPECT_GE(list->width(), 150) << "element names need more than a sliver";

    QPushButton *pick = nullptr;
    for (QPushButton *b : dialog.stepTable()->findChildren<QPushButton *>())
        if (b->text() == QString::fromUtf8("选择构件"))
            pick = b;
    ASSERT_TRUE(pick);
    const QPoint at(240, 170);
    dialog.move(at);
    QApplication::processEvents();
    // Read back instead of using "at", since a window manager may place the window somewhere else
    // than asked.
    const QPoint before = dialog.pos();
    QSignalSpy picking(&dialog, &UserQuillonMain::sigSelectNode);
    // Picking happens outside the dialog, so the click emits the signal and hides the window; the
    // test then plays the part of the workspace with SetRelationNode and show().
    pick->click();
    EXPECT_EQ(picking.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    // Elsewhere meanwhile (a window manager places re-shown windows anew).
    dialog.move(before + QPoint(0, 40));
    dialog.SetRelationNode({1});
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.pos(), before);
}

// A step's elements are listed with their whole names, storey and axis at
// the end included.
TEST_F(UserAnimationDialogsTest, OneClickElementNamesAreShownWhole)
{
    addRecord(1, "seq", 0);
    TestOneClick dialog(true);
    QuillonModule::NodeElementModel elements;
    const QString longName = QStringLiteral("基本墙 常规-200mm 外墙 WQ-0215 一层 3-A轴交3-5轴");
    using QuillonModule::NodeElementKindElement;
    using QuillonModule::NodeElementStandardItem;
    elements.appendRow(new NodeElementStandardItem(1, longName, NodeElementKindElement));
    elements.appendRow(new NodeElementStandardItem(2, QStringLiteral("柱"), NodeElementKindElement));
    dialog.setElementModel(&elements);
    dialog.animationList()->setCurrentRow(0);
    dialog.SlotAppendProcessStep();
    // The ids refer to the items put into the model above, which is where the list gets its names.
    dialog.SetRelationNode({1, 2});
    dialog.show();
    QApplication::processEvents();
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("m_lvElementList"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->model()->rowCount(), 2);
    const QModelIndex first = list->model()->index(0, 0);
    const QString shown = first.data().toString();
    // Must hold before the width is checked: a name already shortened in the data would fit a
    // narrow column and pass.
    ASSERT_EQ(shown, longName);
    EXPECT_GE(list->columnWidth(0), list->fontMetrics().horizontalAdvance(shown) + list->indentation() / 2)
        << "the column is " << list->columnWidth(0) << " wide";
}

TEST_F(UserAnimationDialogsTest, OneClickStepsMoveWhole)
{
    addRecord(1, "seq", 0);
    TestOneClick dialog(true);
    dialog.animationList()->setCurrentRow(0);
    // Hides the fixture's record table of the same name; in this test "table" means the step
    // widget.
    QTableWidget *table = dialog.stepTable();
    for (int i = 0; i < 3; ++i)
        dialog.SlotAppendProcessStep();
    // Closes the name editor the last step opened.
    table->setCurrentItem(nullptr);
    for (int row = 0; row < 3; ++row)
        table->item(row, 0)->setText(QString(QChar('A' + row)));
    // SetRelationNode works on the current row, so the cell is chosen first.
    table->setCurrentCell(0, 0);
    dialog.SetRelationNode({1});
    table->item(0, 0)->setData(UserQuillonMain::TemplateRole, QStringLiteral("[]"));
    dialog.SlotMoveDownProcessStep();
    // Works on A again only because the current row moved along with it. The order goes from A B C
    // over B A C to B C A, and the move up below gives B A C again.
    dialog.SlotMoveDownProcessStep();
    QVector<OneClickStep> steps = dialog.steps();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[2].name, QStringLiteral("A"));
    EXPECT_EQ(steps[2].elements, (QSet<quint64>{1}));
    EXPECT_EQ(steps[2].actionsText, QStringLiteral("[]"));
    EXPECT_EQ(steps[0].name, QStringLiteral("B"));
    EXPECT_TRUE(steps[0].elements.isEmpty());
    // B was never given anything, so it must still have the default actions: a move that left data
    // behind in the row would show "[]" here.
    EXPECT_EQ(steps[0].actionsText, defaultStepActions());
    EXPECT_EQ(table->currentRow(), 2);
    dialog.SlotMoveUpProcessStep();
    EXPECT_EQ(dialog.steps()[1].name, QStringLiteral("A"));
    EXPECT_EQ(dialog.steps()[1].elements, (QSet<quint64>{1}));
}

TEST_F(UserAnimationDialogsTest, OneClickSavesAndGenerates)
{
    FakeSpeechService speech;
    // The length in ms that the narration of "A" is taken to have; the expected times of the
    // generated actions come from it.
    speech.setLength(QStringLiteral("A"), 3210);
    {
        TestOneClick closed(false);
        closed.SlotAppendAnimation();
        closed.SlotAppendProcessStep();
        // Constructed with false, the dialog has nothing to generate into: it warns and adds no
        // action, but the steps entered stay and can still be saved.
        closed.SlotApplyAnimation();
        EXPECT_EQ(closed.warnings, QStringList{QString::fromUtf8("未打开Vaskel！")});
        EXPECT_TRUE(doc->childActions(0).empty());
        // Leaving by another road asks; Cancel keeps the dialog.
        closed.answer = QMessageBox::Cancel;
        EXPECT_FALSE(closed.settleUnsavedChanges(true));
        EXPECT_EQ(closed.asked, 1);
        closed.answer = QMessageBox::Yes;
        // Yes both lets the caller go on and stores the sequence, which is checked next and then
        // used by the second dialog.
        EXPECT_TRUE(closed.settleUnsavedChanges(false));
    }
    ASSERT_EQ(userAnimationRecords(table, UserAnimationOneClick).size(), 1);
    QVector<OneClickStep> stored;
    ASSERT_TRUE(stepsFromText(userAnimationRecords(table, UserAnimationOneClick)[0].asString("animation"), stored));
    ASSERT_EQ(stored.size(), 1);

    TestOneClick dialog(true);
    EXPECT_FALSE(dialog.isChanged());
    dialog.animationList()->setCurrentRow(0);
    dialog.stepTable()->item(0, 0)->setText("A");
    dialog.stepTable()->setCurrentCell(0, 0);
    dialog.SetRelationNode({2, 3});
    dialog.SlotApplyAnimation();
    ASSERT_EQ(doc->childActions(0).size(), 1u);
    const std::vector<AniAction *> made = doc->childActions(doc->childActions(0)[0]->id());
    ASSERT_EQ(made.size(), 3u);
    // The step lasts as long as its narration, 3210 ms. The third action starts halfway, at 3210 /
    // 2 = 1605, and ends with it.
    EXPECT_EQ(span(made[1]), "0-3210");
    EXPECT_EQ(span(made[2]), "1605-3210");
    EXPECT_EQ(made[0]->relatedNodes().size(), 2u);
    // An emptied table stores the empty text.
    dialog.SlotDeleteProcessStep();
    dialog.accept();
    // An empty string, unlike a new combined action, which stores an encoded document without
    // entries.
    EXPECT_EQ(userAnimationRecords(table, UserAnimationOneClick)[0].asString("animation"), QString());
}

// The narration's progress window cancels the whole generation; the next
// run is a fresh one.
TEST_F(UserAnimationDialogsTest, CancellingTheNarrationGeneratesNothing)
{
    FakeSpeechService speech;
    speech.setLength(QStringLiteral("A"), 3210);
    TestOneClick dialog(true);
    dialog.SlotAppendAnimation();
    dialog.SlotAppendProcessStep();
    dialog.stepTable()->item(0, 0)->setText("A");
    dialog.stepTable()->setCurrentCell(0, 0);
    dialog.SetRelationNode({2, 3});
    {
        // Kept in its own scope so that it is gone before the second run, which has to finish
        // normally.
        CancelOnShow cancel(QStringLiteral("narrationProgress"));
        dialog.SlotApplyAnimation();
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_TRUE(doc->childActions(0).empty());
    // Cancelling is the user's choice and not an error, so no message may follow it.
    EXPECT_TRUE(dialog.warnings.isEmpty());
    dialog.SlotApplyAnimation();
    ASSERT_EQ(doc->childActions(0).size(), 1u);
    // The full three actions, as in an undisturbed run: nothing of the cancelled one may be left
    // over or missing.
    EXPECT_EQ(doc->childActions(doc->childActions(0)[0]->id()).size(), 3u);
}
