#pragma once
// Presses the cancel button of the window named `name` as soon as it shows
// (the work it watches has not started yet), while installed.
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QString>

class CancelOnShow : public QObject
{
public:
    explicit CancelOnShow(const QString &name) : m_name(name) { QCoreApplication::instance()->installEventFilter(this); }
    ~CancelOnShow() override { QCoreApplication::instance()->removeEventFilter(this); }

    int shown = 0;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == m_name) {
            ++shown;
            if (auto *b = o->findChild<QPushButton *>())
                b->click();
        }
        return false;
    }

private:
    QString m_name;
};
