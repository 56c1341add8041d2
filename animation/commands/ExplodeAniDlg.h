#pragma once
#include <AniAction.h>

#include <vgx/CVec3.h>

#include <QDialog>
#include <QVector>

class ExplodeActionElementView;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Settings of the explode-and-assemble animation: the camera's orbit,
// the explosion's direction and ratio, how long the elements stay apart,
// the distance bands of the assembly and their time, and whether the
// elements hide while apart. OK, Cancel and the close button hide it and
// emit sigFinish; the last position and size of a closed dialog are kept
// for the next one.
class ExplodeAniDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ExplodeAniDlg(QWidget *parent = nullptr);
    ~ExplodeAniDlg() override;

    int cameraSpeed() const;
    int cameraHeight() const;
    int cameraRadius() const;
    int explodeRate() const;
    int tolerance() const;
    // Seconds as typed, in ms.
    int stopTime() const;
    // As stopTime, with 0 read as 10 ms.
    int timeLast() const;
    bool isFadeInOut() const;
    int orderType() const;
    vgx::CVec3f explodeDirection() const;

    void setCameraDefaults(int speed, int height, int radius);
    void setNodes(const QVector<AniNodePtr> &nodes);

    // Widgets by their object names (for the command and the tests).
    QLineEdit *m_cameraSpeed = nullptr;
    QLineEdit *m_cameraHeight = nullptr;
    QLineEdit *m_cameraRadius = nullptr;
    QPushButton *m_btnSelTarget = nullptr;
    QComboBox *m_cmbExplodeDir = nullptr;
    QLineEdit *m_explodeRate = nullptr;
    QLineEdit *m_stopTime = nullptr;
    QComboBox *m_cmbOrderType = nullptr;
    QLineEdit *m_tolerance = nullptr;
    QLineEdit *m_timeLast = nullptr;
    QCheckBox *m_checkFadeInOut = nullptr;
    QPushButton *m_preView = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *widget_3 = nullptr;
    ExplodeActionElementView *m_pRelationElementView = nullptr;

signals:
    void sigUpdateRadius();
    void sigAdjustTarget();
    void sigPreView(bool preView);
    void sigFinish();

public slots:
    void slotOk();
    void slotCancel();
    void slotUpdateRadius();
    void slotAdjustTarget();
    void slotPreView();
    void slotOrderTypeChanged(int n);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupUi();
    void retranslateUi();
};
