#include "CustomDateWidget.h"
#include "RotateButton.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QStyle>
#include <QVariant>
#include <QVBoxLayout>

CustomDateWidget::CustomDateWidget(QWidget *parent) : QPushButton(parent)
{
    ensureRecordPanelResources();
    setIcon(QIcon(QStringLiteral(":/Res/Pic/calendar.png")));
    m_popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &CustomDateWidget::pickDate);
    connect(this, &QPushButton::clicked, this, &CustomDateWidget::showPopup);
    updateText();
}

void CustomDateWidget::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    updateText();
}

void CustomDateWidget::setDate(const QString &isoDate)
{
    const QDate d = QDate::fromString(isoDate, Qt::ISODate);
    m_date = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    updateText();
}

void CustomDateWidget::showPopup()
{
    const QDate d = QDate::fromString(m_date, Qt::ISODate);
    m_calendar->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

void CustomDateWidget::pickDate(const QDate &date)
{
    m_popup->hide();
    if (!date.isValid())
        return;
    m_lastDate = m_date;
    setDate(date.toString(QStringLiteral("yyyy-MM-dd")));
    emit sigSelected();
}

void CustomDateWidget::updateText()
{
    setText(m_date.isEmpty() ? m_placeholder : m_date);
    const bool empty = m_date.isEmpty();
    if (property("empty").toBool() != empty || styleSheet().isEmpty()) {
        setProperty("empty", empty);
        if (styleSheet().isEmpty())
            setStyleSheet(QStringLiteral("QPushButton{background:transparent;border-radius:4px;padding:2px 4px;"
                                         "color: rgb(255, 255, 255);border:1px solid rgb(221,221,221);}"
                                         "QPushButton[empty=\"true\"]{color: rgb(187, 187, 187);}"
                                         "QPushButton:hover{border:1px solid rgb(187,187,187);}"));
        style()->unpolish(this);
        style()->polish(this);
    }
}
