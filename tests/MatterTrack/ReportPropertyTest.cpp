// Report properties: the mapping to element-type properties and its alias
// text, the property dialog, the selection dialog with its pop-up buttons,
// the report tree and the check-box panel items.
#include "Sim4DFixture.h"

#include <CraftReportDataMgr.h>
#include <MatterAddReportPropDlg.h>
#include <MatterReportTree.h>
#include <MatterSelReportPropDlg.h>
#include <PXMPopupMenu.h>
#include <PXMPopupMenuItem.h>
#include <PopupMenuButton.h>
#include <QVTDataSourceModel.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <TestPaths.h>
#include <TrackingData.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

// Checks report properties from the stored mapping rows up to the widgets that edit them. The
// fixture builds one tracking item with a report and a property, plus two element types with named
// properties, and the tests drive the data manager or a dialog on that project. Triggering an
// action in the selection dialog writes a mapping row and the property's alias text, which the
// property dialog then shows in column 2. After a click the tests run the event loop before they
// read a model. The pop-up menu tests at the end use plain widgets and no project.
Q_DECLARE_METATYPE(QVTRecord)

namespace {

// Reads the rows directly under parent, top to bottom. The default index gives the top level; the
// index of an item row gives the reports beneath it. A model without rows gives an empty list, so
// comparing the result also checks the row count.
QStringList column(QAbstractItemModel *model, int column, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r)
        out.append(model->index(r, column, parent).data().toString());
    return out;
}

} // namespace

class ReportPropertyTest : public Sim4DFixture
{
protected:
    void SetUp() override
    {
        Sim4DFixture::SetUp();
        addSpecialty(1, "结构");
        addElementType(100, 1, "结构专业", 1, 0);
        // wall and pillar hold the element_type_id field (11 and 12), which mappings and buttons
        // go by. The row ids are 101 and 102, and removing a type from the table goes by those.
        wall = addElementType(101, 1, "墙", 11, 100).asInt64("element_type_id");
        pillar = addElementType(102, 1, "柱", 12, 100).asInt64("element_type_id");
        // Order matters from here on: the report needs the item's id and the property needs the
        // report's id.
        item = data.addCraft("item", "TrackItem").id64();
        report = data.addReport(item, "r");
        property = data.addReportProperty(report.id64(), "长度");
        wallLength = data.addElementTypeProperty(wall, "Len", "p").id64();
        wallHeight = data.addElementTypeProperty(wall, "H", "h").id64();
        columnLength = data.addElementTypeProperty(pillar, "Len", "q").id64();
    }
    // Reads the mapping rows from the table through their link to the property, so a count tells
    // what is stored and not what a dialog holds.
    QVTRecordList mappings() const
    {
        return property.detailRecords("craft_report_prop_value", "~craft_report_prop_id");
    }

    testsupport::TrackingData data;
    qint64 wall = 0, pillar = 0;
    quint64 item = 0, wallLength = 0, wallHeight = 0, columnLength = 0;
    QVTRecord report, property;
};

