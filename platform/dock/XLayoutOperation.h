#pragma once
// Changes to an applied dock layout: insert an item beside a placed one, or
// at the border of the whole area.
#include <QObject>
#include <QString>

class XLayoutOperation : public QObject
{
    Q_OBJECT
public:
    QString keyId() const { return m_keyId; }

protected:
    XLayoutOperation(const QString &keyId, QObject *parent) : QObject(parent), m_keyId(keyId) {}

private:
    QString m_keyId;
};
