/*
 * Lets the user try out a background on a built-in preview. Corner and cloud colours are kept in
 * members, while the sun, scattering, gamma and cloud shape values are read from the controls.
 * Slots react to user input and pass the result to the preview's viewport or to its sky renderer.
 */
#pragma once
#include "AtmosphereControls.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class ViewerBase;

namespace vgx {
class CSkyAtmosphere;
}

// A self-contained background editor with a preview of its own: a colour
// page (one colour or a four-corner gradient) and an atmosphere page. It
// keeps no settings of the animation and reports nothing.
class BackgroundTypeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BackgroundTypeWidget(QWidget *parent = nullptr);
    ~BackgroundTypeWidget() override;

    // 0 colour, 1 atmosphere.
    int kind() const { return m_kind; }
    ViewerBase *preview() const { return m_viewer; }
    // Null if the preview's viewport supplied no sky of this class when the atmosphere kind was
    // last applied.
    vgx::CSkyAtmosphere *skyRenderer() const { return m_sky; }

public slots:
    void slotBckgTypeChanged(int iIndex, bool bSwitch);
    // The index is that of the colour combo box: 0 for one colour, 1 for the gradient.
    void slotBckTypeChanged(int index);
    void slotEditTopLeftClr();
    void slotEditTopRightClr();
    void slotEditBottomLeftClr();
    void slotEditBottomRightClr();
    void slotResetColor();
    // The value arguments of the sky slots are raw slider positions.
    void slotSunEnergyChanged(int value);
    void slotSunDirectionChanged();
    void slotKMieChanged(int value);
    void slotKRayleighChanged(int value);
    void slotGammaChanged(int value);
    void slotCloudColorChanged();
    void slotCloudCoverChanged(int value);
    void slotCloudScaleChanged(int value);
    void slotCloudWeightChanged(int value);
    void slotResetDefaultAtmosphereSettings();
    void slotFastMorning();
    void slotFastNoon();
    void slotFastDusk();
    void slotFastOvercast();

private:
    void initUi();
    void initConnections();
    void updateBackground();
    void applyAtmosphere();
    void applyPreset(const SkyDataValues::Atmosphere &a);
    void editCorner(quint32 &colour);
    void setCloudColour(quint32 argb);
    void redraw();

    // Also the page index and the id of the checked button.
    int m_kind = 1;
    // Packed ARGB; also the colour used when a single colour is chosen.
    quint32 m_topLeft = SkyDataValues::kTopLeft;
    quint32 m_topRight = SkyDataValues::kTopRight;
    quint32 m_bottomLeft = SkyDataValues::kBottomLeft;
    quint32 m_bottomRight = SkyDataValues::kBottomRight;
    quint32 m_cloud = SkyDataValues::kWhite; // shown by cloudColorButton
    vgx::CSkyAtmosphere *m_sky = nullptr;    // not owned; kept in the colour kind
    // A child of this widget, yet deleted explicitly in the destructor.
    ViewerBase *m_viewer = nullptr;

    QButtonGroup *m_kindGroup = nullptr;
    QComboBox *m_colourKind = nullptr;
    // Top left, top right, bottom left, bottom right; m_corners uses the same order.
    QLabel *m_swatches[4] = {};
    QPushButton *m_corners[4] = {};
    QPushButton *m_resetColour = nullptr;
    QWidget *m_atmosphereForm = nullptr;
    AtmosphereControls m_controls;
    QStackedWidget *m_pages = nullptr;
};
