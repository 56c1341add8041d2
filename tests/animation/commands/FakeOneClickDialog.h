#pragma once
#include <QDialog>
#include <QList>
#include <QSet>

// The one-click dialog's side of "UserQuillonCmd": asks for elements, is
// given the picked ones, and closes.
class FakeOneClickDialog : public QDialog
{
    Q_OBJECT
public:
    QSet<quint64> relationNodes;
    int given = 0;

signals:
    void sigSelectNode(const QList<quint64> &ids);
    void sigClose();

public slots:
    void SetRelationNode(const QSet<quint64> &ids)
    {
        relationNodes = ids;
        ++given;
    }
};
