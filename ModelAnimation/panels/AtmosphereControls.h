#pragma once
// The sky controls shared by the background dialog and the atmosphere
// widget: sun direction, sun energy, scattering, clouds and the quick
// settings, with the object names both forms use.
#include "SkyDataValues.h"

#include <QString>

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;
class QWidget;

struct AtmosphereControls
{
    // The dialog has a ground-colour row and the scattering captions
    // "太阳大小"/"天空色调"/"天空亮度"; the widget has "米氏"/"瑞利"/"伽马", no
    // ground row and its own slider look.
    enum class Form { Dialog, Widget };

    // Adds the four groups and the reset button to the layout.
    void build(QWidget *owner, QVBoxLayout *layout, Form form);

    vgx::CVec3f sunDirection() const;
    // Direction, energy, scattering and clouds from the controls (colours
    // not included).
    void applyTo(vgx::CSkyAtmosphere *sky) const;
    // Sets X, Y, Z and then the seven sliders in that order; each change
    // runs its slot.
    void setControls(const SkyDataValues::Atmosphere &a);

    static QString colourStyle(quint32 argb);

    QGroupBox *sunGroupBox = nullptr, *scatterGroupBox = nullptr, *cloudGroupBox = nullptr,
              *fastSettingGroupBox = nullptr;
    QDoubleSpinBox *sunDirSpinX = nullptr, *sunDirSpinY = nullptr, *sunDirSpinZ = nullptr;
    QSlider *sunEnergySlider = nullptr, *mieSlider = nullptr, *rayleighSlider = nullptr, *gammaSlider = nullptr,
            *cloudCoverSlider = nullptr, *cloudScaleSlider = nullptr, *cloudWeightSlider = nullptr;
    QLabel *sunEnergyNumLabel = nullptr, *mieNumLabel = nullptr, *rayleighNumLabel = nullptr,
           *gammaNumLabel = nullptr, *cloudCoverNumLabel = nullptr, *cloudScaleNumLabel = nullptr,
           *cloudWeightNumLabel = nullptr;
    QPushButton *cloudColorButton = nullptr, *groundColorButton = nullptr;
    QPushButton *fastMorningButton = nullptr, *fastNoonButton = nullptr, *fastDuskButton = nullptr,
                *fastOvercastButton = nullptr, *resetButton = nullptr;
};
