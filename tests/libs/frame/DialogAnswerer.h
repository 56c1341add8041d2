/*
 * A 10 ms timer polls for the active modal MsgDialog, stores what it shows and then answers it.
 * The timer fires inside the dialog's own event loop, so the answerer has to exist before a
 * blocking dialog starts and must live on the GUI thread.
 */
#pragma once
// Answers the message dialogs that run while it lives: records each one's
// title and message and presses the next planned button (OK by default).
#include "MsgDialog.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "ModalWidget.h"

namespace frametest {

enum class Answer { Ok, Cancel, CloseButton, Escape, WindowClose };

inline void answerDialog(MsgDialog *dialog, Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_ok")), Qt::LeftButton);
        break;
    case Answer::Cancel:
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_cancel")), Qt::LeftButton);
        break;
    case Answer::CloseButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_close")), Qt::LeftButton);
        break;
    case Answer::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case Answer::WindowClose:
        dialog->close();
        break;
    }
}

// Counts only ModalWidget objects that are top-level windows; one embedded in another widget is
// not seen.
inline int visibleOverlays()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ModalWidget *>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(QList<Answer> plan = {}) : m_plan(plan)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
        m_timer.start();
    }

    QStringList titles;
    QStringList messages;
    // Overlays visible while each dialog was running.
    QList<int> overlaysWhileShown;
    // Each dialog's icon as shown (the pixmap's own image, unconverted), read
    // before the answer closes it.
    QList<QImage> icons;

private:
    void poll()
    {
        auto *dialog = qobject_cast<MsgDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == m_last)
            return;
        // Marked as handled before the answer is given, since a dialog may still be visible at the
        // next tick, or the answer itself may run events that call poll again.
        m_last = dialog;
        titles << dialog->findChild<QLabel *>(QStringLiteral("label_title"))->text();
        messages << dialog->findChild<QLabel *>(QStringLiteral("label_info"))->text();
        overlaysWhileShown << visibleOverlays();
        const QPixmap *icon = dialog->findChild<QLabel *>(QStringLiteral("label_Icon"))->pixmap();
        // A dialog without an icon still adds an empty image, so the four lists keep one entry per
        // dialog in the same order.
        icons << (icon ? icon->toImage() : QImage());
        const Answer answer = m_plan.isEmpty() ? Answer::Ok : m_plan.takeFirst();
        answerDialog(dialog, answer);
    }

    QList<Answer> m_plan;
    QTimer m_timer;
    // Clears itself when the dialog is deleted, so a new dialog at the same address is not taken
    // for the old one.
    QPointer<MsgDialog> m_last;
};

} // namespace frametest
