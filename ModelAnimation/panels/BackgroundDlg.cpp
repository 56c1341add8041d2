/*
 * Runs the background dialog: stored settings fill the controls, edits show at once in a preview
 * viewer, and OK writes the result as JSON to the view and the document. m_sky points to the
 * preview's sky renderer and is null in colour mode; updatePreview alone takes it, and the slots
 * test it before use. Sliders, spin boxes, mode and type are read back from their controls, but
 * the corner, cloud and ground colours live in members, because swatches and buttons only display
 * them. initFromSkyData must come first, as it builds the form.
 */
#include "BackgroundDlg.h"

#include <AniActionManager.h>
#include <ModelViewerWidget.h>
#include <ValueHelpers.h>
#include <ViewerBase.h>

#include <vgx/CSky.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <json/json.h>

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <memory>

using namespace SkyDataValues;

namespace {

// The helper takes a signed int, so a colour with alpha FF passes as a negative number with the
// same bits.
vgx::CColor toColour(quint32 argb) { return GlobalUtils::colorFromArgb(int(argb)); }

QPushButton *cornerButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(70, 24);
    return b;
}

QLabel *swatch(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The pixmap's fixed size also gives the label its size, as the label has no text. fromRgba keeps
// the alpha of the colour.
void paintSwatch(QLabel *label, quint32 argb)
{
    QPixmap p(165, 24);
    p.fill(QColor::fromRgba(argb));
    label->setPixmap(p);
}

// The colour dialogs of the cloud and ground buttons: false on cancel.
bool pickColour(quint32 &argb)
{
    // The picker opens on white, whatever colour the button shows. An invalid result is how Qt
    // reports a cancel, and argb is then left untouched.
    const QColor c = QColorDialog::getColor(Qt::white, nullptr, QString());
    if (!c.isValid())
        return false;
    // Forces the alpha to FF, so a picked colour is opaque.
    argb = c.rgb() | 0xFF000000u;
    return true;
}

} // namespace

// Creates no widgets. The form is built by initFromSkyData, so the controls and the viewer must
// not be used before that call.
BackgroundDlg::BackgroundDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
}

BackgroundDlg::~BackgroundDlg() = default;

