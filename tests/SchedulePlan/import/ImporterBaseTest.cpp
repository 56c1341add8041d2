// The importer base: source kinds, the task status rule, the stored file,
// and the two options dialogs.
#include "ImportFixture.h"

#include <ChooseTimeColumnDlg.h>
#include <ChooseTimeColumnDlgEx.h>
#include <Global.h>
#include <MSProjectImporter.h>
#include <MirelProject.h>
#include <OstivaImporter.h>
#include <TestPaths.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using ImporterBaseTest = ImportFixture;

// The dot belongs to the ending and case does not matter: "plan.Mpp" is kind 1, while "MPP"
// without a dot and the shorter "x.MP" are 0. Kind 1 covers project files and their XML, kind 2
// network plans.
TEST_F(ImporterBaseTest, SourceKindByTheStoredEnding)
{
    struct Case { const char *name; int kind; };
    const Case cases[] = {
        {"plan.MPP", 1}, {"plan.mpp", 1}, {"plan.Mpp", 1}, {"plan.xml", 1}, {"plan.XML", 1},
        {"plan.XPET", 2}, {"plan.xpet", 2}, {"a.pet", 2}, {"MPP", 0}, {"PET", 0}, {"x.MP", 0},
        {"plan.xlsx", 0}, {"", 0},
    };
    MSProjectImporter importer(programFolder());
    EXPECT_EQ(importer.scheduleSourceKind(), 0); // no model
    importer.setModel(model());
    // One importer serves all cases, so the kind must follow the table at each call and not be
    // remembered from setModel().
    for (const Case &c : cases) {
        setStoredFileName(QString::fromUtf8(c.name));
        EXPECT_EQ(importer.scheduleSourceKind(), c.kind) << c.name;
    }
    // Without an option row there is no name to read, which must give 0 just like an empty name.
    table(QStringLiteral("schedule_option")).clear();
    EXPECT_EQ(importer.scheduleSourceKind(), 0);
}

// The real dates decide first. A real end gives 5 on the planned end and 6 after it, even with no
// real start, as the last case shows. A real start alone gives 2 up to the planned start and 3
// after it. With neither, the fifth date gives 4 when it lies after the planned start, otherwise
// the status is 1. Text that is no date counts as missing, so "garbage" also ends at 1.
TEST_F(ImporterBaseTest, TaskStatusFromTheDates)
{
    struct Case { const char *ps, *pe, *rs, *re, *es; int status; };
    const Case cases[] = {
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "2024-02-28T08:00:00", "", "", 2},
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "2024-03-01T08:00:00", "", "", 2},
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "2024-03-02T08:00:00", "", "", 3},
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "2024-03-01T08:00:00", "2024-03-05T17:00:00", "", 5},
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "2024-03-01T08:00:00", "2024-03-06T17:00:00", "", 6},
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "", "", "2024-03-03T08:00:00", 4},
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "", "", "2024-03-01T08:00:00", 1},
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "", "", "", 1},
        {"2024-03-01T08:00:00", "2024-03-05T17:00:00", "not a date", "garbage", "", 1},
        {"2024-03-01", "2024-03-05", "", "2024-03-05", "", 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ScheduleImporterBase::computeTaskStatus(QString::fromLatin1(c.ps), QString::fromLatin1(c.pe),
                                                          QString::fromLatin1(c.rs), QString::fromLatin1(c.re),
                                                          QString::fromLatin1(c.es)),
                  c.status)
            << c.rs << " " << c.re << " " << c.es;
    }
}

// A stored name with a directory part gives an empty path; it is not cut down to its last
// component. The backslash counts as a separator as well.
TEST_F(ImporterBaseTest, StoredFileIsABareNameInTheProjectFolder)
{
    const QString folder = Singleton<Global>::instance()->projectDir + QStringLiteral("/ScheduleFile/");
    struct Case { const char *stored; const char *path; };
    const Case cases[] = {
        {"plan.mpp", "plan.mpp"},
        {"../../etc/passwd.mpp", ""},
        {"/tmp/plan.mpp", ""},
        {"sub\\plan.mpp", ""},
    };
    for (const Case &c : cases) {
        setStoredFileName(QString::fromUtf8(c.stored));
        MSProjectImporter importer(programFolder());
        importer.setModel(model());
        // An empty path in the table stands for an empty result, not for the bare folder.
        const QString expected = *c.path ? folder + QString::fromUtf8(c.path) : QString();
        EXPECT_EQ(importer.scheduleFilePath(), expected) << c.stored;
    }
    // The network-plan importer takes a stored network-plan file only, and its date kind.
    table(QStringLiteral("schedule_option")).records(0).setAsInteger(QStringLiteral("import_date_type"), 4);
    setStoredFileName(QStringLiteral("plan.mpp"));
    OstivaImporter other;
    other.setModel(model());
    // The stored name is valid, but its ending belongs to the other importer, so this one reports
    // no file.
    EXPECT_TRUE(other.scheduleFilePath().isEmpty());
    setStoredFileName(QStringLiteral("plan.xpet"));
    OstivaImporter same;
    same.setModel(model());
    EXPECT_EQ(same.scheduleFilePath(), folder + QStringLiteral("plan.xpet"));
    // The option row holds the date kind plus one: the 4 stored above reads back as 3. Writer and
    // reader must keep the same offset.
    EXPECT_EQ(same.dateKind, 3);
}