// A type that is already mapped keeps its row: the second call for the wall returns the same
// record and the count stays at 2, one row for the wall and one for the pillar. The alias joins
// type name and property text with " : " and the mappings with a comma; the text is p, h or q, not
// the code Len or H.
TEST_F(ReportPropertyTest, OneMappingPerTypeAndTheAliasNamesTypeAndProperty)
{
    const QVTRecord first = CraftReportDataMgr::setPropValue(property, wall, wallLength);
    CraftReportDataMgr::setPropValue(property, pillar, columnLength);
    EXPECT_EQ(property.asString("alias_name"), QStringLiteral("墙 : p,柱 : q"));
    // A second property of the wall changes that mapping's property.
    const QVTRecord again = CraftReportDataMgr::setPropValue(property, wall, wallHeight);
    EXPECT_EQ(again, first);
    EXPECT_EQ(mappings().count(), 2);
    EXPECT_EQ(property.asString("alias_name"), QStringLiteral("墙 : h,柱 : q"));

    struct Case
    {
        const char *name;
        std::function<void()> change;
        QString alias;
    };
    // The cases build on each other. After the first the wall's part is left; the second takes
    // type 101, the wall, and leaves an empty alias.
    const QList<Case> cases = {
        {"a mapped property gone",
         [&] { table("element_type_property").remove(table("element_type_property").findByID64(columnLength)); },
         "墙 : h"},
        {"a mapped type gone", [&] { table("element_type").remove(table("element_type").findByID64(101)); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The alias is stored text, so it is worked out again once a row it names has gone. A part
        // without its type or property drops out together with its comma.
        CraftReportDataMgr::updatePropAliasName(property);
        EXPECT_EQ(property.asString("alias_name"), c.alias);
    }
}

TEST_F(ReportPropertyTest, TheSelectionShowsTypesOfNodeType2AndMovesTheCheck)
{
    addElementType(103, 1, "板", 13, 100); // no named property
    // A name made of blanks counts as no name, so type 13 has a button whose menu is empty.
    data.addElementTypeProperty(13, "X", "  ");
    MatterSelReportPropDlg dialog(property);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设置属性"));
    EXPECT_EQ(dialog.size(), QSize(200, 500));
    QStringList names;
    for (PopupMenuButton *b : dialog.buttonsInOrder())
        names.append(b->text());
    EXPECT_EQ(names, (QStringList{"墙", "柱", "板"})); // not the specialty (node type 1)
    ASSERT_NE(dialog.typeButton(13), nullptr);
    EXPECT_TRUE(dialog.typeButton(13)->menu()->actions().isEmpty());
    ASSERT_NE(dialog.typeButton(wall), nullptr);
    QStringList wallActions;
    for (QAction *a : dialog.typeButton(wall)->menu()->actions())
        wallActions.append(a->text());
    EXPECT_EQ(wallActions, (QStringList{"p", "h"}));
    EXPECT_FALSE(dialog.typeButton(wall)->isChecked());

    // One trigger is enough to store the choice: the type's button becomes checked and the chosen
    // action gets an icon, while the pillar's button stays as it was.
    dialog.propertyAction(wallLength)->trigger();
    EXPECT_TRUE(dialog.typeButton(wall)->isChecked());
    EXPECT_FALSE(dialog.typeButton(pillar)->isChecked());
    EXPECT_FALSE(dialog.propertyAction(wallLength)->icon().isNull());
    EXPECT_TRUE(dialog.propertyAction(wallHeight)->icon().isNull());

    // The wall can have one property at a time, so the icon moves from p to h and the same mapping
    // row is rewritten; a second row would make the count 2.
    dialog.propertyAction(wallHeight)->trigger();
    EXPECT_TRUE(dialog.propertyAction(wallLength)->icon().isNull());
    EXPECT_FALSE(dialog.propertyAction(wallHeight)->icon().isNull());
    EXPECT_EQ(mappings().count(), 1);
    EXPECT_EQ(property.asString("alias_name"), QStringLiteral("墙 : h"));

    // A mapping of a type without a button changes no check mark.
    data.addReportPropertyValue(property.id64(), 999, wallLength);
    // Built anew so that its marks have to come from the stored rows: the wall's row checks its
    // button, and both h and p carry a mapping now.
    MatterSelReportPropDlg reopened(property);
    EXPECT_TRUE(reopened.typeButton(wall)->isChecked());
    EXPECT_FALSE(reopened.typeButton(pillar)->isChecked());
    EXPECT_FALSE(reopened.propertyAction(wallLength)->icon().isNull()); // the 999 row names it
    reopened.show();
    QApplication::processEvents();
    EXPECT_TRUE(reopened.grab().toImage().save(testsupport::artifactPath(QStringLiteral("mattertrack-report-property-select.png"))));
}

// One dialog serves the whole test, so each step starts from the rows the step before left: one
// property, two after adding, one after deleting.
TEST_F(ReportPropertyTest, ThePropertyDialogAddsDeletesAndSets)
{
    MatterAddReportPropDlg dialog(report);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MatterAddReportPropDlg"));
    EXPECT_EQ(dialog.m_pBtnNewProp->text(), QStringLiteral("添加属性"));
    QAbstractItemModel *model = dialog.tableView()->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("属性名称"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("专业类型"));
    EXPECT_EQ(column(model, 1), QStringList{"长度"});

    // Deleting without a current row does nothing.
    dialog.dataSource()->setCurrentRecord(QVTRecord());
    dialog.m_pBtnDelProp->click();
    EXPECT_EQ(table("craft_report_prop").recordCount(), 1);

    dialog.m_pBtnNewProp->click();
    QApplication::processEvents();
    EXPECT_EQ(column(model, 1), (QStringList{"长度", "属性名"}));
    EXPECT_EQ(column(model, 2), (QStringList{"", ""}));

    // Setting the current property maps it through the selection dialog.
    dialog.dataSource()->setCurrentRecord(property);
    int runs = 0;
    // The runner receives the selection dialog in place of a user, so the test can trigger actions
    // on it. Both triggers fall into one run, which gives the alias its two parts.
    MatterAddReportPropDlg::setSelectionRunner([&](MatterSelReportPropDlg &selection) {
        ++runs;
        selection.propertyAction(wallLength)->trigger();
        selection.propertyAction(columnLength)->trigger();
    });
    dialog.m_pBtnPropSetting->click();
    // The runner is static and its lambda refers to locals of this test, so it is taken out before
    // they go out of scope.
    MatterAddReportPropDlg::setSelectionRunner({});
    EXPECT_EQ(runs, 1);
    QApplication::processEvents();
    EXPECT_EQ(column(model, 2), (QStringList{"墙 : p,柱 : q", ""}));
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().toImage().save(testsupport::artifactPath(QStringLiteral("mattertrack-report-properties.png"))));

    // Deleting takes the property with its mappings; no question.
    dialog.dataSource()->setCurrentRecord(property);
    dialog.m_pBtnDelProp->click();
    QApplication::processEvents();
    EXPECT_EQ(column(model, 1), QStringList{"属性名"});
    // No other property has mappings here, so an empty table shows that both rows went with their
    // property.
    EXPECT_EQ(table("craft_report_prop_value").recordCount(), 0);
}

TEST_F(ReportPropertyTest, TheTreeListsItemsWithTheirReportsAndAnnouncesTheCurrentRow)
{
    const quint64 bare = data.addCraft("bare", "TrackItem", 0, 2).id64();
    const QVTRecord second = data.addReport(item, "r2");
    data.addCraft("p", "Procedure", item); // not a tracking item
    QWidget host;
    MatterReportTree tree(&host);
    // The host passed to the constructor does not become the parent widget. The tree lives on the
    // stack and is destroyed before host.
    EXPECT_EQ(tree.parentWidget(), nullptr);
    QAbstractItemModel *model = tree.view()->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("工艺名称"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("报表名称"));
    EXPECT_EQ(column(model, 1), (QStringList{"item", "bare"}));
    const QModelIndex itemRow = model->index(0, 0);
    EXPECT_EQ(column(model, 2, itemRow), (QStringList{"r", "r2"}));
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 0);

    // QSignalSpy keeps signal arguments as QVariants, so the record type has to be registered
    // before the spy is created.
    qRegisterMetaType<QVTRecord>();
    QSignalSpy spy(&tree, &MatterReportTree::sigSelectedChanged);
    tree.dataSource()->setCurrentRecord(second);
    QApplication::processEvents();
    // One change of the current row may be announced more than once; what counts is the record in
    // the last signal.
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).value<QVTRecord>(), second);
    tree.dataSource()->setCurrentRecord(table("craft_library").findByID64(bare));
    QApplication::processEvents();
    EXPECT_EQ(spy.last().at(0).value<QVTRecord>().id64(), bare);
    tree.setTrackItem(table("craft_library").findByID64(item));
    EXPECT_EQ(tree.trackItem().id64(), item);
}

