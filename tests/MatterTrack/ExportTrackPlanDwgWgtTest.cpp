// Choosing plans and the drawing folder: the list by order, select all and
// none, the checks on acceptance, the folder kept for the run and the
// folder button.
#include "ProjectFixture.h"
#include "Sim4DFixture.h"

#include <ExportTrackPlanDwgWgt.h>
#include <LocateDrawingFiles.h>
#include <TestPaths.h>
#include <TrackingData.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// The fixture opens a fresh project holding two plans under one track item. The remembered folder
// and the folder chooser belong to the process, not to a dialog, so both are reset around each
// test.
class ExportTrackPlanDwgWgtTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("export"));
        // An empty folder text makes drawingFolder() fall back to the default. Without this reset
        // a folder accepted by an earlier test would fill the new dialog.
        LocateDrawingFiles::setDrawingFolder(QString());
        const quint64 item = data.addCraft("项", "TrackItem").id64();
        // Plan B is added before plan A but carries order 2 against 1, so a list in insertion
        // order would fail the first test.
        second = data.addPlan("计划B", item, 2).id64();
        first = data.addPlan("计划A", item, 1).id64();
    }
    void TearDown() override
    {
        // The chooser set by a test captures that test's locals by reference, so it must be
        // dropped before anything can call it again.
        ExportTrackPlanDwgWgt::setFolderChooser({});
        LocateDrawingFiles::setDrawingFolder(QString());
        ProjectFixture::TearDown();
    }
    testsupport::TrackingData data;
    quint64 first = 0, second = 0;
};

TEST_F(ExportTrackPlanDwgWgtTest, PlansByOrderAndTheChecksOnAcceptance)
{
    ExportTrackPlanDwgWgt dlg;
    EXPECT_EQ(dlg.windowTitle(), "选择计划");
    ASSERT_EQ(dlg.planList()->count(), 2);
    EXPECT_EQ(dlg.planList()->item(0)->text(), "计划A");
    EXPECT_EQ(dlg.planList()->item(1)->text(), "计划B");
    EXPECT_EQ(dlg.folderEdit()->text(), LocateDrawingFiles::defaultDrawingFolder()) << "the default first";
    EXPECT_TRUE(dlg.checkedPlanIds().isEmpty());
    dlg.show();
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath("mattertrack-choose-plans.png")));

    {
        // The answers live in their own block, so texts holds just the message raised by this one
        // acceptance.
        ModalAnswers answers;
        answers.yes();
        dlg.accept();
        EXPECT_EQ(answers.texts, QStringList{"请选择跟踪计划！"});
        EXPECT_TRUE(dlg.isVisible());
    }
    // A folder below a file cannot be made.
    const QString file = m_dir.write("plain", "x");
    // With every plan checked, acceptance gets past the plan check and reaches the folder check.
    dlg.SlotCheckedAll();
    dlg.folderEdit()->setText(file + "/sub");
    {
        ModalAnswers answers;
        answers.yes();
        dlg.accept();
        EXPECT_EQ(answers.texts, QStringList{"文件夹路径非法！"});
        EXPECT_TRUE(dlg.isVisible());
    }
    // A refused acceptance keeps the checks, and the ids come in list order rather than in
    // creation order.
    EXPECT_EQ(dlg.checkedPlanIds(), (QList<quint64>{first, second}));
    dlg.SlotUncheckedAll();
    EXPECT_TRUE(dlg.checkedPlanIds().isEmpty());
    dlg.planList()->item(1)->setCheckState(Qt::Checked);
    // The path is two levels deep, and acceptance itself has to leave a directory there.
    const QString chosen = m_dir.file("drawings/new");
    dlg.folderEdit()->setText(chosen);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_EQ(dlg.checkedPlanIds(), QList<quint64>{second});

    // A second dialog shares no widget with the first, so the folder can only come from
    // LocateDrawingFiles.
    ExportTrackPlanDwgWgt again;
    EXPECT_EQ(again.folderEdit()->text(), chosen) << "the last accepted folder next";
}

TEST_F(ExportTrackPlanDwgWgtTest, TheFolderButtonStartsAtTheKeptFolderAndACancelKeepsTheText)
{
    const QString kept = m_dir.file("kept");
    LocateDrawingFiles::setDrawingFolder(kept);
    ExportTrackPlanDwgWgt dlg;
    dlg.show();
    dlg.folderEdit()->setText(m_dir.file("typed"));
    struct Asked {
        QWidget *parent = nullptr;
        QString caption, start;
    } asked;
    // A null answer plays the cancelled chooser. The lambda holds it by reference, so assigning it
    // later changes what the next click returns.
    QString answer;
    int calls = 0;
    ExportTrackPlanDwgWgt::setFolderChooser([&](QWidget *parent, const QString &caption, const QString &start) {
        ++calls;
        asked = {parent, caption, start};
        return answer;
    });
    // The button is found by its object name, and renaming it in the dialog breaks this lookup.
    auto *browse = dlg.findChild<QPushButton *>(QStringLiteral("m_btnBrowse"));
    ASSERT_NE(browse, nullptr);

    // Cancelled: the typed text stays.
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(asked.parent, &dlg);
    EXPECT_EQ(asked.caption, "选择路径");
    EXPECT_EQ(asked.start, kept) << "the remembered folder, not the typed text";
    EXPECT_EQ(dlg.folderEdit()->text(), m_dir.file("typed"));

    // Chosen: the field shows it, and only acceptance keeps it for the run.
    answer = m_dir.file("chosen");
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(dlg.folderEdit()->text(), answer);
    EXPECT_EQ(LocateDrawingFiles::drawingFolder(), kept);
    // Acceptance stops at the plan check while nothing is checked, and the folder would then not
    // be kept.
    dlg.planList()->item(0)->setCheckState(Qt::Checked);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(LocateDrawingFiles::drawingFolder(), answer);
    // The same dialog asks once more after acceptance, which shows that the start folder is read
    // at each click and not stored when the dialog is built.
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(asked.start, answer);
}