void BackgroundDlg::buildForm()
{
    setObjectName(QStringLiteral("BackgroundDlg"));
    setWindowTitle(tr("背景设置"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top, 1);

    auto *left = new QWidget(this);
    left->setMaximumWidth(360);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);

    auto *modeRow = new QHBoxLayout;
    auto *label = new QLabel(tr("背景类型："), left);
    label->setObjectName(QStringLiteral("label"));
    label->setMaximumWidth(70);
    m_radioBtnAtmosphere = new QRadioButton(tr("天空模式"), left);
    m_radioBtnAtmosphere->setObjectName(QStringLiteral("m_radioBtnAtmosphere"));
    m_radioBtnAtmosphere->setChecked(true);
    m_radioBtnBkgColor = new QRadioButton(tr("颜色模式"), left);
    m_radioBtnBkgColor->setObjectName(QStringLiteral("m_radioBtnBkgColor"));
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // Checking one mode unchecks the other, so code that sets the mode needs to check only one
    // button.
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(m_radioBtnAtmosphere);
    buttonGroup->addButton(m_radioBtnBkgColor);
    modeRow->addWidget(label);
    modeRow->addWidget(m_radioBtnAtmosphere);
    modeRow->addWidget(m_radioBtnBkgColor);
    column->addLayout(modeRow);
    auto *line = new QFrame(left);
    line->setObjectName(QStringLiteral("frame"));
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    m_wgtColor = new QWidget(left);
    m_wgtColor->setObjectName(QStringLiteral("m_wgtColor"));
    auto *colour = new QGridLayout(m_wgtColor);
    m_pcbBckGroundType = new QComboBox(m_wgtColor);
    m_pcbBckGroundType->setObjectName(QStringLiteral("m_pcbBckGroundType"));
    // The order matters: the index is stored as BackGroundType, and index 1 is tested as the
    // single-colour case in slotBckTypeChanged and updatePreview.
    m_pcbBckGroundType->addItem(tr("渐变"));
    m_pcbBckGroundType->addItem(tr("单色"));
    colour->addWidget(m_pcbBckGroundType, 0, 0, 1, 2);
    m_plbTopLeftColor = swatch(m_wgtColor, "m_plbTopLeftColor");
    m_pbtnTopLeftColor = cornerButton(m_wgtColor, "m_pbtnTopLeftColor", tr("左上颜色"));
    m_plbTopRightColor = swatch(m_wgtColor, "m_plbTopRightColor");
    m_pbtnTopRightColor = cornerButton(m_wgtColor, "m_pbtnTopRightColor", tr("右上颜色"));
    m_plbBottomLeftColor = swatch(m_wgtColor, "m_plbBottomLeftColor");
    m_pbtnBottomLeftColor = cornerButton(m_wgtColor, "m_pbtnBottomLeftColor", tr("左下颜色"));
    m_plbBottomRightColor = swatch(m_wgtColor, "m_plbBottomRightColor");
    m_pbtnBottomRightColor = cornerButton(m_wgtColor, "m_pbtnBottomRightColor", tr("右下颜色"));
    const std::pair<QLabel *, QPushButton *> rows[] = {{m_plbTopLeftColor, m_pbtnTopLeftColor},
                                                       {m_plbTopRightColor, m_pbtnTopRightColor},
                                                       {m_plbBottomLeftColor, m_pbtnBottomLeftColor},
                                                       {m_plbBottomRightColor, m_pbtnBottomRightColor}};
    // Row 0 holds the type box, so the corners take rows 1 to 4 and the reset button, which uses
    // the final value of row, lands in row 5.
    int row = 1;
    for (const auto &r : rows) {
        colour->addWidget(r.first, row, 0);
        colour->addWidget(r.second, row, 1);
        ++row;
    }
    m_pbtnResetColor = new QPushButton(tr("恢复系统默认设置"), m_wgtColor);
    m_pbtnResetColor->setObjectName(QStringLiteral("m_pbtnResetColor"));
    colour->addWidget(m_pbtnResetColor, row, 0, 1, 2);
    column->addWidget(m_wgtColor);

    m_wgtSky = new QWidget(left);
    m_wgtSky->setObjectName(QStringLiteral("m_wgtSky"));
    auto *sky = new QVBoxLayout(m_wgtSky);
    sky->setContentsMargins(0, 0, 0, 0);
    // The Dialog form is required here: it creates groundColorButton, which connectForm and
    // applyAtmosphere use without a check.
    m_skyControls.build(m_wgtSky, sky, AtmosphereControls::Form::Dialog);
    column->addWidget(m_wgtSky);
    column->addStretch(1);
    top->addWidget(left);

    m_viewer = new ViewerBase(this);
    m_viewer->setObjectName(QStringLiteral("m_viewer"));
    top->addWidget(m_viewer, 1);

    auto *bar = new QWidget(this);
    bar->setMaximumHeight(41);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->addStretch(1);
    m_ok = new QPushButton(tr("确定"), bar);
    m_ok->setObjectName(QStringLiteral("m_ok"));
    m_cancel = new QPushButton(tr("取消"), bar);
    m_cancel->setObjectName(QStringLiteral("m_cancel"));
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setMinimumSize(76, 26);
        barLayout->addWidget(b);
    }
    outer->addWidget(bar);
    // Connected last, so the changes made while building run no slot. Adding the first item to the
    // type box, for example, changes its index before the viewer exists.
    connectForm();
    m_built = true;
}

