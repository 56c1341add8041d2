/*
 * Asks for a start and an end date in two calendar edits and refuses to close with OK while they
 * are out of order. The edits themselves hold the result: startDate and endDate read them live, so
 * they also return changed dates after a cancel, and the caller has to look at the dialog's result
 * first.
 */
#include "TimeFilterWgt.h"

#include <MessageBoxes.h>

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// QDateEdit ignores an invalid date in setDate, so a null date leaves the edit at its default. The
// edit therefore holds a valid date whatever the caller passes.
QDateEdit *dateEdit(QWidget *parent, const QDate &date)
{
    auto *edit = new QDateEdit(parent);
    edit->setFixedSize(150, 25);
    edit->setCalendarPopup(true);
    edit->setDate(date);
    return edit;
}
} // namespace

TimeFilterWgt::TimeFilterWgt(const QDate &start, const QDate &end, QWidget *parent)
    : QDialog(parent), m_startEdit(dateEdit(this, start)), m_endEdit(dateEdit(this, end)), m_start(start), m_end(end)
{
    setWindowTitle(QStringLiteral("时间过滤"));
    // This call replaces all window flags, so Qt::Dialog is given again to keep the widget a
    // window of its own when it has a parent.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(250, 150);
    auto *row1 = new QHBoxLayout;
    row1->setSpacing(2);
    row1->addWidget(new QLabel(QStringLiteral("开始时间:"), this));
    row1->addWidget(m_startEdit);
    row1->addStretch();
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(2);
    row2->addWidget(new QLabel(QStringLiteral("完成时间:"), this));
    row2->addWidget(m_endEdit);
    row2->addStretch();
    auto *row3 = new QHBoxLayout;
    row3->setSpacing(5);
    row3->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("ok"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    row3->addWidget(ok);
    row3->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 10, 20);
    layout->setSpacing(10);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addStretch();
    layout->addLayout(row3);
    connect(ok, &QPushButton::clicked, this, &TimeFilterWgt::slotAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QDate TimeFilterWgt::startDate() const
{
    return m_startEdit->date();
}

QDate TimeFilterWgt::endDate() const
{
    return m_endEdit->date();
}

void TimeFilterWgt::slotAccept()
{
    // The same day in both edits is accepted.
    if (startDate() > endDate()) {
        showInformation(QStringLiteral("开始时间应小于等于完成时间!"), this);
        return;
    }
    accept();
}
