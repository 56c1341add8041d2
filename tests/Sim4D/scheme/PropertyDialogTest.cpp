// The viewport property dialog on a project of two buildings: what it
// writes at once, what waits for OK, and which floors it offers.
#include "SchemeFixture.h"

#include <ElementTypeTreeWidget.h>
#include <TestPaths.h>
#include <TreeWidget.h>
#include <ViewerPropertySettingDlg.h>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidgetItemIterator>

namespace {

using Sim4DModule::ViewerPropertySettingDlg;

// Sets up two buildings with four floors, of which three have elements in tasks, and keeps the
// simulation's first viewport record for the tests to edit and reread.
class PropertyDialogTest : public SchemeFixture
{
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        const quint64 b1 = building(QStringLiteral("1号楼"), 1), b2 = building(QStringLiteral("2号楼"), 2);
        m_f1 = floor(b1, QStringLiteral("1层"), 1);
        m_f2 = floor(b1, QStringLiteral("2层"), 2);
        m_f3 = floor(b2, QStringLiteral("1层"), 1);
        // This floor gets neither an element type nor a task, so the dialog has no reason to offer
        // it.
        m_unrelated = floor(b2, QStringLiteral("屋面"), 9);
        // Floors refer to a type by the last argument (1001, 1002), not by the first (501, 502),
        // and the type tree reports the same numbers.
        addElementType(501, 1, QStringLiteral("墙"), 1001);
        addElementType(502, 1, QStringLiteral("柱"), 1002);
        QVTTable floorTypes = table(QStringLiteral("floor_element_type"));
        for (const auto &[f, code] : std::vector<std::pair<quint64, qint64>>{{m_f1, 1001}, {m_f2, 1002}, {m_f3, 1001}})
            appendRow(floorTypes, {{QStringLiteral("floor_id"), f}, {QStringLiteral("element_type_id"), code}});
        // The pairs are floor and element id. These tasks are what makes the three floors related
        // to the simulation.
        task(QStringLiteral("2020-03-02"), QStringLiteral("2020-03-10"), {{m_f1, 11}, {m_f2, 12}});
        task(QStringLiteral("2020-03-05"), QStringLiteral("2020-03-12"), {{m_f3, 13}});
        const QVTRecord sim = simulation();
        m_viewer = table(QStringLiteral("simulate_viewer"))
                       .createRecordList(QStringLiteral("simulation_id = %1").arg(sim.id64()))
                       .at(0);
    }

    // As the tests below use it, mode 2 yields all the leaves and mode 0 just the unchecked ones.
    static QSet<quint64> leaves(const TreeWidget *tree, int mode)
    {
        QSet<UINT64> ids;
        tree->collectLeafIds(ids, mode);
        return ids;
    }
    // Sets the leaves alone, because they carry the ids that are collected. Items with children
    // are skipped, so the state is not forced on a building as a whole.
    static void checkAll(TreeWidget *tree, Qt::CheckState state)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->childCount() == 0)
                (*it)->setCheckState(0, state);
    }

    quint64 m_f1 = 0, m_f2 = 0, m_f3 = 0, m_unrelated = 0;
    QVTRecord m_viewer;
};

TEST_F(PropertyDialogTest, NameAndDateTypeAreWrittenAsEditedButABlankNameIsNot)
{
    // Date type 0 must show up as plan time, while a click on the actual time button stores 2.
    m_viewer.setAsInteger(QStringLiteral("date_type"), 0);
    const QString stored = m_viewer.asString(QStringLiteral("name"));
    ViewerPropertySettingDlg dialog(m_viewer.id64());
    EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("m_btnPlanTime"))->isChecked());

    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("m_pEditName"));
    name->clear();
    EXPECT_EQ(m_viewer.asString(QStringLiteral("name")), stored);
    // Blanks alone count as no name, just like the cleared field above, so the stored name stays.
    name->setText(QStringLiteral("   "));
    EXPECT_EQ(m_viewer.asString(QStringLiteral("name")), stored);
    // The record gets the trimmed name, but the title checked below keeps the blanks as typed.
    name->setText(QStringLiteral(" 南立面 "));
    EXPECT_EQ(m_viewer.asString(QStringLiteral("name")), QStringLiteral("南立面"));

    dialog.findChild<QRadioButton *>(QStringLiteral("m_btnActualTime"))->click();
    EXPECT_EQ(m_viewer.asInteger(QStringLiteral("date_type")), 2);
    EXPECT_EQ(dialog.titleText(), QStringLiteral(" 南立面 -[实际时间]"));
}

