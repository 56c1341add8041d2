/*
 * Builds what the animation tests share: small meshes, PNG text, recorders for events and applied
 * frames, and the fixture that brings the document to a known state. The document and the
 * compositor are process-wide, so SetUp() clears what an earlier test left before it attaches the
 * observer. From then on document events end up in RecordingObserver as text, and applied frames
 * in the probes and their common log.
 */
#include "AnimationTestSupport.h"

#include <Animations.h>

#include <QBuffer>
#include <QImage>

void RecordingObserver::onEvent(AniEvent code, AniAction *action)
{
    auto *a = static_cast<AniAction *>(action);
    events.push_back(std::string(aniEventName(code)) + ":" + (a ? a->name().toStdString() : std::string("-")));
}

std::vector<std::string> RecordingObserver::changes() const
{
    std::vector<std::string> out;
    for (const std::string &e : events)
        if (e.rfind("undo:", 0) != 0)
            out.push_back(e);
    return out;
}

vgx::CRefPtr<vgx::CVisualNode> makeMeshNode(uint32_t objectId, const std::vector<vgx::CVec3f> &points)
{
    vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
    node->Tag().SetObjID(objectId);
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable(7, 1, false));
    r->SetVertexArray(points, true);
    std::vector<uint32_t> idx;
    // Three points in a row make one triangle and a remainder is left out: the 8 points of a box
    // give two triangles, while points 6 and 7 stay in the vertex array unused by the indices.
    for (uint32_t i = 0; i + 2 < points.size(); i += 3)
        idx.insert(idx.end(), {i, i + 1, i + 2});
    r->SetIndexArray(idx, true);
    vgx::CRefPtr<vgx::CStateSet> s(new vgx::CStateSet);
    s->SetDiffuse(vgx::CColor(200, 200, 200, 255));
    r->SetStateSet(s.get());
    node->AddRenderable(r.get());
    return node;
}

std::vector<vgx::CVec3f> boxPoints(const vgx::CVec3f &lo, const vgx::CVec3f &hi)
{
    std::vector<vgx::CVec3f> out;
    // Bits 0, 1 and 2 of k choose hi or lo for x, y and z: k = 5 gives (hi.x, lo.y, hi.z).
    for (int k = 0; k < 8; ++k)
        out.emplace_back((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    return out;
}

bool ProbeAction::applyFrame(uint32_t t, float ratio, int keyA, int keyB)
{
    ++applied;
    lastTime = t;
    lastRatio = ratio;
    lastA = keyA;
    lastB = keyB;
    // The log is common to the probes, so it shows the order in which different actions were
    // applied.
    log().push_back(name().toStdString());
    return true;
}

std::vector<std::string> &ProbeAction::log()
{
    static std::vector<std::string> entries;
    return entries;
}

void DocumentTest::SetUp()
{
    AniActionManager::selectInstance(false);
    doc = AniActionManager::instance();
    doc->clearObservers();
    doc->clear();
    doc->setUndoMerging(false);
    doc->applyAt(0, false);
    // Attached last, so that events from the clean-up above are not recorded.
    doc->addObserver(&observer);
    Animations::instance()->reset();
    Animations::instance()->followLinks().clear();
    ProbeAction::log().clear();
}

void DocumentTest::TearDown()
{
    // Observers go first, so that nothing sent by clear() reaches the recorder, a member of the
    // fixture.
    doc->clearObservers();
    doc->clear();
    AniActionManager::destroyInstance();
}

ProbeAction *DocumentTest::addProbe(const QString &name, std::vector<uint32_t> times, bool record)
{
    auto *a = new ProbeAction;
    // Named before it is added, so that an event sent by addAction() can show the name.
    a->setName(name);
    for (uint32_t t : times)
        a->setKeyFrame(KeyFrame(t, Json::Value(Json::objectValue)));
    doc->addAction(a, record);
    return a;
}

QString base64Image(bool alpha, int red)
{
    QImage image(8, 8, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? qRgba(red, 200, 30, 90) : qRgb(red, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}
