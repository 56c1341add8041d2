#pragma once
// Moves the current row one place down among its siblings, exchanging the
// order field ("order_no") with the row below.
#include "QVTDataSourceAction.h"

class QVTMoveDownAction : public QVTMoveAction
{
    Q_OBJECT
public:
    explicit QVTMoveDownAction(QObject *parent = nullptr) : QVTMoveAction(1, parent) {}
    QVTMoveDownAction(const QString &text, QObject *parent) : QVTMoveAction(1, parent) { setText(text); }
    QVTMoveDownAction(const QIcon &icon, const QString &text, QObject *parent) : QVTMoveAction(1, parent)
    {
        setIcon(icon);
        setText(text);
    }
};