void BackgroundDlg::connectForm()
{
    // clicked, unlike toggled, is not sent by setChecked. Code that sets the mode must therefore
    // show the right page and update the preview itself, as initFromSkyData does.
    connect(m_radioBtnBkgColor, &QRadioButton::clicked, this, &BackgroundDlg::slotColorMode);
    connect(m_radioBtnAtmosphere, &QRadioButton::clicked, this, &BackgroundDlg::slotSkyMode);
    connect(m_pcbBckGroundType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BackgroundDlg::slotBckTypeChanged);
    connect(m_pbtnTopLeftColor, &QPushButton::clicked, this, &BackgroundDlg::slotEditTopLeftClr);
    connect(m_pbtnTopRightColor, &QPushButton::clicked, this, &BackgroundDlg::slotEditTopRightClr);
    connect(m_pbtnBottomLeftColor, &QPushButton::clicked, this, &BackgroundDlg::slotEditBottomLeftClr);
    connect(m_pbtnBottomRightColor, &QPushButton::clicked, this, &BackgroundDlg::slotEditBottomRightClr);
    connect(m_pbtnResetColor, &QPushButton::clicked, this, &BackgroundDlg::slotResetColor);
    const AtmosphereControls &c = m_skyControls;
    // The axes share one slot, since the renderer takes the direction as a whole.
    for (QDoubleSpinBox *s : {c.sunDirSpinX, c.sunDirSpinY, c.sunDirSpinZ})
        connect(s, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &BackgroundDlg::slotSunDirectionChanged);
    connect(c.sunEnergySlider, &QSlider::valueChanged, this, &BackgroundDlg::slotSunEnergyChanged);
    connect(c.mieSlider, &QSlider::valueChanged, this, &BackgroundDlg::slotKMieChanged);
    connect(c.rayleighSlider, &QSlider::valueChanged, this, &BackgroundDlg::slotKRayleighChanged);
    connect(c.gammaSlider, &QSlider::valueChanged, this, &BackgroundDlg::slotGammaChanged);
    connect(c.cloudCoverSlider, &QSlider::valueChanged, this, &BackgroundDlg::slotCloudCoverChanged);
    connect(c.cloudScaleSlider, &QSlider::valueChanged, this, &BackgroundDlg::slotCloudScaleChanged);
    connect(c.cloudWeightSlider, &QSlider::valueChanged, this, &BackgroundDlg::slotCloudWeightChanged);
    connect(c.cloudColorButton, &QPushButton::clicked, this, &BackgroundDlg::slotCloudColorChanged);
    connect(c.groundColorButton, &QPushButton::clicked, this, &BackgroundDlg::slotGroundColorChanged);
    connect(c.fastMorningButton, &QPushButton::clicked, this, &BackgroundDlg::slotFastMorning);
    connect(c.fastNoonButton, &QPushButton::clicked, this, &BackgroundDlg::slotFastNoon);
    connect(c.fastDuskButton, &QPushButton::clicked, this, &BackgroundDlg::slotFastDusk);
    connect(c.fastOvercastButton, &QPushButton::clicked, this, &BackgroundDlg::slotFastOvercast);
    connect(c.resetButton, &QPushButton::clicked, this, &BackgroundDlg::slotResetDefaultAtmosphereSettings);
    connect(m_ok, &QPushButton::clicked, this, &BackgroundDlg::slotOk);
    connect(m_cancel, &QPushButton::clicked, this, &BackgroundDlg::slotCancel);
}

