// The construction-stage dialog and the task grid's "..." delegate.
#include "Sim4DFixture.h"

#include <ScheduleSettingCkrDelegate.h>
#include <ScheduleStageDlg.h>
#include <TestPaths.h>
#include <QvtFields.h>

#include <KRVAbstractButtonEdit.h>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVTGridTypes.h>
#include <QVTTables.h>
#include <QVTDatabase.h>

using Sim4DModule::ScheduleSettingCkrDelegate;
using Sim4DModule::ScheduleStageDlg;

// Checks a dialog that lists construction stages and a grid delegate that offers a button in one
// column. The fixture adds the stage table and its rows before the test body runs, because the
// dialog is expected to have its list filled as soon as it is constructed. The delegate test needs
// no table and runs without the fixture.
class StageDlgTest : public Sim4DFixture
{
protected:
    // The base class goes first because the table is added to its model. The deleted stage sits
    // between the two live ones, so list position 1 must lead to stage 73, not 72.
    void SetUp() override
    {
        Sim4DFixture::SetUp();
        testsupport::addTable(model(), QString::fromLatin1(ScheduleStageDlg::kStageTable), [](QVTTable t) {
            testsupport::addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            testsupport::addField(t, qfkData, QStringLiteral("ConstructionStageID"), qdtUInt64);
            testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
            testsupport::addField(t, qfkData, QStringLiteral("IsDelete"), qdtBoolean);
        });
        const QVTTable stages = table(QString::fromLatin1(ScheduleStageDlg::kStageTable));
        appendRow(stages, {{"ConstructionStageID", 71}, {"name", QStringLiteral("基础")}, {"IsDelete", false}});
        appendRow(stages, {{"ConstructionStageID", 72}, {"name", QStringLiteral("已删")}, {"IsDelete", true}});
        appendRow(stages, {{"ConstructionStageID", 73}, {"name", QStringLiteral("主体")}, {"IsDelete", false}});
    }
};

TEST_F(StageDlgTest, ListsStagesNotDeletedAndKeepsTheLastClick)
{
    ScheduleStageDlg dlg;
    QListWidget *list = dlg.listWidget();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("基础"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("主体"));
    EXPECT_EQ(dlg.size(), QSize(300, 300));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("施工阶段"));
    QStringList buttons;
    for (const QPushButton *b : dlg.findChildren<QPushButton *>())
        buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));

    // Starting from values that are neither zero nor empty proves that selectedStage() overwrites
    // both when nothing has been clicked.
    quint64 id = 99;
    QString name = QStringLiteral("x");
    dlg.selectedStage(id, name);
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(name.isEmpty());

    emit list->itemClicked(list->item(0));
    emit list->itemClicked(list->item(1));
    // Cancelling keeps the last click, so selectedStage() still returns 73. A caller has to look
    // at the dialog's result to know whether the choice was confirmed.
    dlg.slotCancelBtn();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.selectedStage(id, name);
    EXPECT_EQ(id, 73u);
    EXPECT_EQ(name, QStringLiteral("主体"));

    dlg.show();
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-stage-dialog.png"))));
}

TEST(ScheduleSettingCkrDelegateTest, OnlyItsColumnGetsStyleTwelve)
{
    ScheduleSettingCkrDelegate delegate;
    QVTDefaultItemDelegate base;
    // No column: the base answer everywhere (no grid, so esNone).
    for (int column : {-1, 0, 3})
        EXPECT_EQ(delegate.editStyle(nullptr, column, false), base.editStyle(nullptr, column, false)) << column;
    delegate.m_column = 3;
    EXPECT_EQ(delegate.editStyle(nullptr, 3, true), 12);
    EXPECT_EQ(delegate.editStyle(nullptr, 2, false), base.editStyle(nullptr, 2, false));

    KRVAbstractButtonEdit edit;
    QSignalSpy spy(&delegate, &ScheduleSettingCkrDelegate::buttonClicked);
    delegate.initEllipsisButtonEdit(&edit, QModelIndex());
    // A null editor must be ignored; the single signal counted below comes from the real one.
    delegate.initEllipsisButtonEdit(nullptr, QModelIndex());
    edit.button()->click();
    EXPECT_EQ(spy.count(), 1);
}
