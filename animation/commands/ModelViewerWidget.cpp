#include "ModelViewerWidget.h"

#include "AniSelectCommand.h"

#include <AniAction.h>
#include <AniActionDim.h>
#include <AniActionManager.h>
#include <Animations.h>
#include <DistDimensionNode.h>
#include <PictureEntity.h>
#include <TextEntity.h>
#include <ValueHelpers.h>

#include <vgx/CCommand.h>
#include <vgx/CCommandManager.h>
#include <vgx/CGroupNode.h>
#include <vgx/CLight.h>
#include <vgx/CScene.h>
#include <vgx/CSky.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <json/json.h>

#include <QMouseEvent>
#include <QPointer>

namespace {

const std::wstring kSelectCommand = L"AniSelect";

// Members of stored settings are read leniently: a missing member or one
// of another type reads as 0, never as an exception out of a slot.
int readInt(const Json::Value &v, const char *key)
{
    const Json::Value &m = v[key];
    if (m.isInt() || m.isUInt())
        return m.isInt() ? m.asInt() : int(m.asUInt());
    if (m.isDouble())
        return int(m.asDouble());
    if (m.isBool())
        return m.asBool() ? 1 : 0;
    return 0;
}

float readFloat(const Json::Value &v, const char *key)
{
    const Json::Value &m = v[key];
    if (m.isNumeric())
        return m.asFloat();
    if (m.isBool())
        return m.asBool() ? 1.0f : 0.0f;
    return 0.0f;
}

// 0xAARRGGBB words; negative ints are the same bits.
uint32_t readArgb(const Json::Value &v, const char *key)
{
    const Json::Value &m = v[key];
    if (m.isUInt())
        return m.asUInt();
    if (m.isInt())
        return uint32_t(m.asInt());
    if (m.isDouble())
        return uint32_t(int64_t(m.asDouble()));
    return 0;
}

vgx::CColor colour(uint32_t argb) { return GlobalUtils::colorFromArgb(int(argb)); }

vgx::CVec3f unitColour(uint32_t argb)
{
    const vgx::CColor c = colour(argb);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}

// "Sky" selects the sky only as the integer 1.
bool isSkyMode(const Json::Value &settings)
{
    const Json::Value &sky = settings["Sky"];
    return (sky.type() == Json::intValue || sky.type() == Json::uintValue) && sky.asInt64() == 1;
}

} // namespace

ModelViewerWidget::ModelViewerWidget(QWidget *parent) : ViewerBase(parent)
{
    setDefaultSelectCmd(QString::fromStdWString(kSelectCommand));
    viewer()->Options().SetAnchorSphereVisibility(true);
    viewer()->Options().SetAnchorSphereSize(15);
    // Orbits turn about the model point under the press, not about a point
    // found by the last wheel step.
    viewer()->Options().SetAutoPickPivotPoint(false);
    viewer()->Options().SetAutoAjustingRotateCenter(true);
    initToobar(0);
    stopCurrentCommand(2);
    // The base started its own select command before this view existed;
    // stopping it leaves "AniSelect", and when nothing ran start it here.
    if (!commandManager()->IsCommandActive(kSelectCommand))
        executeSelectCommand();
    if (vgx::CScene *scene = viewer()->Scene())
        if (vgx::CLight *lamp = scene->GetLight(QStringLiteral("HeadLamp")))
            lamp->SetAmbient(30, 30, 30, 255);
    applySkyData(Json::Value());
    setViewPoint(0);
}

ModelViewerWidget::~ModelViewerWidget()
{
    // Commands refer to the selection set: end them while it exists.
    commandManager()->SetIdleCommandStarter(nullptr);
    commandManager()->RemoveAllCommands();
    releaseDocumentViews();
}

void ModelViewerWidget::releaseDocumentViews()
{
    // Subtitles, logos and pictures keep the viewer they are shown on, and
    // the compositor keeps the viewer it draws on; both would reach this
    // dead viewer when the document is cleared or applied later.
    // Both documents draw through the one compositor, and dimensions keep
    // the viewer they were attached to even after the compositor moved on.
    vgx::CViewer *mine = viewer();
    const bool compositorHere = Animations::instance()->viewer() == mine;
    for (AniActionManager *doc : {AniActionManager::primaryInstance(), AniActionManager::secondaryInstance()}) {
        if (!doc)
            continue;
        for (AniAction *action : doc->allActions()) {
            auto *dimension = dynamic_cast<AniActionDim *>(action);
            if (action && (compositorHere || (dimension && dimension->dimensionNode()
                                              && dimension->dimensionNode()->viewer() == mine)))
                action->detachFromView();
        }
    }
    if (compositorHere)
        Animations::instance()->setViewer(nullptr);
    // Overlays of a document that does not draw here now (the other one).
    if (vgx::CViewport *viewport = mine->ActiveViewport())
        for (const vgx::CRefPtr<vgx::CLayerElement> &e : viewport->GetOverlayElements()) {
            if (auto *text = dynamic_cast<TextEntity *>(e.get()); text && text->GetViewer() == mine)
                text->SetViewer(nullptr);
            if (auto *picture = dynamic_cast<PictureEntity *>(e.get()); picture && picture->GetViewer() == mine)
                picture->SetViewer(nullptr);
        }
}