// Null settings give the defaults in sky mode; otherwise the stored values are loaded. Either way
// the preview's renderer is taken only once the mode and the corner colours are in place.
void BackgroundDlg::initFromSkyData(const Json::Value &settings)
{
    // Cleared before any control changes, so on a repeated call the slots do not send half-loaded
    // values to the renderer of the previous round.
    m_sky = nullptr;
    if (!m_built)
        buildForm();
    if (settings.isNull()) {
        m_wgtColor->hide();
        m_wgtSky->show();
        {
            // Blocked so that a change of index does not update the preview while the corner
            // colours are still unset; slotBckTypeChanged is called once below instead.
            const QSignalBlocker a(m_pcbBckGroundType), b(m_radioBtnAtmosphere);
            m_pcbBckGroundType->setCurrentIndex(0);
            m_radioBtnAtmosphere->setChecked(true);
        }
        startPreviewRotation();
        m_topLeft = kTopLeft;
        m_topRight = kTopRight;
        m_bottomLeft = kBottomLeft;
        m_bottomRight = kBottomRight;
        // Must come before the reset: through updatePreview it takes m_sky, and applyAtmosphere
        // returns without touching the controls while m_sky is null.
        slotBckTypeChanged();
        slotResetDefaultAtmosphereSettings();
        resize(848, 560);
        return;
    }
    m_topLeft = readColour(settings, "ClrTopLeft");
    m_topRight = readColour(settings, "ClrTopRight");
    m_bottomLeft = readColour(settings, "ClrBottomLeft");
    m_bottomRight = readColour(settings, "ClrBottomRight");
    {
        // Both radio buttons are blocked because checking one also changes the other.
        const QSignalBlocker a(m_pcbBckGroundType), b(m_radioBtnAtmosphere), c(m_radioBtnBkgColor);
        const bool sky = isSkyMode(settings);
        (sky ? m_radioBtnAtmosphere : m_radioBtnBkgColor)->setChecked(true);
        m_wgtColor->setVisible(!sky);
        m_wgtSky->setVisible(sky);
        // A stored type other than 1 falls back to the gradient, so 2 selects index 0.
        m_pcbBckGroundType->setCurrentIndex(readInt(settings, "BackGroundType") == 1 ? 1 : 0);
    }
    // The renderer is not taken yet: these only update the number labels.
    AtmosphereControls &c = m_skyControls;
    c.sunDirSpinX->setValue(readReal(settings, "SunDirX"));
    c.sunDirSpinY->setValue(readReal(settings, "SunDirY"));
    c.sunDirSpinZ->setValue(readReal(settings, "SunDirZ"));
    c.sunEnergySlider->setValue(readInt(settings, "SunEnergy"));
    c.mieSlider->setValue(readInt(settings, "Mie"));
    c.rayleighSlider->setValue(readInt(settings, "Rayleigh"));
    c.gammaSlider->setValue(readInt(settings, "Gamma"));
    c.cloudCoverSlider->setValue(readInt(settings, "CloudCover"));
    c.cloudScaleSlider->setValue(readInt(settings, "CloudScale"));
    c.cloudWeightSlider->setValue(readInt(settings, "CloudWeight"));
    m_cloud = readColour(settings, "CloudClr");
    m_ground = readColour(settings, "GroundClr");
    c.cloudColorButton->setStyleSheet(AtmosphereControls::colourStyle(m_cloud));
    c.groundColorButton->setStyleSheet(AtmosphereControls::colourStyle(m_ground));
    // Called by hand because the type box was blocked. It enables the matching corner rows and, in
    // sky mode, takes the renderer; in colour mode m_sky stays null and the block below is
    // skipped.
    slotBckTypeChanged();
    if (m_sky) {
        // From the controls, so that the preview shows what will be stored.
        c.applyTo(m_sky);
        // applyTo leaves colours out, so these two are sent separately.
        m_sky->SetCloudColor(unitColour(m_cloud));
        m_sky->SetGroundColor(unitColour(m_ground));
        redrawPreview();
    }
    startPreviewRotation();
    resize(848, 560);
}

