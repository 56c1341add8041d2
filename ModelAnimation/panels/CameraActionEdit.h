#pragma once

#include "AnimationEditBasic.h"

#include <QMainWindow>

#include <cstddef>

class QListWidget;
class QListWidgetItem;
class QPushButton;

// Property panel of the camera action: one entry per camera position (key
// frame) to jump to or delete. Positions are added in the action editor.
class CameraActionEdit : public QMainWindow, public AnimationEditBasic
{
    Q_OBJECT
public:
    enum { TimeRole = Qt::UserRole + 1 };

    explicit CameraActionEdit(QWidget *parent = nullptr);
    ~CameraActionEdit() override;

    void setAniAction(AniAction *action) override;

    QListWidget *positionList() const { return m_lwCameraPos; }
    QPushButton *deleteButton() const { return m_btnDelCameraPos; }
    AniNameTimeSubWidget *nameTime() const { return m_nameTimeWidget; }

signals:
    void sigSetKeyFrameIndicator(size_t ms);

public slots:
    void CurrentCameraPosChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void SelectedCameraPosChanged();
    void DeleteCameraPosClicked();

private:
    AniNameTimeSubWidget *m_nameTimeWidget = nullptr;
    QListWidget *m_lwCameraPos = nullptr;
    QPushButton *m_btnDelCameraPos = nullptr;
};
