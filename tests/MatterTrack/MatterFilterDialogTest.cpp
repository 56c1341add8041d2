// The condition filter: the filter texts it builds, each run by the table
// engine on a small query table, and the dialog's checks, dates and trackers.
#include "ProjectFixture.h"

#include <KRVMessages.h>
#include <MirelProject.h>
#include <KRVCustomComboBox.h>
#include <KRVDateTimeEditEx.h>
#include <MatterFilterData.h>
#include <MatterFilterDialog.h>
#include <QvtFields.h>
#include <TestPaths.h>
#include <TrackTables.h>
#include <TrackingData.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QVTRecordList.h>

#include <functional>
#include <memory>

namespace {

struct Row
{
    QString code, name;
    QString p1Plan, p2Plan; // yyyy-MM-dd or empty
    QString p1Tracker, p2Tracker;
    QString remark;
    QVariant number;
};

} // namespace

class MatterFilterDialogTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("filter"));
        item = data.addCraft(QStringLiteral("桩基跟踪"), QStringLiteral("TrackItem"));
        p1 = data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"), item.id64(), 1).id64();
        const quint64 stage = data.addCraft(QStringLiteral("施工"), QStringLiteral("Stage"), item.id64(), 2).id64();
        p2 = data.addCraft(QStringLiteral("钻孔"), QStringLiteral("Procedure"), stage, 1).id64();
        // a procedure's own children are not walked
        data.addCraft(QStringLiteral("子项"), QStringLiteral("Procedure"), p2, 1);
        remark = data.addExpandColumn(item.id64(), QStringLiteral("备注"), 1).id64();
    }

    QString col(quint64 procedure, const char *field) const
    {
        return QStringLiteral("_%1_%2").arg(procedure).arg(QLatin1String(field));
    }

    // The query grid's table for these rows, with the column names the
    // filter relies on.
    QVTTable queryTable(const QList<Row> &rows)
    {
        const quint64 a = p1, b = p2, c = remark;
        QVTTable t = testsupport::addTable(MirelProject::instance()->mainModel(), QStringLiteral("detail_rows"), [a, b, c](QVTTable x) {
            testsupport::addField(x, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            for (const char *f : {"code", "name", "floor", "segment"})
                testsupport::addField(x, qfkData, QLatin1String(f), qdtString);
            for (quint64 p : {a, b}) {
                testsupport::addField(x, qfkData, QStringLiteral("_%1_plan_end_date").arg(p), qdtDateTime);
                testsupport::addField(x, qfkData, QStringLiteral("_%1_real_end_date").arg(p), qdtDateTime);
                testsupport::addField(x, qfkData, QStringLiteral("_%1_tracker").arg(p), qdtString);
            }
            testsupport::addField(x, qfkData, QStringLiteral("_%1").arg(c), qdtString);
            testsupport::addField(x, qfkData, QStringLiteral("amount"), qdtFloat);
        });
        quint64 id = 1;
        for (const Row &r : rows) {
            QVTRecord rec = t.newRecord();
            rec.setID64(id++);
            rec.setAsVariant(QStringLiteral("code"), r.code);
            rec.setAsVariant(QStringLiteral("name"), r.name);
            if (!r.p1Plan.isEmpty())
                rec.setAsVariant(col(p1, "plan_end_date"), QDateTime(QDate::fromString(r.p1Plan, Qt::ISODate), QTime(8, 0)));
            if (!r.p2Plan.isEmpty())
                rec.setAsVariant(col(p2, "plan_end_date"), QDateTime(QDate::fromString(r.p2Plan, Qt::ISODate), QTime(17, 30)));
            rec.setAsVariant(col(p1, "tracker"), r.p1Tracker);
            rec.setAsVariant(col(p2, "tracker"), r.p2Tracker);
            rec.setAsVariant(QStringLiteral("_%1").arg(remark), r.remark);
            if (r.number.isValid())
                rec.setAsVariant(QStringLiteral("amount"), r.number);
            t.append(rec);
        }
        return t;
    }

    static QStringList selectedCodes(const QVTTable &t, const QString &filter)
    {
        QStringList out;
        const QVTRecordList list = t.createRecordList(filter);
        for (int i = 0; i < list.count(); ++i)
            out.append(list.records(i).asString(QStringLiteral("code")));
        out.sort();
        return out;
    }

    std::unique_ptr<MatterFilterDialog> dialog(const QVTRecord &trackItem)
    {
        auto dlg = std::make_unique<MatterFilterDialog>(trackItem);
        dlg->initUI();
        return dlg;
    }

    testsupport::TrackingData data;
    QVTRecord item;
    quint64 p1 = 0, p2 = 0, remark = 0;
};