// Writes the values of both modes, whichever is active, so the hidden page's settings survive a
// save and return when the user switches mode. The keys must match those read in initFromSkyData.
// Without a built form, settings is left as it was.
void BackgroundDlg::writeSkyData(Json::Value &settings) const
{
    if (!m_built)
        return;
    const AtmosphereControls &c = m_skyControls;
    settings["Sky"] = m_radioBtnAtmosphere->isChecked() ? 1 : 0;
    settings["BackGroundType"] = m_pcbBckGroundType->currentIndex();
    // Stored unsigned, since an opaque colour does not fit a signed 32-bit number: 0xFFFFFFFF is
    // 4294967295.
    settings["ClrTopLeft"] = Json::UInt(m_topLeft);
    settings["ClrTopRight"] = Json::UInt(m_topRight);
    settings["ClrBottomLeft"] = Json::UInt(m_bottomLeft);
    settings["ClrBottomRight"] = Json::UInt(m_bottomRight);
    settings["SunDirX"] = c.sunDirSpinX->value();
    settings["SunDirY"] = c.sunDirSpinY->value();
    settings["SunDirZ"] = c.sunDirSpinZ->value();
    settings["SunEnergy"] = c.sunEnergySlider->value();
    settings["Mie"] = c.mieSlider->value();
    settings["Rayleigh"] = c.rayleighSlider->value();
    settings["Gamma"] = c.gammaSlider->value();
    settings["CloudCover"] = c.cloudCoverSlider->value();
    settings["CloudScale"] = c.cloudScaleSlider->value();
    settings["CloudWeight"] = c.cloudWeightSlider->value();
    settings["CloudClr"] = Json::UInt(m_cloud);
    settings["GroundClr"] = Json::UInt(m_ground);
}

// Returns true only after OK. The dialog works on its own preview, so a cancel leaves both the
// document and the view without a call.
bool BackgroundDlg::editBackground(AniActionManager &document, ModelViewerWidget &view)
{
    auto dlg = std::make_unique<BackgroundDlg>();
    dlg->initFromSkyData(document.skyData());
    if (dlg->exec() != QDialog::Accepted)
        return false;
    // An object rather than null, because initFromSkyData takes null to mean that nothing was
    // stored.
    Json::Value settings(Json::objectValue);
    dlg->writeSkyData(settings);
    view.applySkyData(settings);
    document.setSkyData(settings);
    return true;
}

void BackgroundDlg::startPreviewRotation()
{
    m_viewer->setViewPoint(0);
    m_viewer->executeCommand(QStringLiteral("Mirel_Rotate"));
}

void BackgroundDlg::redrawPreview() { m_viewer->setDirty(); }

// Switches the preview to the chosen mode and refreshes m_sky. It does not send the sky's values:
// a caller entering sky mode must apply them afterwards, as slotSkyMode does.
void BackgroundDlg::updatePreview()
{
    // Reset first, so the colour branch leaves it null and the sky slots then skip the renderer.
    m_sky = nullptr;
    vgx::CViewer *viewer = m_viewer->viewer();
    vgx::CViewport *viewport = viewer->ActiveViewport();
    if (!m_radioBtnBkgColor->isChecked()) {
        viewport->SetBackgroundType(vgx::BG_SKY);
        // Fetched after the switch to the sky background. The cast gives null for another type of
        // sky, and the slots then change only the controls and labels.
        m_sky = dynamic_cast<vgx::CSkyAtmosphere *>(viewport->GetSky());
        redrawPreview();
        return;
    }
    // The viewer keeps a sky when only colours are set: leave it first.
    viewport->SetBackgroundType(vgx::BG_COLOR);
    // The single colour is the top-left one; the other three are used only for the gradient.
    if (m_pcbBckGroundType->currentIndex() == 1)
        viewer->SetBackgroundColor(toColour(m_topLeft), true);
    else
        viewer->SetBackgroundColor(toColour(m_topLeft), toColour(m_topRight), toColour(m_bottomLeft),
                                   toColour(m_bottomRight), true);
    // Painted only in colour mode. The sky branch returns earlier, and slotColorMode brings the
    // swatches up to date when their page is shown.
    paintSwatch(m_plbTopLeftColor, m_topLeft);
    paintSwatch(m_plbTopRightColor, m_topRight);
    paintSwatch(m_plbBottomLeftColor, m_bottomLeft);
    paintSwatch(m_plbBottomRightColor, m_bottomRight);
}

