#pragma once
#include <QDialog>
#include <QList>
#include <QSet>

// The one-click dialog's side of "UserQuillonCmd": asks for elements, is
// given the picked ones, settles its unsaved changes, and closes.
class FakeOneClickDialog : public QDialog
{
    Q_OBJECT
public:
    QSet<quint64> relationNodes;
    int given = 0;
    // Answers of settleUnsavedChanges, in turn (true once they run out),
    // and what it was asked.
    QList<bool> settleAnswers;
    QList<bool> settleAsked;

    Q_INVOKABLE bool settleUnsavedChanges(bool mayCancel)
    {
        settleAsked.append(mayCancel);
        return settleAnswers.isEmpty() ? true : settleAnswers.takeFirst();
    }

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
