/*
 * Builds a background editor with a colour page and an atmosphere page beside a live preview, and
 * pushes user changes into that preview. Construction creates the widgets and the viewer first,
 * then makes the connections, and ends with a first update that fills the swatches' layout and the
 * preview. Choices of kind, gradient or corner colour run through updateBackground, which reads
 * the current choice and applies it as a whole. Sky sliders take a shorter path and set just their
 * own value on the sky renderer kept in m_sky, so they do nothing while that pointer is null.
 */
#include "BackgroundTypeWidget.h"

#include <ValueHelpers.h>
#include <ViewerBase.h>

#include <vgx/CSky.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <QButtonGroup>
#include <QCoreApplication>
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
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace SkyDataValues;

namespace {

// Looks the text up under a fixed translation context; Qt returns the source text itself when no
// translation is installed, so the English keys can appear as labels.
QString widgetText(const char *text) { return QCoreApplication::translate("BackgroundTypeWidget", text); }

// The cast changes the type but keeps the packed bits, for example 0xFFFFFFFF becomes -1, so the
// alpha and colour bytes reach the helper unchanged.
vgx::CColor toColour(quint32 argb) { return GlobalUtils::colorFromArgb(int(argb)); }

} // namespace

BackgroundTypeWidget::BackgroundTypeWidget(QWidget *parent) : QWidget(parent)
{
    // Set before initUi, which uses it to choose the checked radio button, and before
    // initConnections, which uses it to choose the page.
    m_kind = 1;
    initUi();
    initConnections();
}

// The preview goes first: its commands may refer to the controls.
BackgroundTypeWidget::~BackgroundTypeWidget() { delete m_viewer; }

// Creates the widgets without connecting them, so setting initial states here cannot run a slot
// before m_viewer exists.
void BackgroundTypeWidget::initUi()
{
    auto *row = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(15, 10, 15, 0);
    column->setSpacing(16);

    auto *kindRow = new QHBoxLayout;
    auto *kindLabel = new QLabel(QStringLiteral("背景类型: "), this);
    kindLabel->setStyleSheet(QStringLiteral("padding-bottom:-3px;"));
    auto *colourKind = new QRadioButton(QStringLiteral("颜色"), this);
    auto *skyKind = new QRadioButton(QStringLiteral("大气散射"), this);
    m_kindGroup = new QButtonGroup(this);
    m_kindGroup->setExclusive(true);
    // These ids serve three purposes at once: the value of m_kind, the index of the page in
    // m_pages and the test in updateBackground. They must change together.
    m_kindGroup->addButton(colourKind, 0);
    m_kindGroup->addButton(skyKind, 1);
    for (QRadioButton *b : {colourKind, skyKind})
        b->setStyleSheet(QStringLiteral("padding-bottom:-2px;"));
    (m_kind == 0 ? colourKind : skyKind)->setChecked(true);
    kindRow->addWidget(kindLabel);
    kindRow->addStretch(1);
    kindRow->addWidget(colourKind);
    kindRow->addWidget(skyKind);
    column->addLayout(kindRow);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:rgb(210, 210, 210)"));
    column->addWidget(line);

    auto *colourPage = new QWidget(this);
    auto *colour = new QVBoxLayout(colourPage);
    colour->setSpacing(16);
    colour->setContentsMargins(0, 0, 0, 0);
    m_colourKind = new QComboBox(colourPage);
    // The order matters: index 0 is treated as one colour and index 1 as the four-corner gradient
    // in slotBckTypeChanged and updateBackground.
    m_colourKind->addItem(widgetText("Single color"));
    m_colourKind->addItem(widgetText("Linear gradient"));
    colour->addWidget(m_colourKind);
    auto *grid = new QGridLayout;
    grid->setColumnStretch(0, 6);
    grid->setColumnStretch(1, 3);
    // The same corner order is assumed by the connections of m_corners and by the colours array in
    // updateBackground. The names double as object names and translation keys.
    const char *names[4] = {"TopLeftColor", "TopRightColor", "BottomLeftColor", "BottomRightColor"};
    for (int i = 0; i < 4; ++i) {
        m_swatches[i] = new QLabel(colourPage);
        m_corners[i] = new QPushButton(widgetText(names[i]), colourPage);
        m_corners[i]->setObjectName(QLatin1String(names[i]));
        m_swatches[i]->setMinimumHeight(24);
        m_corners[i]->setMinimumHeight(24);
        grid->addWidget(m_swatches[i], i, 0);
        grid->addWidget(m_corners[i], i, 1);
    }
    colour->addLayout(grid);
    m_resetColour = new QPushButton(widgetText("ResetColor"), colourPage);
    m_resetColour->setObjectName(QStringLiteral("ResetColor"));
    colour->addWidget(m_resetColour);
    colour->addStretch(1);

    m_atmosphereForm = new QWidget(this);
    m_atmosphereForm->setObjectName(QStringLiteral("AtmosphereSettingWidget"));
    m_atmosphereForm->setWindowTitle(QStringLiteral("Form"));
    m_atmosphereForm->resize(340, 457);
    auto *sky = new QVBoxLayout(m_atmosphereForm);
    sky->setContentsMargins(0, 0, 0, 0);
    // Has to run before initConnections, which connects the spin boxes, sliders and buttons held
    // in m_controls.
    m_controls.build(m_atmosphereForm, sky, AtmosphereControls::Form::Widget);

    m_pages = new QStackedWidget(this);
    // Pages are added in the order of the button ids: 0 for colour, 1 for atmosphere.
    m_pages->addWidget(colourPage);
    m_pages->addWidget(m_atmosphereForm);
    column->addWidget(m_pages);
    column->addStretch(1);
    row->addLayout(column, 3);

    // Although the viewer has a parent, the destructor deletes it explicitly, ahead of the child
    // widgets that Qt removes later.
    m_viewer = new ViewerBase(this);
    row->addWidget(m_viewer, 7);
}