void BackgroundDlg::slotSkyMode()
{
    m_wgtColor->hide();
    m_wgtSky->show();
    // A window shorter than this grows to make room for the taller sky page.
    setMinimumHeight(560);
    updatePreview();
    if (m_sky) {
        // The full set is sent because the renderer may not have had it: when the dialog opens in
        // colour mode, the stored sky values reach only the controls.
        m_skyControls.applyTo(m_sky);
        m_sky->SetCloudColor(unitColour(m_cloud));
        m_sky->SetGroundColor(unitColour(m_ground));
        redrawPreview();
    }
}

void BackgroundDlg::slotColorMode()
{
    // Taken before the pages swap and restored below, so the switch keeps the window's height. The
    // minimum has to drop to 300 first, since resize cannot go below it.
    const int h = height();
    m_wgtColor->show();
    m_wgtSky->hide();
    setMinimumHeight(300);
    resize(width(), h);
    updatePreview();
}

// With a single colour the top-left row stands for the whole background. The other corners are
// disabled but keep their colours, so returning to the gradient brings them back.
void BackgroundDlg::slotBckTypeChanged()
{
    const bool single = m_pcbBckGroundType->currentIndex() == 1;
    m_pbtnTopLeftColor->setText(single ? tr("颜色") : tr("左上颜色"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_plbTopRightColor, m_pbtnTopRightColor, m_plbBottomLeftColor,
                                                       m_pbtnBottomLeftColor, m_plbBottomRightColor,
                                                       m_pbtnBottomRightColor})
        w->setEnabled(!single);
    updatePreview();
}

