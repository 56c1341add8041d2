/*
 * Builds the sky controls into a caller's layout and moves values between them and a sky renderer.
 * build must run first, because the other non-static methods use the control pointers without
 * checking them. The struct connects no signals: the owner wires the public pointers to its own
 * slots. setControls fills the controls from a row of values, and applyTo reads the controls back
 * and sends the converted numbers to the renderer, so what is rendered is what the controls could
 * hold.
 */
#include "AtmosphereControls.h"

#include <vgx/CSky.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Used only for Form::Widget; the dialog keeps the application's slider look.
const char *kWidgetSliderStyle =
    "QSlider::groove:horizontal { height: 6px; background: transparent; }"
    "QSlider::sub-page:horizontal { height: 10px; background: rgb(200, 200, 200); }"
    "QSlider::add-page:horizontal { height: 10px; background: rgb(230, 230, 230); }"
    "QSlider::handle:horizontal { width: 10px; margin: -4px 0; background: rgb(190, 190, 190); }";

QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Giving the box to the grid's constructor installs the grid as the box's layout, so callers only
// add rows.
QGridLayout *groupGrid(QGroupBox *box, AtmosphereControls::Form form)
{
    auto *g = new QGridLayout(box);
    if (form == AtmosphereControls::Form::Widget)
        g->setHorizontalSpacing(30);
    return g;
}

// A slider 0..100 with its number label ("0" until it moves) in one row.
void sliderRow(QGridLayout *grid, QGroupBox *box, const char *captionName, const QString &text,
               const char *sliderName, QSlider *&slider, const char *labelName, QLabel *&label,
               AtmosphereControls::Form form)
{
    // Read once, before anything is added. The caption enlarges the grid, so a second rowCount()
    // for the slider would put it one row lower. In the sun group row 0 holds the direction, so
    // the energy slider goes to row 1.
    const int row = grid->rowCount();
    grid->addWidget(caption(box, captionName, text), row, 0);
    auto *h = new QHBoxLayout;
    slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QLatin1String(sliderName));
    slider->setRange(0, 100);
    if (form == AtmosphereControls::Form::Widget)
        slider->setStyleSheet(QLatin1String(kWidgetSliderStyle));
    label = new QLabel(QStringLiteral("0"), box);
    label->setObjectName(QLatin1String(labelName));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the right alignment this limits how much the slider's length shifts when the number
    // gains digits.
    label->setMinimumWidth(24);
    h->addWidget(slider, 1);
    h->addWidget(label);
    grid->addLayout(h, row, 1);
}

// One axis of the direction. The spin box clamps and rounds what it is given: 2 becomes 1, and
// 0.456 becomes 0.46.
QDoubleSpinBox *directionSpin(QWidget *parent, const char *name)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setFrame(false);
    s->setRange(-1, 1);
    s->setSingleStep(0.01);
    s->setDecimals(2);
    return s;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// Creates the widgets as children of owner or of a group box in it, so Qt deletes them with owner