// Connects the finished controls and then starts the first update by calling a slot directly,
// because the initial states were set before any connection existed.
void BackgroundTypeWidget::initConnections()
{
    m_pages->setCurrentIndex(m_kind);
    // idToggled fires for the button that goes off as well as for the one that goes on; the slot
    // filters out the first.
    connect(m_kindGroup, &QButtonGroup::idToggled, this, &BackgroundTypeWidget::slotBckgTypeChanged);
    connect(m_colourKind, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BackgroundTypeWidget::slotBckTypeChanged);
    connect(m_corners[0], &QPushButton::clicked, this, &BackgroundTypeWidget::slotEditTopLeftClr);
    connect(m_corners[1], &QPushButton::clicked, this, &BackgroundTypeWidget::slotEditTopRightClr);
    connect(m_corners[2], &QPushButton::clicked, this, &BackgroundTypeWidget::slotEditBottomLeftClr);
    connect(m_corners[3], &QPushButton::clicked, this, &BackgroundTypeWidget::slotEditBottomRightClr);
    connect(m_resetColour, &QPushButton::clicked, this, &BackgroundTypeWidget::slotResetColor);
    const AtmosphereControls &c = m_controls;
    // The three axes share one slot, since the renderer takes the direction as a whole.
    for (QDoubleSpinBox *s : {c.sunDirSpinX, c.sunDirSpinY, c.sunDirSpinZ})
        connect(s, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &BackgroundTypeWidget::slotSunDirectionChanged);
    connect(c.sunEnergySlider, &QSlider::valueChanged, this, &BackgroundTypeWidget::slotSunEnergyChanged);
    connect(c.mieSlider, &QSlider::valueChanged, this, &BackgroundTypeWidget::slotKMieChanged);
    connect(c.rayleighSlider, &QSlider::valueChanged, this, &BackgroundTypeWidget::slotKRayleighChanged);
    connect(c.gammaSlider, &QSlider::valueChanged, this, &BackgroundTypeWidget::slotGammaChanged);
    connect(c.cloudCoverSlider, &QSlider::valueChanged, this, &BackgroundTypeWidget::slotCloudCoverChanged);
    connect(c.cloudScaleSlider, &QSlider::valueChanged, this, &BackgroundTypeWidget::slotCloudScaleChanged);
    connect(c.cloudWeightSlider, &QSlider::valueChanged, this, &BackgroundTypeWidget::slotCloudWeightChanged);
    connect(c.cloudColorButton, &QPushButton::clicked, this, &BackgroundTypeWidget::slotCloudColorChanged);
    connect(c.fastMorningButton, &QPushButton::clicked, this, &BackgroundTypeWidget::slotFastMorning);
    connect(c.fastNoonButton, &QPushButton::clicked, this, &BackgroundTypeWidget::slotFastNoon);
    connect(c.fastDuskButton, &QPushButton::clicked, this, &BackgroundTypeWidget::slotFastDusk);
    connect(c.fastOvercastButton, &QPushButton::clicked, this, &BackgroundTypeWidget::slotFastOvercast);
    connect(c.resetButton, &QPushButton::clicked, this, &BackgroundTypeWidget::slotResetDefaultAtmosphereSettings);
    // The combo box already stands at index 0, so no change signal would come. The call hides the
    // three extra corners and, through updateBackground, fetches m_sky for the initially checked
    // atmosphere kind.
    slotBckTypeChanged(m_colourKind->currentIndex()); // the corners of the first colour kind
}