TEST_F(MatterFilterDialogTest, ConditionsFollowTheCraftTreeAndTheExpandColumns)
{
    auto dlg = dialog(item);
    QStringList captions, columns;
    for (MatterFilterData *d : dlg->conditions()) {
        captions.append(d->checkBox->text());
        columns.append(d->columnNames().join(QLatin1Char(',')));
    }
    EXPECT_EQ(captions, QStringList({QStringLiteral("跟踪编号"), QStringLiteral("跟踪名称"), QStringLiteral("楼层"),
                                     QStringLiteral("流水段"), QStringLiteral("计划完成时间"),
                                     QStringLiteral("实际完成时间"), QStringLiteral("跟踪人"), QStringLiteral("备注")}));
    EXPECT_EQ(columns, QStringList({QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("floor"),
                                    QStringLiteral("segment"),
                                    col(p1, "plan_end_date") + QLatin1Char(',') + col(p2, "plan_end_date"),
                                    col(p1, "real_end_date") + QLatin1Char(',') + col(p2, "real_end_date"),
                                    col(p1, "tracker") + QLatin1Char(',') + col(p2, "tracker"),
                                    QStringLiteral("_%1").arg(remark)}));
    EXPECT_TRUE(dlg->filterText().isEmpty());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("条件过滤"));
}

