#pragma once
// A small project for the bill-quantity window: two buildings, two bill
// items reached by two elements of one task, a bill item related without
// model elements to a second task, norm items with labour, material and
// machine resources. Prompts and save dialogs are answered by the fixture.
#include "../QuantityFixture.h"

#include <BillTotals.h>

#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QImage>
#include <QStringList>

#include <functional>

class PXMSeniorQueryBillQuantityWgt;

namespace quantitytest {

// While installed: every dialog that shows is handed to the callback (the
// dialog is laid out and painted by then) and closed with reject.
class CloseDialogsOnShow : public QObject
{
public:
    explicit CloseDialogsOnShow(std::function<void(QDialog *)> seen = nullptr) : m_seen(std::move(seen))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CloseDialogsOnShow() override { QCoreApplication::instance()->removeEventFilter(this); }
    QStringList titles;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::function<void(QDialog *)> m_seen;
};

class BillQtyFixture : public QuantityFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Elements 1 and 2 in task 1 (2024-03-04 to 03-08); bill 3 without
    // model elements in task 2 (2024-03-05 to 03-06).
    void buildProject();
    // The window's refresh of a stale page over the whole of March.
    void refresh(PXMSeniorQueryBillQuantityWgt &page);
    // The record list's rows as a list.
    static QList<QVTRecord> rows(const QVTTable &t, const QString &filter = QString());

    QDate march1{2024, 3, 1}, march31{2024, 3, 31};
    ElementSet elements;
    QStringList prompts;
    QString savePath;      // what the save dialog answers ("" = cancelled)
    QStringList saveAsked; // caption|proposed|filter of every dialog
};

} // namespace quantitytest