// Marks the preview for drawing; the sky slots call it after their setter.
void BackgroundTypeWidget::redraw() { m_viewer->setDirty(); }

// Applies the complete current choice to the preview, so it can be called after any change without
// knowing what changed. It reads the kind from the button group rather than from m_kind.
void BackgroundTypeWidget::updateBackground()
{
    vgx::CViewer *viewer = m_viewer->viewer();
    vgx::CViewport *viewport = viewer->ActiveViewport();
    if (m_kindGroup->checkedId() != 0) {
        viewport->SetBackgroundType(vgx::BG_SKY);
        // The sky is read back after the switch to BG_SKY. The cast gives null if the viewport has
        // no sky or one of another class, and applyAtmosphere then returns at once.
        m_sky = dynamic_cast<vgx::CSkyAtmosphere *>(viewport->GetSky());
        applyAtmosphere();
        redraw();
        return;
    }
    // Same order as m_swatches. Hidden swatches are painted too, so a later switch to the gradient
    // shows current colours.
    const quint32 colours[4] = {m_topLeft, m_topRight, m_bottomLeft, m_bottomRight};
    for (int i = 0; i < 4; ++i) {
        QPixmap p(165, 24);
        p.fill(QColor::fromRgba(colours[i]));
        m_swatches[i]->setPixmap(p);
    }
    // The preview shows the colour kind as well, as the background dialog's does.
    viewport->SetBackgroundType(vgx::BG_COLOR);
    // A single colour uses the top left value alone; the other three corners keep their values for
    // a return to the gradient.
    if (m_colourKind->currentIndex() == 0)
        viewer->SetBackgroundColor(toColour(m_topLeft), true);
    else
        viewer->SetBackgroundColor(toColour(m_topLeft), toColour(m_topRight), toColour(m_bottomLeft),
                                   toColour(m_bottomRight), true);
}

// Sends the control values and the two colours that are kept outside applyTo's call to the sky.
// The cloud comes from m_cloud, while the ground is the constant kGround because this page
// connects no control for it.
void BackgroundTypeWidget::applyAtmosphere()
{
    if (!m_sky)
        return;
    m_controls.applyTo(m_sky);
    m_sky->SetCloudColor(unitColour(m_cloud));
    m_sky->SetGroundColor(unitColour(kGround));
}

// Reacts to the button being switched on. A change from atmosphere to colour, for example, sends
// (1, false), which is ignored, and (0, true), which changes the page and updates the preview
// once.
void BackgroundTypeWidget::slotBckgTypeChanged(int iIndex, bool bSwitch)
{
    if ((iIndex != 0 && iIndex != 1) || !bSwitch)
        return;
    m_pages->setCurrentIndex(iIndex);
    m_kind = iIndex == 1 ? 1 : 0;
    updateBackground();
}

// Shows the controls that the colour kind needs. Corner 0 stays visible in both kinds and is
// relabelled, since it holds the single colour as well as the top left one.
void BackgroundTypeWidget::slotBckTypeChanged(int index)
{
    for (int i = 1; i < 4; ++i) {
        m_corners[i]->setVisible(index == 1);
        m_swatches[i]->setVisible(index == 1);
    }
    m_corners[0]->setText(index == 0 ? widgetText("Color") : widgetText("TopLeftColor"));
    updateBackground();
}

