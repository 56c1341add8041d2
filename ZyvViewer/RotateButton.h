#pragma once
// A tool button whose drop-down arrow icon turns by its "rotation" property.
#include <QToolButton>

// Registers the pictures and grid layouts of the record panels.
void ensureRecordPanelResources();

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