// Changes the member passed by reference, and only on OK. The picker opens on the corner's present
// colour.
void BackgroundDlg::editCorner(quint32 &colour)
{
    QColorDialog dlg(QColor::fromRgba(colour), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // QColor::rgb() always reports alpha FF, so an edited corner becomes opaque even if the stored
    // colour was not.
    colour = dlg.currentColor().rgb();
    updatePreview();
}

void BackgroundDlg::slotEditTopLeftClr() { editCorner(m_topLeft); }
void BackgroundDlg::slotEditTopRightClr() { editCorner(m_topRight); }
void BackgroundDlg::slotEditBottomLeftClr() { editCorner(m_bottomLeft); }
void BackgroundDlg::slotEditBottomRightClr() { editCorner(m_bottomRight); }

// Resets the four corners only; the mode and the gradient or single choice stay as they are.
void BackgroundDlg::slotResetColor()
{
    m_topLeft = kTopLeft;
    m_topRight = kTopRight;
    m_bottomLeft = kBottomLeft;
    m_bottomRight = kBottomRight;
    updatePreview();
}

void BackgroundDlg::slotSunDirectionChanged()
{
    // A change of one axis sends all three: moving X to 0.5 sends 0.5 with the current Y and Z.
    if (m_sky)
        m_sky->SetSunDirection(m_skyControls.sunDirection());
    redrawPreview();
}

void BackgroundDlg::slotSunEnergyChanged(int value)
{
    if (m_sky)
        m_sky->SetSunEnergy(float(value));
    // Set outside the test for m_sky, here and in the slider slots below, so the labels also
    // follow while initFromSkyData loads values with no renderer taken.
    m_skyControls.sunEnergyNumLabel->setNum(value);
    redrawPreview();
}

void BackgroundDlg::slotKMieChanged(int value)
{
    // The renderer gets the converted value, but the label shows the plain slider position.
    if (m_sky)
        m_sky->SetKMie(mieValue(value));
    m_skyControls.mieNumLabel->setNum(value);
    redrawPreview();
}

void BackgroundDlg::slotKRayleighChanged(int value)
{
    if (m_sky)
        m_sky->SetKRayleigh(rayleighValue(value));
    m_skyControls.rayleighNumLabel->setNum(value);
    redrawPreview();
}

void BackgroundDlg::slotGammaChanged(int value)
{
    if (m_sky)
        m_sky->SetGamma(gammaValue(value));
    m_skyControls.gammaNumLabel->setNum(value);
    redrawPreview();
}

void BackgroundDlg::slotCloudCoverChanged(int value)
{
    if (m_sky)
        m_sky->SetCloudCover(cloudCoverValue(value));
    m_skyControls.cloudCoverNumLabel->setNum(value);
    redrawPreview();
}

void BackgroundDlg::slotCloudScaleChanged(int value)
{
    // The slider captioned as height drives the renderer's noise scale, and the next one drives
    // its noise weight.
    if (m_sky)
        m_sky->SetNoiseScale(noiseScaleValue(value));
    m_skyControls.cloudScaleNumLabel->setNum(value);
    redrawPreview();
}

void BackgroundDlg::slotCloudWeightChanged(int value)
{
    if (m_sky)
        m_sky->SetNoiseWeight(noiseWeightValue(value));
    m_skyControls.cloudWeightNumLabel->setNum(value);
    redrawPreview();
}

void BackgroundDlg::slotCloudColorChanged()
{
    quint32 c = 0;
    if (!pickColour(c))
        return;
    if (m_sky)
        m_sky->SetCloudColor(unitColour(c));
    m_skyControls.cloudColorButton->setStyleSheet(AtmosphereControls::colourStyle(c));
    // writeSkyData stores this member and never reads the button's style, so the two must be
    // changed together. A cancelled pick returns before either changes.
    m_cloud = c;
    redrawPreview();
}

void BackgroundDlg::slotGroundColorChanged()
{
    quint32 c = 0;
    if (!pickColour(c))
        return;
    if (m_sky)
        m_sky->SetGroundColor(unitColour(c));
    m_skyControls.groundColorButton->setStyleSheet(AtmosphereControls::colourStyle(c));
    // Lasts until a quick setting or the sky reset is used, which put kGround back.
    m_ground = c;
    redrawPreview();
}

// Applies a preset to controls, renderer and stored colours. Without a renderer it changes
// nothing, so the three cannot drift apart.
void BackgroundDlg::applyAtmosphere(const Atmosphere &a)
{
    if (!m_sky)
        return;
    // Runs the slots of the controls that change, which also updates their number labels.
    m_skyControls.setControls(a);
    // A control already at its value sends no change: give the renderer
    // the whole row.
    m_skyControls.applyTo(m_sky);
    m_skyControls.cloudColorButton->setStyleSheet(AtmosphereControls::colourStyle(a.cloud));
    m_sky->SetCloudColor(unitColour(a.cloud));
    // The ground colour is taken from kGround and not from the preset, so presets differ in cloud
    // colour but share one ground.
    m_sky->SetGroundColor(unitColour(kGround));
    m_skyControls.groundColorButton->setStyleSheet(AtmosphereControls::colourStyle(kGround));
    m_cloud = a.cloud;
    m_ground = kGround;
    redrawPreview();
}

// The quick settings and the reset differ only in the row of values they pass; each replaces the
// user's cloud and ground colours too.
void BackgroundDlg::slotFastMorning() { applyAtmosphere(kDialogMorning); }
void BackgroundDlg::slotFastNoon() { applyAtmosphere(kDialogNoon); }
void BackgroundDlg::slotFastDusk() { applyAtmosphere(kDialogDusk); }
void BackgroundDlg::slotFastOvercast() { applyAtmosphere(kDialogOvercast); }
// Also supplies the opening state when initFromSkyData gets no settings.
void BackgroundDlg::slotResetDefaultAtmosphereSettings() { applyAtmosphere(kDialogDefault); }

// Ends exec() with Accepted. Nothing is stored here: editBackground reads the controls afterwards,
// while the dialog still exists.
void BackgroundDlg::slotOk() { accept(); }
// Ends exec() with Rejected, as closing the window does, and the edits are dropped with the
// dialog.
void BackgroundDlg::slotCancel() { reject(); }
