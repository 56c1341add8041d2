/*
 * Answers modal dialogs from a 10 ms timer, which keeps firing in a dialog's own event loop while
 * the test waits for it to close. Answers are used first in, first out.
 */
#include "ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

ModalAnswers::ModalAnswers()
    : m_timer(new QTimer)
{
    m_timer->setInterval(10);
    QObject::connect(m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer->start();
}

ModalAnswers::~ModalAnswers()
{
    delete m_timer;
}

void ModalAnswers::yes()
{
    push([](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            QAbstractButton *b = box->button(QMessageBox::Yes);
            if (!b)
                b = box->button(QMessageBox::Ok);
            if (b)
                b->click();
            else
                box->accept();
        }
    });
}

void ModalAnswers::no()
{
    push([](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            if (QAbstractButton *b = box->button(QMessageBox::No))
                b->click();
            else
                box->reject();
        }
    });
}

void ModalAnswers::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
        return;
    // The text is read before an answer can close the box.
    if (auto *box = qobject_cast<QMessageBox *>(w))
        texts << box->text();
    // A queued answer is used up by whichever modal widget comes first; one from yes() or no()
    // leaves a dialog that is no QMessageBox open.
    if (!m_answers.isEmpty()) {
        m_answers.takeFirst()(w);
    } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
        box->accept(); // an unexpected box: closed, its text kept
    }
}