bool ModelViewerWidget::executeSelectCommand(const QString &, void *, int)
{
    return executeCommand(QString::fromStdWString(kSelectCommand), this, 0);
}

void ModelViewerWidget::stopCurrentCommand(int result)
{
    vgx::CCommandManager *manager = commandManager();
    if (!manager->GetActiveCommand() || manager->IsCommandActive(kSelectCommand))
        return;
    manager->RemoveActiveCommand(result);
    manager->ExecuteCommand(kSelectCommand, this, 0);
}

void ModelViewerWidget::stopCommandLater(AniSelectCommand *command)
{
    QPointer<AniSelectCommand> guard(command);
    QPointer<ModelViewerWidget> self(this);
    QMetaObject::invokeMethod(
        this,
        [guard, self] {
            if (guard && self && self->commandManager()->GetActiveCommand() == guard.data())
                self->stopCurrentCommand(vgx::CMD_FINISHED);
        },
        Qt::QueuedConnection);
}

bool ModelViewerWidget::canStopCurrentCommand() const
{
    auto *manager = const_cast<ModelViewerWidget *>(this)->commandManager();
    for (const wchar_t *name : {L"AniSelect", L"Mirel_Pan", L"Mirel_Rotate", L"ExplodeAniAddCmd"})
        if (manager->IsCommandActive(name))
            return false;
    return true;
}

void ModelViewerWidget::stopEditCommand()
{
    if (canStopCurrentCommand())
        stopCurrentCommand(2);
}

void ModelViewerWidget::stopPositionEditCommand()
{
    if (commandManager()->IsCommandActive(L"AnimationEditCmd"))
        stopCurrentCommand(2);
}

void ModelViewerWidget::addSceneChild(vgx::CSceneNode *node)
{
    if (node && viewer()->Scene())
        viewer()->Scene()->GetRootNode()->AddChild(node);
}

void ModelViewerWidget::applySkyData(const Json::Value &settings)
{
    vgx::CViewport *viewport = viewer()->ActiveViewport();
    const bool defaultSky = settings.isNull() || !settings.isObject();
    if (defaultSky || isSkyMode(settings)) {
        viewport->SetBackgroundType(vgx::BG_SKY);
        auto *sky = dynamic_cast<vgx::CSkyAtmosphere *>(viewport->GetSky());
        if (!sky) {
            sky = new vgx::CSkyAtmosphere;
            viewport->SetSky(sky);
        }
        if (defaultSky) {
            sky->SetSunDirection({0, -1, -0.37f});
            sky->SetSunEnergy(10);
            sky->SetKMie(0.0006f);
            sky->SetKRayleigh(0.004f);
            sky->SetGamma(1.18f);
            sky->SetCloudCover(0.67f);
            sky->SetNoiseScale(32);
            sky->SetNoiseWeight(0.5f);
            sky->SetCloudColor({1, 1, 1});
            sky->SetGroundColor({107 / 255.0f, 153 / 255.0f, 51 / 255.0f});
        } else {
            // Slider values in hundredths, divided in single precision.
            sky->SetSunDirection({readFloat(settings, "SunDirX"), readFloat(settings, "SunDirY"),
                                  readFloat(settings, "SunDirZ")});
            sky->SetSunEnergy(readFloat(settings, "SunEnergy"));
            sky->SetKMie(float(readInt(settings, "Mie")) / 100.0f * 0.01f);
            sky->SetKRayleigh(float(readInt(settings, "Rayleigh")) / 100.0f * 0.2f);
            sky->SetGamma(float(readInt(settings, "Gamma")) / 100.0f * 3.0f + 1.0f);
            sky->SetCloudCover(1.0f - readFloat(settings, "CloudCover") / 100.0f);
            sky->SetNoiseScale(float(readInt(settings, "CloudScale")) / 100.0f * 32.0f);
            sky->SetNoiseWeight(float(readInt(settings, "CloudWeight")) / 100.0f);
            sky->SetGroundColor(unitColour(readArgb(settings, "GroundClr")));
            sky->SetCloudColor(unitColour(readArgb(settings, "CloudClr")));
        }
    } else {
        // The viewer keeps a sky when only colours are set: leave it first.
        viewport->SetBackgroundType(vgx::BG_COLOR);
        const vgx::CColor topLeft = colour(readArgb(settings, "ClrTopLeft"));
        if (readInt(settings, "BackGroundType") == 1) {
            viewer()->SetBackgroundColor(topLeft, true);
        } else {
            viewer()->SetBackgroundColor(topLeft, colour(readArgb(settings, "ClrTopRight")),
                                         colour(readArgb(settings, "ClrBottomLeft")),
                                         colour(readArgb(settings, "ClrBottomRight")), true);
        }
    }
    setDirty();
}

void ModelViewerWidget::setViewAxesEnabled(bool on)
{
    viewer()->Options().SetViewAxesEnabled(on);
    viewer()->ActiveViewport()->SetViewAxesVisible(on);
    setDirty();
}

void ModelViewerWidget::zoomToNode(CSceneNodePtr node)
{
    if (!node)
        return;
    const vgx::CBox3f box = node->GetBoundingBox();
    if (box.IsValid())
        viewer()->ZoomToBox(box);
    setDirty();
}

void ModelViewerWidget::mousePressEvent(QMouseEvent *event)
{
    ViewerBase::mousePressEvent(event);
    m_lastPressPos = event->pos();
}
