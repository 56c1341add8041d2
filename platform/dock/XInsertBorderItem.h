#pragma once
#include "XLayoutOperation.h"

// Inserts the item along the right border of the whole dock area.
class XInsertBorderItem : public XLayoutOperation
{
    Q_OBJECT
public:
    explicit XInsertBorderItem(const QString &keyId, QObject *parent = nullptr) : XLayoutOperation(keyId, parent) {}
};