// and the struct never does. The object names are the same in both forms; form changes captions,
// slider style, spacing and the ground row.
void AtmosphereControls::build(QWidget *owner, QVBoxLayout *layout, Form form)
{
    // The struct has no tr() of its own, so texts are looked up under the name of the form they
    // appear in, and one source text can have a different translation in each.
    const char *context = form == Form::Widget ? "AtmosphereSettingWidget" : "BackgroundDlg";
    const auto t = [context](const char *text) { return QCoreApplication::translate(context, text); };
    sunGroupBox = new QGroupBox(t("日光设置"), owner);
    sunGroupBox->setObjectName(QStringLiteral("sunGroupBox"));
    QGridLayout *sun = groupGrid(sunGroupBox, form);
    sun->addWidget(caption(sunGroupBox, "sunDirLabel", t("方向")), 0, 0);
    auto *dir = new QHBoxLayout;
    sunDirSpinX = directionSpin(sunGroupBox, "sunDirSpinX");
    sunDirSpinY = directionSpin(sunGroupBox, "sunDirSpinY");
    sunDirSpinZ = directionSpin(sunGroupBox, "sunDirSpinZ");
    dir->addWidget(new QLabel(QStringLiteral("X:"), sunGroupBox));
    dir->addWidget(sunDirSpinX);
    dir->addWidget(new QLabel(QStringLiteral("Y:"), sunGroupBox));
    dir->addWidget(sunDirSpinY);
    dir->addWidget(new QLabel(QStringLiteral("Z:"), sunGroupBox));
    dir->addWidget(sunDirSpinZ);
    sun->addLayout(dir, 0, 1);
    sliderRow(sun, sunGroupBox, "sunEnergyLabel", t("强度"), "sunEnergySlider", sunEnergySlider,
              "sunEnergyNumLabel", sunEnergyNumLabel, form);
    // Possible only after sliderRow, which creates the slider and stores it through its reference
    // parameter.
    sunEnergySlider->setMinimumWidth(220);
    layout->addWidget(sunGroupBox);

    const bool dialog = form == Form::Dialog;
    scatterGroupBox = new QGroupBox(t("散射常数"), owner);
    scatterGroupBox->setObjectName(QStringLiteral("scatterGroupBox"));
    QGridLayout *scatter = groupGrid(scatterGroupBox, form);
    sliderRow(scatter, scatterGroupBox, "mieConstantLabel", dialog ? t("太阳大小") : t("米氏"),
              "mieSlider", mieSlider, "mieNumLabel", mieNumLabel, form);
    sliderRow(scatter, scatterGroupBox, "rayleighConstantLabel",
              dialog ? t("天空色调") : t("瑞利"), "rayleighSlider", rayleighSlider,
              "rayleighNumLabel", rayleighNumLabel, form);
    sliderRow(scatter, scatterGroupBox, "gammaConstantLabel", dialog ? t("天空亮度") : t("伽马"),
              "gammaSlider", gammaSlider, "gammaNumLabel", gammaNumLabel, form);
    layout->addWidget(scatterGroupBox);

    cloudGroupBox = new QGroupBox(t("云层设置"), owner);
    cloudGroupBox->setObjectName(QStringLiteral("cloudGroupBox"));
    QGridLayout *cloud = groupGrid(cloudGroupBox, form);
    cloud->addWidget(caption(cloudGroupBox, "cloudColorLabel", dialog ? t("云色") : t("颜色")), 0, 0);
    cloudColorButton = button(cloudGroupBox, "cloudColorButton", QString());
    // The button shows its colour as its background. White is just the starting look; the owner
    // sets the style again when the colour changes.
    cloudColorButton->setStyleSheet(colourStyle(SkyDataValues::kWhite));
    cloud->addWidget(cloudColorButton, 0, 1);
    // In the widget form groundColorButton stays null, so shared code must not use it unchecked.
    // The row also shifts the sliders below: they start at row 2 in the dialog and at row 1 in the
    // widget.
    if (dialog) {
        cloud->addWidget(caption(cloudGroupBox, "cloudColorLabel_2", t("地色")), 1, 0);
        groundColorButton = button(cloudGroupBox, "groundColorButton", QString());
        groundColorButton->setStyleSheet(colourStyle(SkyDataValues::kWhite));
        cloud->addWidget(groundColorButton, 1, 1);
    }
    sliderRow(cloud, cloudGroupBox, "cloudCoverLabel", t("云量"), "cloudCoverSlider", cloudCoverSlider,
              "cloudCoverNumLabel", cloudCoverNumLabel, form);
    sliderRow(cloud, cloudGroupBox, "cloudScaleLabel", t("高度"), "cloudScaleSlider", cloudScaleSlider,
              "cloudScaleNumLabel", cloudScaleNumLabel, form);
    sliderRow(cloud, cloudGroupBox, "cloudWeightLabel", t("粒度"), "cloudWeightSlider", cloudWeightSlider,
              "cloudWeightNumLabel", cloudWeightNumLabel, form);
    layout->addWidget(cloudGroupBox);

    fastSettingGroupBox = new QGroupBox(t("快捷设置"), owner);
    fastSettingGroupBox->setObjectName(QStringLiteral("fastSettingGroupBox"));
    auto *fast = new QHBoxLayout(fastSettingGroupBox);
    fastMorningButton = button(fastSettingGroupBox, "fastMorningButton", t("清晨"));
    fastNoonButton = button(fastSettingGroupBox, "fastNoonButton", t("正午"));
    fastDuskButton = button(fastSettingGroupBox, "fastDuskButton", t("傍晚"));
    fastOvercastButton = button(fastSettingGroupBox, "fastOvercastButton", t("阴天"));
    for (QPushButton *b : {fastMorningButton, fastNoonButton, fastDuskButton, fastOvercastButton})
        fast->addWidget(b);
    layout->addWidget(fastSettingGroupBox);

    resetButton = button(owner, "resetButton", t("恢复系统默认设置"));
    layout->addWidget(resetButton);
}

// The three values go out as entered, without being scaled to unit length: 1, 1, 0 stays 1, 1, 0.
vgx::CVec3f AtmosphereControls::sunDirection() const
{
    return {float(sunDirSpinX->value()), float(sunDirSpinY->value()), float(sunDirSpinZ->value())};
}

// Does nothing without a sky, so a caller may pass null. The energy goes out as the plain slider
// number, while the other sliders pass through the conversions in SkyDataValues.
void AtmosphereControls::applyTo(vgx::CSkyAtmosphere *sky) const
{
    if (!sky)
        return;
    using namespace SkyDataValues;
    sky->SetSunDirection(sunDirection());
    sky->SetSunEnergy(float(sunEnergySlider->value()));
    sky->SetKMie(mieValue(mieSlider->value()));
    sky->SetKRayleigh(rayleighValue(rayleighSlider->value()));
    sky->SetGamma(gammaValue(gammaSlider->value()));
    sky->SetCloudCover(cloudCoverValue(cloudCoverSlider->value()));
    sky->SetNoiseScale(noiseScaleValue(cloudScaleSlider->value()));
    sky->SetNoiseWeight(noiseWeightValue(cloudWeightSlider->value()));
}

// Qt sends valueChanged only for a value that differs, so a control already at its target runs no
// slot. While X, Y and Z are set in turn, a slot that reads all three sees the new X with the old
// Y and Z. The colours in a are left to the caller.
void AtmosphereControls::setControls(const SkyDataValues::Atmosphere &a)
{
    sunDirSpinX->setValue(a.sunX);
    sunDirSpinY->setValue(a.sunY);
    sunDirSpinZ->setValue(a.sunZ);
    sunEnergySlider->setValue(a.energy);
    mieSlider->setValue(a.mie);
    rayleighSlider->setValue(a.rayleigh);
    gammaSlider->setValue(a.gamma);
    cloudCoverSlider->setValue(a.cover);
    cloudScaleSlider->setValue(a.scale);
    cloudWeightSlider->setValue(a.weight);
}

// Takes the colour as 0xAARRGGBB and drops the alpha: 0xFF336699 gives "background-color:
// rgb(51,102,153);".
QString AtmosphereControls::colourStyle(quint32 argb)
{
    return QStringLiteral("background-color: rgb(%1,%2,%3);")
        .arg((argb >> 16) & 0xFF)
        .arg((argb >> 8) & 0xFF)
        .arg(argb & 0xFF);
}
