#pragma once
// Moves the current row one place up among its siblings, exchanging the
// order field ("order_no") with the row above.
#include "QVTDataSourceAction.h"

class QVTMoveUpAction : public QVTMoveAction
{
    Q_OBJECT
public:
    explicit QVTMoveUpAction(QObject *parent = nullptr) : QVTMoveAction(-1, parent) {}
    QVTMoveUpAction(const QString &text, QObject *parent) : QVTMoveAction(-1, parent) { setText(text); }
    QVTMoveUpAction(const QIcon &icon, const QString &text, QObject *parent) : QVTMoveAction(-1, parent)
    {
        setIcon(icon);
        setText(text);
    }
};