TEST_F(ImporterBaseTest, NetworkPlanDialogToggles)
{
    ChooseTimeColumnDlgEx dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("导入计划"));
    EXPECT_TRUE(dlg.isModal());
    EXPECT_TRUE(dlg.m_update->isChecked());
    EXPECT_TRUE(dlg.m_keepReal->isChecked());
    // The kind is a sum of two boxes, plan dates 2 and expected dates 1, so the steps below run
    // through 2, 3, 1 and 0.
    EXPECT_EQ(dlg.dateKind(), 2);
    dlg.m_expectTime->setChecked(true);
    EXPECT_EQ(dlg.dateKind(), 3);
    dlg.m_planTime->setChecked(false);
    EXPECT_EQ(dlg.dateKind(), 1);
    dlg.m_expectTime->setChecked(false);
    EXPECT_EQ(dlg.dateKind(), 0);
    // Leaves the plan box clear and the expected box checked, the opposite of the defaults, so
    // that the resets made by the two mode buttons below become visible.
    dlg.m_expectTime->setChecked(true);

    dlg.m_overwrite->setChecked(true);
    EXPECT_TRUE(dlg.m_planTime->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{dlg.m_planTime, dlg.m_expectTime, dlg.m_keepReal})
        EXPECT_FALSE(w->isEnabled());
    // Back to update: plan dates checked, expected dates cleared, whatever they were.
    dlg.m_update->setChecked(true);
    EXPECT_TRUE(dlg.m_planTime->isChecked());
    EXPECT_FALSE(dlg.m_expectTime->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{dlg.m_planTime, dlg.m_expectTime, dlg.m_keepReal})
        EXPECT_TRUE(w->isEnabled());
    dlg.show();
    // Lets the pending show and layout events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-import-options-network-plan.png"))));
}

TEST_F(ImporterBaseTest, ProjectFileDialogToggles)
{
    ChooseTimeColumnDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("导入计划"));
    EXPECT_EQ(dlg.maximumSize(), QSize(230, 120));
    EXPECT_EQ(dlg.timeColumn, 0);
    EXPECT_TRUE(dlg.m_update->isChecked());
    EXPECT_FALSE(dlg.m_keepActual->isChecked());
    EXPECT_TRUE(dlg.m_keepActual->isEnabled());
    dlg.m_overwrite->setChecked(true);
    EXPECT_FALSE(dlg.m_keepActual->isChecked());
    EXPECT_FALSE(dlg.m_keepActual->isEnabled());
    dlg.m_update->setChecked(true);
    // Returning to update checks the box, although it was clear when the dialog opened: the switch
    // sets a fixed state and does not restore the earlier one.
    EXPECT_TRUE(dlg.m_keepActual->isChecked());
    EXPECT_TRUE(dlg.m_keepActual->isEnabled());
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-import-options-project.png"))));
}

TEST_F(ImporterBaseTest, ProjectFileDialogAsksBeforeAnOverwrite)
{
    {
        // No keeps the dialog open with its choices; Yes accepts.
        ChooseTimeColumnDlg dlg;
        dlg.m_overwrite->setChecked(true);
        ModalAnswers answers;
        answers.no();
        // open() shows the dialog without blocking, unlike exec(), so the test can call accept()
        // itself and look at the dialog between the two answers.
        dlg.open();
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.m_overwrite->isChecked());
        answers.yes();
        dlg.accept();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Two identical texts, one per accept(): the refusal is not remembered, and the second
        // attempt asks again.
        EXPECT_EQ(answers.texts, (QStringList{QStringLiteral("覆盖导入方式将替换掉系统内原有的任务项和时间，是否继续？"),
                                              QStringLiteral("覆盖导入方式将替换掉系统内原有的任务项和时间，是否继续？")}));
    }
    {
        // Overwrite locked by the importer: accepted at once, no question.
        ChooseTimeColumnDlg dlg;
        // Overwrite is checked as in the first block; only the disabled buttons differ, so it is
        // their state that suppresses the question.
        dlg.m_overwrite->setChecked(true);
        dlg.m_overwrite->setEnabled(false);
        dlg.m_update->setEnabled(false);
        ModalAnswers answers;
        dlg.open();
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    {
        // The window's close button rejects.
        ChooseTimeColumnDlg dlg;
        dlg.open();
        dlg.close();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
}
