/*
 * Answers dialogs and prompts in place of a user and builds the project that the window and page
 * tests calculate on. SetUp installs hooks that record prompts and save requests in the fixture's
 * lists, and TearDown removes them again. A test calls buildProject once to fill the tables and
 * the element set, then refresh to bring a page through a whole calculation. Dialogs are handled
 * separately by an event filter that notes the title and rejects the dialog.
 */
#include "BillQtyFixture.h"

#include <KRVMessages.h>
#include <PXMSeniorQueryBillQuantityWgt.h>
#include <WindowHelpers.h>

namespace quantitytest {

bool CloseDialogsOnShow::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Show) {
        if (auto *dlg = qobject_cast<QDialog *>(o)) {
            titles << dlg->windowTitle();
            // The call is queued because the Show event is still being delivered here; rejecting
            // at once would close the dialog before it is up. With the dialog as context, the call
            // is dropped if the dialog dies first.
            QMetaObject::invokeMethod(
                dlg,
                [this, dlg] {
                    if (m_seen)
                        m_seen(dlg);
                    dlg->reject();
                },
                Qt::QueuedConnection);
        }
    }
    // The event is passed on, since the dialog has to process its own Show.
    return false;
}

void BillQtyFixture::SetUp()
{
    QuantityFixture::SetUp();
    setPromptHook([this](const QString &text, bool, QWidget *) { prompts << text; });
    setSaveFileNameHook([this](QWidget *, const QString &caption, const QString &proposed, const QString &filter) {
        saveAsked << caption + QLatin1Char('|') + proposed + QLatin1Char('|') + filter;
        return savePath;
    });
}

void BillQtyFixture::TearDown()
{
    // The hooks capture this fixture, so they must go before it does.
    setPromptHook(nullptr);
    setSaveFileNameHook(nullptr);
    QuantityFixture::TearDown();
}

QList<QVTRecord> BillQtyFixture::rows(const QVTTable &t, const QString &filter)
{
    QList<QVTRecord> out;
    const QVTRecordList l = t.createRecordList(filter);
    for (int i = 0; i < l.count(); ++i)
        out << l.at(i);
    return out;
}

void BillQtyFixture::buildProject()
{
    add(main("building"), 1, {{"name", "B1"}});
    add(main("building"), 2, {{"name", "B2"}});
    add(main("floor"), 1, {{"name", "F1"}, {"building_id", 1}});
    add(main("floor"), 2, {{"name", "F2"}, {"building_id", 2}});
    budgetFile(1, 1);
    add(consult("bqitem"), 1,
        {{"budget_file_id", 1}, {"code", "010101"}, {"name", "挖土方"}, {"unit", "m3"}, {"quantity", 10.0},
         {"price", 2.0}, {"bq_type", 1}});
    // Texts that a spreadsheet would take for formulas.
    add(consult("bqitem"), 2,
        {{"budget_file_id", 1}, {"code", "=1+1"}, {"name", "RGF*10%"}, {"unit", "m2"}, {"quantity", 6.0},
         {"price", 1.0}, {"bq_type", 1}});
    scope(1);
    scope(2);
    relate(1, 1, 1, QStringLiteral("V"));
    relate(2, 2, 2, QStringLiteral("V"));
    Edo *e1 = element(1, 1000);
    quantity(e1, QStringLiteral("V"), 4);
    Edo *e2 = element(2, 1000);
    e2->setFloor(2);
    quantity(e2, QStringLiteral("V"), 6);
    scopeEdo(0, 1, 1);
    scopeEdo(0, 1, 2);
    // Element 2 serves both scopes: bill 1 is reached by elements 1 and 2 (4 + 6 = 10), bill 2 by
    // element 2 alone (6).
    scopeEdo(0, 2, 2);
    norm(50, 1, 2.0);
    resource(70, 1, 100.0, QStringLiteral("工日"));
    resource(71, 2, 50.0, QStringLiteral("t"));
    usage(0, 50, 70, 0.5);
    usage(0, 50, 71, 0.25);
    task(1, "2024-03-04", "2024-03-08", "2024-03-11", "2024-03-15");
    taskEdo(0, 1, 1);
    taskEdo(0, 1, 2);
    // Without model elements: bill 3 in task 2.
    task(2, "2024-03-05", "2024-03-06");
    add(consult("bqitem"), 3,
        {{"budget_file_id", 1}, {"code", "N1"}, {"wbs", "W"}, {"name", "无模型"}, {"unit", "m"}, {"quantity", 5.0},
         {"price", 3.0}});
    noModelBill(61, 2, 3, 5.0);
    norm(53, 3, 1.0);
    resource(72, 3, 20.0, QStringLiteral("台班"));
    usage(0, 53, 72, 2.0);
    // Runs after the elements exist, so that the index covers them.
    indexElements();
    elements = {{1, e1}, {2, e2}};
}

void BillQtyFixture::refresh(PXMSeniorQueryBillQuantityWgt &page)
{
    page.clearResults();
    page.calculate(&elements, nullptr);
    // Calculating leaves the stale mark to the caller, and the no-model rows are cleared before
    // the date range adds them.
    page.setStale(false);
    page.clearNoModelResults();
    page.applyDateRange(march1, march31);
}

} // namespace quantitytest
