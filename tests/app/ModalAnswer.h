#pragma once
// Answers the next modal dialog of the test: clicks a message-box button
// or rejects a dialog, and keeps the text of the box or message dialog.
// Dropping the answer stops waiting.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <memory>

struct ModalAnswer {
    QString text;
    bool seen = false;
    QTimer *timer = nullptr;
    ~ModalAnswer() { delete timer; }
};

// Polls until a modal widget shows, then answers it once.
inline std::shared_ptr<ModalAnswer> answerNextModal(QMessageBox::StandardButton button)
{
    auto answer = std::make_shared<ModalAnswer>();
    answer->timer = new QTimer;
    answer->timer->setInterval(10);
    std::weak_ptr<ModalAnswer> weak = answer;
    QObject::connect(answer->timer, &QTimer::timeout, [weak, button] {
        auto answer = weak.lock();
        QWidget *modal = QApplication::activeModalWidget();
        if (!answer || !modal)
            return;
        answer->timer->stop();
        answer->seen = true;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            answer->text = box->text();
            if (QAbstractButton *b = box->button(button))
                b->click();
            else
                box->reject();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            if (auto *info = dialog->findChild<QLabel *>(QStringLiteral("label_info")))
                answer->text = info->text();
            dialog->reject();
        }
    });
    answer->timer->start();
    return answer;
}