TEST_F(PropertyDialogTest, OnlyFloorsOfRelatedElementsAreOfferedAndTheRangeWaitsForSave)
{
    // The list holds the floors left out of the viewport, not the ones shown, so floor 2 starts
    // unchecked.
    m_viewer.setAsString(QStringLiteral("floor_id_list"), QString::number(m_f2));
    ViewerPropertySettingDlg dialog(m_viewer.id64());
    TreeWidget *floors = dialog.floorTree();
    EXPECT_EQ(leaves(floors, 2), (QSet<quint64>{m_f1, m_f2, m_f3}));
    EXPECT_EQ(leaves(floors, 0), QSet<quint64>{m_f2}) << "the excluded floor is unchecked";
    EXPECT_EQ(floors->topLevelItemCount(), 2) << "one top item per building";
    // The element types follow the checked floors: floor 2's column type is not offered.
    EXPECT_EQ(leaves(dialog.elementTypeTree(), 2), QSet<quint64>{1001});

    // Checking floor 2 brings its type 1002 into the type tree at once, though the record still
    // holds the old list.
    checkAll(floors, Qt::Checked);
    EXPECT_EQ(leaves(dialog.elementTypeTree(), 2), (QSet<quint64>{1001, 1002}));
    EXPECT_EQ(m_viewer.asString(QStringLiteral("floor_id_list")), QString::number(m_f2)) << "nothing before save";
    // With no leaf unchecked there is nothing to exclude, so both lists are saved as empty
    // strings.
    checkAll(dialog.elementTypeTree(), Qt::Checked);
    dialog.saveDisplayRange();
    EXPECT_EQ(m_viewer.asString(QStringLiteral("floor_id_list")), QString());
    EXPECT_EQ(m_viewer.asString(QStringLiteral("element_type_id_list")), QString());

    // The opposite extreme: each offered floor is now excluded and its id written. The ids are
    // compared as a set, so their order in the comma-separated text does not matter.
    checkAll(floors, Qt::Unchecked);
    dialog.saveDisplayRange();
    QSet<quint64> written;
    for (const QString &part : m_viewer.asString(QStringLiteral("floor_id_list")).split(QLatin1Char(',')))
        written.insert(part.toULongLong());
    EXPECT_EQ(written, (QSet<quint64>{m_f1, m_f2, m_f3}));
    EXPECT_FALSE(written.contains(m_unrelated));
}

TEST_F(PropertyDialogTest, ARowThatIsGoneIsMadeOnSave)
{
    // The id is taken before the row is removed, since the dialog and the final lookup both need
    // it afterwards.
    const quint64 id = m_viewer.id64();
    table(QStringLiteral("simulate_viewer")).remove(m_viewer);
    // The dialog must open without its row and show an empty name. Saving then creates a row under
    // the same id.
    ViewerPropertySettingDlg dialog(id);
    EXPECT_TRUE(dialog.findChild<QLineEdit *>(QStringLiteral("m_pEditName"))->text().isEmpty());
    dialog.saveDisplayRange();
    EXPECT_FALSE(table(QStringLiteral("simulate_viewer")).findByID64(id).isNull());
}

TEST_F(PropertyDialogTest, Picture)
{
    ViewerPropertySettingDlg dialog(m_viewer.id64());
    dialog.show();
    // The dialog must open at no less than 750 by 550, and the grabbed picture must be written
    // successfully.
    EXPECT_GE(dialog.width(), 750);
    EXPECT_GE(dialog.height(), 550);
    EXPECT_TRUE(dialog.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-viewer-property.png"))));
}

} // namespace
