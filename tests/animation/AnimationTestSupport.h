#pragma once
#include <AniAction.h>
#include <AniActionManager.h>
#include <AniObserver.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records the document's events as "event:name" ("changed:a"; "-" for no
// action).
class RecordingObserver : public AniObserver
{
public:
    void onEvent(AniEvent code, AniAction *action) override;
    std::vector<std::string> events;
    // Events other than undo state.
    std::vector<std::string> changes() const;
};

// A visual node with one triangle-list renderable over the points and its
// own state set, tagged with the object id.
vgx::CRefPtr<vgx::CVisualNode> makeMeshNode(uint32_t objectId, const std::vector<vgx::CVec3f> &points);
// Base64 of an 8 x 8 PNG in one colour, with or without an alpha channel.
QString base64Image(bool alpha, int red = 10);
// Axis-aligned box corners from lo to hi.
std::vector<vgx::CVec3f> boxPoints(const vgx::CVec3f &lo, const vgx::CVec3f &hi);

// Counts updates and the arguments of the last applied frame.
class ProbeAction : public AniAction
{
public:
    explicit ProbeAction(int aniType = AniKindColor) : AniAction(aniType) {}
    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    AniAction *clone() const override { return new ProbeAction(*this); }
    static std::vector<std::string> &log();
    int applied = 0;
    uint32_t lastTime = 0;
    float lastRatio = -1;
    int lastA = -2, lastB = -2;
};

// Empties the primary document and its observers around every test.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    AniActionManager *doc = nullptr;
    RecordingObserver observer;
    // A registered probe with key frames at the times.
    ProbeAction *addProbe(const QString &name, std::vector<uint32_t> times, bool record = true);
};
