#pragma once
// Removes the current row's record from its table; the next row (or the
// one before, or the parent) becomes current.
#include "QVTDataSourceAction.h"

class QVTDeleteAction : public QVTDataSourceAction
{
    Q_OBJECT
public:
    explicit QVTDeleteAction(QObject *parent = nullptr) : QVTDataSourceAction(parent) {}
    QVTDeleteAction(const QString &text, QObject *parent) : QVTDataSourceAction(text, parent) {}
    QVTDeleteAction(const QIcon &icon, const QString &text, QObject *parent) : QVTDataSourceAction(icon, text, parent) {}
    bool execute() override;
    bool canExecute() const override;
};
