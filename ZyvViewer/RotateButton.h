#pragma once
// A tool button whose drop-down arrow icon turns by its "rotation" property.
#include <QToolButton>

// Registers the pictures and grid layouts of the record panels.
void ensureRecordPanelResources();

// The small hidden clear button a drop-down shows over its right end: a
// child of the owner (not a window of its own), so that it moves, hides and
// goes with the owner on every platform.
QToolButton *createClearButton(QWidget *owner, const QString &objectName);

class RotateButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(int rotation READ rotation WRITE setRotation)
public:
    explicit RotateButton(QWidget *parent = nullptr);
    int rotation() const { return m_rotation; }
    void setRotation(int degrees);

private:
    int m_rotation = 0;
};