// Takes the corner member by reference, so one body serves the four edit slots. Cancelling leaves
// the member and the preview untouched.
void BackgroundTypeWidget::editCorner(quint32 &colour)
{
    QColorDialog dlg(QColor::fromRgba(colour), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // QColor::rgb() returns an opaque value, so an edited corner has alpha 0xFF whatever it had
    // before.
    colour = dlg.currentColor().rgb();
    updateBackground();
}

void BackgroundTypeWidget::slotEditTopLeftClr() { editCorner(m_topLeft); }
void BackgroundTypeWidget::slotEditTopRightClr() { editCorner(m_topRight); }
void BackgroundTypeWidget::slotEditBottomLeftClr() { editCorner(m_bottomLeft); }
void BackgroundTypeWidget::slotEditBottomRightClr() { editCorner(m_bottomRight); }
void BackgroundTypeWidget::slotResetColor() { updateBackground(); }

// The value sent by the spin box is dropped; the direction is read again from the three boxes, so
// one changed axis is combined with the other two.
void BackgroundTypeWidget::slotSunDirectionChanged()
{
    if (!m_sky)
        return;
    m_sky->SetSunDirection(m_controls.sunDirection());
    redraw();
}

// The slider position is the energy itself, whereas the other sky sliders pass theirs through a
// conversion function.
void BackgroundTypeWidget::slotSunEnergyChanged(int value)
{
    if (!m_sky)
        return;
    m_sky->SetSunEnergy(float(value));
    m_controls.sunEnergyNumLabel->setNum(value);
    redraw();
}

// The renderer gets the converted value, but the label shows the raw slider position. The slots
// for Rayleigh, gamma and the cloud sliders follow the same pattern.
void BackgroundTypeWidget::slotKMieChanged(int value)
{
    if (!m_sky)
        return;
    m_sky->SetKMie(mieValue(value));
    m_controls.mieNumLabel->setNum(value);
    redraw();
}

void BackgroundTypeWidget::slotKRayleighChanged(int value)
{
    if (!m_sky)
        return;
    m_sky->SetKRayleigh(rayleighValue(value));
    m_controls.rayleighNumLabel->setNum(value);
    redraw();
}

void BackgroundTypeWidget::slotGammaChanged(int value)
{
    if (!m_sky)
        return;
    m_sky->SetGamma(gammaValue(value));
    m_controls.gammaNumLabel->setNum(value);
    redraw();
}

// Like the other sky slots, it returns before touching the label when there is no sky, so label
// and renderer change together.
void BackgroundTypeWidget::slotCloudCoverChanged(int value)
{
    if (!m_sky)
        return;
    m_sky->SetCloudCover(cloudCoverValue(value));
    m_controls.cloudCoverNumLabel->setNum(value);
    redraw();
}

void BackgroundTypeWidget::slotCloudScaleChanged(int value)
{
    if (!m_sky)
        return;
    m_sky->SetNoiseScale(noiseScaleValue(value));
    m_controls.cloudScaleNumLabel->setNum(value);
    redraw();
}

void BackgroundTypeWidget::slotCloudWeightChanged(int value)
{
    if (!m_sky)
        return;
    m_sky->SetNoiseWeight(noiseWeightValue(value));
    m_controls.cloudWeightNumLabel->setNum(value);
    redraw();
}

// Keeps m_cloud and the button's colour in step. It does not touch the sky; callers send the
// colour there themselves.
void BackgroundTypeWidget::setCloudColour(quint32 argb)
{
    m_cloud = argb;
    m_controls.cloudColorButton->setStyleSheet(AtmosphereControls::colourStyle(argb));
}

void BackgroundTypeWidget::slotCloudColorChanged()
{
    if (!m_sky)
        return;
    // The dialog starts at white rather than at the current cloud colour, and returns an invalid
    // colour when cancelled.
    const QColor c = QColorDialog::getColor(Qt::white, nullptr, QString());
    if (!c.isValid())
        return;
    // Stored in m_cloud as well as sent to the sky, because applyAtmosphere sends m_cloud again at
    // the next full update.
    setCloudColour(c.rgb() | 0xFF000000u);
    m_sky->SetCloudColor(unitColour(m_cloud));
    redraw();
}

// Deliberately changes nothing: unlike the background dialog's reset, the
// button of this page is inert and every control keeps its value.
void BackgroundTypeWidget::slotResetDefaultAtmosphereSettings() {}

// Moves the controls to the preset and then sends their values in one go. Without that second
// step, a value that the control already showed would not be sent to the sky again.
void BackgroundTypeWidget::applyPreset(const Atmosphere &a)
{
    if (!m_sky)
        return;
    m_controls.setControls(a);
    m_controls.applyTo(m_sky); // controls already at their value send no change
    // The cloud colour has no slider to carry it. If m_cloud kept the old value, switching to the
    // colour kind and back would undo the preset's cloud.
    setCloudColour(a.cloud);
    m_sky->SetCloudColor(unitColour(a.cloud));
    redraw();
}

void BackgroundTypeWidget::slotFastMorning() { applyPreset(kWidgetMorning); }
void BackgroundTypeWidget::slotFastNoon() { applyPreset(kWidgetNoon); }
void BackgroundTypeWidget::slotFastDusk() { applyPreset(kWidgetDusk); }
void BackgroundTypeWidget::slotFastOvercast() { applyPreset(kWidgetOvercast); }
