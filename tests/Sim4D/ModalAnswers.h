#pragma once
// Answers the next modal dialogs (message boxes and others) from a timer:
// each answer gets the dialog and closes it; the texts of the message
// boxes met are kept.
#include <QList>
#include <QStringList>
#include <functional>

class QWidget;

class ModalAnswers
{
public:
    using Answer = std::function<void(QWidget *dialog)>;
    ModalAnswers();
    ~ModalAnswers();
    void push(Answer answer) { m_answers.append(std::move(answer)); }
    // A message box answered with its Yes (or OK) button, or No.
    void yes();
    void no();
    QStringList texts;

private:
    void poll();
    QList<Answer> m_answers;
    class QTimer *m_timer;
};
