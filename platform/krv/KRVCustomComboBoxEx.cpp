#include "KRVCustomComboBoxEx.h"

#include <QPointer>
#include <QTimer>

KRVCustomComboBoxEx::KRVCustomComboBoxEx(QWidget *parent) : KRVCustomComboBox(parent)
{
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { m_chosen = true; });
}

void KRVCustomComboBoxEx::setHasBorder(bool on)
{
    m_hasBorder = on;
    setFrame(on);
    setStyleSheet(on ? QString() : QStringLiteral("QComboBox { border: none; }"));
}

void KRVCustomComboBoxEx::showPopup()
{
    m_popupOpen = true;
    m_chosen = false;
    KRVCustomComboBox::showPopup();
}

void KRVCustomComboBoxEx::hidePopup()
{
    KRVCustomComboBox::hidePopup();
    if (!m_popupOpen)
        return;
    m_popupOpen = false;
    // A click on an entry reports activated around the closing; look once
    // the event is done so that each closing reports one of the two.
    QPointer<KRVCustomComboBoxEx> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_chosen)
            emit self->onSetCurrentIndex(self->currentIndex());
    });
}
