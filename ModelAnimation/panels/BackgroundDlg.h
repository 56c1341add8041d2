#pragma once
#include "AtmosphereControls.h"

#include <QDialog>

class AniActionManager;
class ModelViewerWidget;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class ViewerBase;

namespace Json {
class Value;
}
namespace vgx {
class CSkyAtmosphere;
}

// "背景设置": the animation's background as a sky or as one colour or a
// four-corner gradient, with a live preview of its own. The workspace view
// is only touched after the dialog was accepted.
class BackgroundDlg : public QDialog
{
    Q_OBJECT
public:
    explicit BackgroundDlg(QWidget *parent = nullptr);
    ~BackgroundDlg() override;

    // Builds the form and loads the settings (null: the system defaults).
    // Called once, before the dialog is shown.
    void initFromSkyData(const Json::Value &settings);
    // All eighteen members from the controls, whatever the mode.
    void writeSkyData(Json::Value &settings) const;

    // The workspace's background command: runs the dialog on a copy of the
    // document's settings; when accepted applies the result to the view and
    // keeps it in the document (no undo step, not marked modified).
    // Returns whether it was accepted.
    static bool editBackground(AniActionManager &document, ModelViewerWidget &view);

    ViewerBase *preview() const { return m_viewer; }
    // The preview's sky while in sky mode, null in colour mode.
    vgx::CSkyAtmosphere *skyRenderer() const { return m_sky; }

public slots:
    void slotColorMode();
    void slotSkyMode();
    void slotBckTypeChanged();
    void slotEditTopLeftClr();
    void slotEditTopRightClr();
    void slotEditBottomLeftClr();
    void slotEditBottomRightClr();
    void slotResetColor();
    void slotSunDirectionChanged();
    void slotSunEnergyChanged(int value);
    void slotKMieChanged(int value);
    void slotKRayleighChanged(int value);
    void slotGammaChanged(int value);
    void slotCloudCoverChanged(int value);
    void slotCloudScaleChanged(int value);
    void slotCloudWeightChanged(int value);
    void slotCloudColorChanged();
    void slotGroundColorChanged();
    void slotFastMorning();
    void slotFastNoon();
    void slotFastDusk();
    void slotFastOvercast();
    void slotResetDefaultAtmosphereSettings();
    void slotOk();
    void slotCancel();

private:
    void buildForm();
    void connectForm();
    void updatePreview();
    void editCorner(quint32 &colour);
    void applyAtmosphere(const SkyDataValues::Atmosphere &a);
    void redrawPreview();
    void startPreviewRotation();

    bool m_built = false;
    quint32 m_topLeft = SkyDataValues::kTopLeft;
    quint32 m_topRight = SkyDataValues::kTopRight;
    quint32 m_bottomLeft = SkyDataValues::kBottomLeft;
    quint32 m_bottomRight = SkyDataValues::kBottomRight;
    quint32 m_cloud = SkyDataValues::kWhite;
    quint32 m_ground = SkyDataValues::kGround;
    vgx::CSkyAtmosphere *m_sky = nullptr; // not owned

    QRadioButton *m_radioBtnAtmosphere = nullptr;
    QRadioButton *m_radioBtnBkgColor = nullptr;
    QButtonGroup *buttonGroup = nullptr;
    QWidget *m_wgtColor = nullptr;
    QWidget *m_wgtSky = nullptr;
    QComboBox *m_pcbBckGroundType = nullptr;
    QLabel *m_plbTopLeftColor = nullptr, *m_plbTopRightColor = nullptr, *m_plbBottomLeftColor = nullptr,
           *m_plbBottomRightColor = nullptr;
    QPushButton *m_pbtnTopLeftColor = nullptr, *m_pbtnTopRightColor = nullptr, *m_pbtnBottomLeftColor = nullptr,
                *m_pbtnBottomRightColor = nullptr, *m_pbtnResetColor = nullptr;
    AtmosphereControls m_skyControls;
    ViewerBase *m_viewer = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
