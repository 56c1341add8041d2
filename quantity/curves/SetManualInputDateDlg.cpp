/*
 * Lets the user pick two dates and accepts them only as an ordered pair. The constructor places
 * the widgets and then calls init, which needs them to exist, to load the given dates and connect
 * the buttons. An edit standing at its minimum date means "no date", both when loading and when OK
 * reads the edits back. The chosen dates start as the given ones and are replaced on OK, so a
 * caller should take them after the dialog was accepted.
 */
#include "SetManualInputDateDlg.h"

#include <MessageBoxes.h>

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

SetManualInputDateDlg::SetManualInputDateDlg(const QDate &start, const QDate &end, QWidget *parent)
    : QDialog(parent), m_start(start), m_end(end)
{
    setObjectName(QStringLiteral("SetManualInputDateDlg"));
    setWindowTitle(QStringLiteral("批量设定时间"));
    resize(427, 144);
    QFont small(QStringLiteral("Algerian"), 8);
    label = new QLabel(QStringLiteral("批量设定时间："), this);
    label->setGeometry(11, 41, 81, 16);
    label_2 = new QLabel(QStringLiteral("起："), this);
    label_2->setFont(small);
    label_2->setGeometry(100, 40, 24, 16);
    m_startDate = new QDateEdit(this);
    m_startDate->setObjectName(QStringLiteral("m_startDate"));
    m_startDate->setGeometry(119, 41, 91, 20);
    label_3 = new QLabel(QStringLiteral("至："), this);
    label_3->setFont(small);
    label_3->setGeometry(220, 40, 24, 16);
    m_endDate = new QDateEdit(this);
    m_endDate->setObjectName(QStringLiteral("m_endDate"));
    m_endDate->setGeometry(240, 40, 91, 20);
    m_btnOK = new QPushButton(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_btnOK->setGeometry(280, 100, 51, 23);
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnCancel->setGeometry(350, 100, 51, 23);
    init();
}

// Qt shows the special text while an edit is at its minimum. The text is a blank, not an empty
// string, because an empty one turns the feature off. The minimum is set before the dates, since
// an invalid start or end is loaded as that minimum.
void SetManualInputDateDlg::init()
{
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    for (QDateEdit *e : {m_startDate, m_endDate}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // An empty text stands for "no date".
        e->setSpecialValueText(QStringLiteral(" "));
        e->setMinimumDate(QDate(1900, 1, 1));
    }
    m_startDate->setDate(m_start.isValid() ? m_start : m_startDate->minimumDate());
    m_endDate->setDate(m_end.isValid() ? m_end : m_endDate->minimumDate());
    m_chosenStart = m_start;
    m_chosenEnd = m_end;
    connect(m_btnOK, &QPushButton::clicked, this, &SetManualInputDateDlg::slotsBtnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &SetManualInputDateDlg::slotsBtnCancel);
}

void SetManualInputDateDlg::slotsBtnOK()
{
    // Reverses the mapping of init: 1900-01-01 gives a null date, so that day itself cannot be
    // chosen.
    auto chosen = [](const QDateEdit *e) { return e->date() == e->minimumDate() ? QDate() : e->date(); };
    m_chosenStart = chosen(m_startDate);
    m_chosenEnd = chosen(m_endDate);
    // Either date missing is refused: nothing could be filled.
    if (!m_chosenStart.isValid() || !m_chosenEnd.isValid()) {
        showInformation(QStringLiteral("请选择日期!"), this);
        return;
    }
    // Equal dates pass, giving a range of one day; a refusal leaves the dialog open for
    // correction.
    if (m_chosenStart > m_chosenEnd) {
        showInformation(QStringLiteral("结束时间必须大于等于开始时间!"), this);
        return;
    }
    accept();
}

void SetManualInputDateDlg::slotsBtnCancel()
{
    reject();
}
