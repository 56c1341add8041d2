#pragma once
// Inserts an item beside one already placed.
#include "XLayoutOperation.h"

class XInsertItem : public XLayoutOperation
{
    Q_OBJECT
public:
    // Where the new item goes relative to the reference item.
    enum Position { Left = 0, Top = 1, Right = 2, Bottom = 3, Center = 4 };

    XInsertItem(const QString &keyId, const QString &referenceKeyId, int position, QObject *parent = nullptr)
        : XLayoutOperation(keyId, parent), m_referenceKeyId(referenceKeyId), m_position(position)
    {
    }
    QString referenceKeyId() const { return m_referenceKeyId; }
    int position() const { return m_position; }

private:
    QString m_referenceKeyId;
    int m_position;
};