// menuPosition takes the global point of a click but answers with the push button's top right
// corner. The points near the left edge, near the right edge and in the middle must therefore give
// the same result.
TEST(PopupMenus, TheMenuOpensAtTheButtonsTopRightWhereverClicked)
{
    QWidget window;
    window.resize(400, 200);
    PopupMenuButton button(&window);
    button.move(20, 30);
    button.resize(200, 30);
    QMenu menu(&button);
    menu.addAction(QStringLiteral("a"));
    button.setMenu(&menu);
    window.show();
    QApplication::processEvents();
    QPushButton *push = button.pushButton();
    const QPoint topRight = push->mapToGlobal(QPoint(push->width(), 0));
    for (const QPoint &local : {QPoint(2, 5), QPoint(push->width() - 3, 20), QPoint(push->width() / 2, 10)}) {
        SCOPED_TRACE(QString("%1,%2").arg(local.x()).arg(local.y()).toStdString());
        EXPECT_EQ(button.menuPosition(push->mapToGlobal(local)), topRight);
    }
    // A click runs the menu there (closed by the timer).
    QTimer::singleShot(50, &menu, &QMenu::close);
    // The timer has to be started before this call, which returns once the menu has closed.
    button.slotClicked();
    EXPECT_EQ(menu.baseSize(), QSize(200, 500));
    // Without a menu a click does nothing.
    PopupMenuButton bare(&window);
    bare.slotClicked();
    EXPECT_FALSE(button.isChecked());
    button.setChecked(true);
    EXPECT_TRUE(button.isChecked());
}

TEST(PopupMenus, AnItemClickedTwiceComesBackAndTellsBothChanges)
{
    PXMPopupMenu panel;
    // Created without a parent. addItem makes the panel its parent widget, and so the panel
    // deletes it; the null item added next is ignored.
    auto *item = new PXMPopupMenuItem;
    panel.addItem(item);
    panel.addItem(nullptr);
    EXPECT_EQ(panel.items().size(), 1);
    EXPECT_EQ(item->parentWidget(), &panel);
    QSignalSpy spy(item, &PXMPopupMenuItem::sigCheckStateChanged);
    item->pushButton()->click();
    EXPECT_TRUE(item->isChecked());
    item->pushButton()->click();
    EXPECT_FALSE(item->isChecked());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), int(Qt::Checked));
    EXPECT_EQ(spy.at(1).at(0).toInt(), int(Qt::Unchecked));
    // A state set from code is announced like a click, hence the third signal.
    item->setChecked(true);
    EXPECT_EQ(spy.count(), 3);
    panel.slotMenuItemChecked();
}