TEST_F(MatterFilterDialogTest, EachFilterTextSelectsWhatAHandFilterSelects)
{
    const QList<Row> rows = {
        {QStringLiteral("A-01"), QStringLiteral("桩 ' 一"), QStringLiteral("2020-03-01"), QStringLiteral("2020-04-01"),
         QStringLiteral("张三"), QString(), QStringLiteral("急"), 3.5},
        {QString(), QStringLiteral("100% done"), QString(), QStringLiteral("2020-03-31"), QString(),
         QStringLiteral("李四"), QString(), QVariant()},
        {QStringLiteral("B_02"), QStringLiteral("x\") or (1=1"), QStringLiteral("2020-02-29"), QString(),
         QStringLiteral("张三,李四"), QString(), QStringLiteral("不急"), 2.0},
        {QStringLiteral("B302"), QStringLiteral("this or that"), QString(), QStringLiteral("2020-04-02"), QString(),
         QString(), QString(), 12.0},
    };
    const QVTTable t = queryTable(rows);
    const QString a = col(p1, "plan_end_date"), b = col(p2, "plan_end_date");
    const QString ta = col(p1, "tracker"), tb = col(p2, "tracker");
    const QString rm = QStringLiteral("_%1").arg(remark);

    struct Case
    {
        const char *what;
        std::function<void(MatterFilterDialog &)> set;
        QString filter;
        QStringList codes;
    };
    const auto text = [](MatterFilterDialog &d, const QString &key, const QString &value) {
        d.condition(key)->checkBox->setChecked(true);
        d.condition(key)->textEdit->setText(value);
    };
    const QList<Case> cases = {
        {"nothing checked", [](MatterFilterDialog &) {}, QString(),
         {QString(), QStringLiteral("A-01"), QStringLiteral("B302"), QStringLiteral("B_02")}},
        {"blank code is the empty text", [&](MatterFilterDialog &d) { text(d, QStringLiteral("code"), QStringLiteral("   ")); },
         QStringLiteral("((code = ''))"), {QString()}},
        {"text is trimmed, a quote matches itself",
         [&](MatterFilterDialog &d) { text(d, QStringLiteral("name"), QStringLiteral("  桩 ' 一 ")); },
         QStringLiteral("((name like '%桩 '' 一%'))"), {QStringLiteral("A-01")}},
        {"percent matches itself", [&](MatterFilterDialog &d) { text(d, QStringLiteral("name"), QStringLiteral("%")); },
         QStringLiteral("((name like '%\\\\%%'))"), {QString()}},
        {"underscore matches itself", [&](MatterFilterDialog &d) { text(d, QStringLiteral("code"), QStringLiteral("B_0")); },
         QStringLiteral("((code like '%B\\\\_0%'))"), {QStringLiteral("B_02")}},
        {"closing parenthesis and quote",
         [&](MatterFilterDialog &d) { text(d, QStringLiteral("name"), QStringLiteral("\") or (1=1")); }, QString(),
         {QStringLiteral("B_02")}},
        {"a text holding ' or '", [&](MatterFilterDialog &d) { text(d, QStringLiteral("name"), QStringLiteral(" or ")); },
         QString(), {QStringLiteral("B302"), QStringLiteral("B_02")}},
        // 2020-02-29 08:00 lies before the range, 2020-03-31 17:30 in it
        {"planned range over both procedures, both bounds in",
         [&](MatterFilterDialog &d) {
             MatterFilterData *c = d.condition(QStringLiteral("plan_end_date"));
             c->checkBox->setChecked(true);
             c->startEdit->setDate(QDate(2020, 3, 1));
             c->endEdit->setDate(QDate(2020, 3, 31));
         },
         QStringLiteral("(((%1 < \"2020-04-01\") and (%1 >= \"2020-03-01\")) or ((%2 < \"2020-04-01\") and (%2 >= \"2020-03-01\")))")
             .arg(a, b),
         {QString(), QStringLiteral("A-01")}},
        {"code and tracker",
         [&](MatterFilterDialog &d) {
             text(d, QStringLiteral("code"), QStringLiteral("B"));
             d.setTrackers({QStringLiteral("张三"), QStringLiteral("李四")});
             d.condition(QStringLiteral("tracker"))->checkBox->setChecked(true);
             d.condition(QStringLiteral("tracker"))->trackerBox->setCurrentIndex(1);
         },
         QStringLiteral("((code like '%B%')) and ((%1 like '%李四%') or (%2 like '%李四%'))").arg(ta, tb),
         {QStringLiteral("B_02")}},
        {"expand column", [&](MatterFilterDialog &d) { text(d, QStringLiteral("备注"), QStringLiteral("不")); },
         QStringLiteral("((%1 like '%不%'))").arg(rm), {QStringLiteral("B_02")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto dlg = dialog(item);
        c.set(*dlg);
        const QString filter = dlg->filterText();
        if (!c.filter.isNull()) {
            EXPECT_EQ(filter, c.filter);
        }
        EXPECT_EQ(selectedCodes(t, filter), c.codes);
    }
}

TEST_F(MatterFilterDialogTest, NumberConditionsAreWrittenByCode)
{
    const QVTTable t = queryTable({{QStringLiteral("a"), {}, {}, {}, {}, {}, {}, 3.5},
                                   {QStringLiteral("b"), {}, {}, {}, {}, {}, {}, QVariant()},
                                   {QStringLiteral("c"), {}, {}, {}, {}, {}, {}, 350.0}});
    QCheckBox box;
    QLineEdit edit;
    MatterFilterData d(MatterFilterData::NamedColumn, MatterFilterData::NumberCondition, true);
    d.fieldName = QStringLiteral("amount");
    d.checkBox = &box;
    d.textEdit = &edit;
    box.setChecked(true);
    struct Case
    {
        QString text, filter;
        QStringList codes;
    };
    const QList<Case> cases = {
        {QStringLiteral("3.50"), QStringLiteral("(amount = 3.5)"), {QStringLiteral("a")}},
        {QString(), QStringLiteral("( DataIsNull(amount))"), {QStringLiteral("b")}},
        {QStringLiteral("350"), QStringLiteral("(amount = 350)"), {QStringLiteral("c")}},
        {QStringLiteral("1234567"), QStringLiteral("(amount = 1.23457e+06)"), {}},
        // beyond a double: still a number the engine reads
        {QString(400, QLatin1Char('9')), QStringLiteral("(amount = 1.79769e+308)"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        edit.setText(c.text);
        EXPECT_EQ(d.filterText(), c.filter);
        EXPECT_EQ(selectedCodes(t, d.filterText()), c.codes);
    }
    box.setChecked(false);
    EXPECT_TRUE(d.filterText().isEmpty());
}

TEST_F(MatterFilterDialogTest, DatesOutOfOrderAreToldAndSetBack)
{
    QStringList messages;
    setPromptHook([&](const QString &text, bool, QWidget *) { messages.append(text); });
    auto dlg = dialog(item);
    MatterFilterData *c = dlg->condition(QStringLiteral("real_end_date"));
    c->startEdit->setDate(QDate(2020, 5, 1));
    c->endEdit->setDate(QDate(2020, 4, 1));
    emit c->startEdit->editingFinished();
    EXPECT_EQ(messages, QStringList{QStringLiteral("开始时间不能大于结束时间！")});
    EXPECT_EQ(c->startEdit->date(), QDate(2020, 4, 1));

    c->endEdit->setDate(QDate(2020, 3, 1));
    emit c->endEdit->editingFinished();
    EXPECT_EQ(messages.value(1), QStringLiteral("结束时间不能小于开始时间！"));
    EXPECT_EQ(c->endEdit->date(), QDate(2020, 4, 1));

    // in order: nothing said
    c->endEdit->setDate(QDate(2020, 6, 1));
    emit c->endEdit->editingFinished();
    emit c->startEdit->editingFinished();
    EXPECT_EQ(messages.size(), 2);
    setPromptHook({});
}

TEST_F(MatterFilterDialogTest, CancelRestoresChecksAndKeepsTexts)
{
    auto dlg = dialog(item);
    MatterFilterData *code = dlg->condition(QStringLiteral("code"));
    MatterFilterData *name = dlg->condition(QStringLiteral("name"));
    name->checkBox->setChecked(true);
    dlg->saveCheckStates();
    code->checkBox->setChecked(true);
    name->checkBox->setChecked(false);
    code->textEdit->setText(QStringLiteral("A"));
    dlg->restoreCheckStates();
    EXPECT_FALSE(code->checkBox->isChecked());
    EXPECT_TRUE(name->checkBox->isChecked());
    EXPECT_EQ(code->textEdit->text(), QStringLiteral("A"));
}

TEST_F(MatterFilterDialogTest, SelectAllOfOneGroupLeavesTheOther)
{
    auto dlg = dialog(item);
    const auto checked = [&](bool component) {
        QList<bool> out;
        for (MatterFilterData *d : dlg->conditions())
            if (d->componentGroup == component)
                out.append(d->checkBox->isChecked());
        return out;
    };
    dlg->condition(QStringLiteral("tracker"))->checkBox->setChecked(true);
    dlg->slotGJSelectAllPBtn_clicked();
    EXPECT_EQ(checked(true), QList<bool>({true, true, true, true, true}));
    EXPECT_EQ(checked(false), QList<bool>({false, false, true}));
    dlg->slotTrackInfoSelectAllPBtn_clicked();
    dlg->slotGJCancelAllPBtn_clicked();
    EXPECT_EQ(checked(true), QList<bool>({false, false, false, false, false}));
    EXPECT_EQ(checked(false), QList<bool>({true, true, true}));
    dlg->slotTrackInfoCancelAllPBtn_clicked();
    EXPECT_EQ(checked(false), QList<bool>({false, false, false}));
}

TEST_F(MatterFilterDialogTest, TrackerRefillKeepsAStillListedChoice)
{
    auto dlg = dialog(item);
    KRVCustomComboBox *box = dlg->condition(QStringLiteral("tracker"))->trackerBox;
    dlg->setTrackers({QStringLiteral("张三"), QStringLiteral("李四")});
    box->setCurrentIndex(1);
    dlg->setTrackers({QStringLiteral("王五"), QStringLiteral("李四")});
    EXPECT_EQ(box->currentText(), QStringLiteral("李四"));
    dlg->setTrackers({QStringLiteral("Zhao"), QStringLiteral("王五")});
    EXPECT_EQ(box->currentText(), QStringLiteral("Zhao"));
    dlg->setTrackers({QStringLiteral("zhao")}); // case counts
    EXPECT_EQ(box->currentText(), QStringLiteral("zhao"));
    dlg->setTrackers({});
    EXPECT_EQ(box->count(), 0);
}

TEST_F(MatterFilterDialogTest, AnItemWithoutProceduresHasNoTrackingConditions)
{
    const QVTRecord bare = data.addCraft(QStringLiteral("空事项"), QStringLiteral("TrackItem"), 0, 2);
    auto dlg = dialog(bare);
    EXPECT_EQ(dlg->conditions().size(), 4);
    EXPECT_EQ(dlg->condition(QStringLiteral("tracker")), nullptr);
    dlg->setTrackers({QStringLiteral("张三")});
    dlg->slotTrackInfoSelectAllPBtn_clicked();
    EXPECT_TRUE(dlg->filterText().isEmpty());
}

TEST_F(MatterFilterDialogTest, Screenshot)
{
    auto dlg = dialog(item);
    dlg->setTrackers({QStringLiteral("张三"), QStringLiteral("李四")});
    dlg->condition(QStringLiteral("code"))->checkBox->setChecked(true);
    dlg->condition(QStringLiteral("code"))->textEdit->setText(QStringLiteral("ZJ-01"));
    dlg->condition(QStringLiteral("plan_end_date"))->checkBox->setChecked(true);
    dlg->show();
    QApplication::processEvents();
    const QImage picture = dlg->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(750, 600));
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-condition-filter.png"))));
}
