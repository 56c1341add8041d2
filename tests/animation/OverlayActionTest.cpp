/*
 * Drives logos, pictures and subtitles through a document and reads back their overlay entities,
 * the picture files in the project's logo folder and the viewer's overlay list. An action is made
 * by the factory, added to the document, then given content or style; until it is added it has no
 * entity and writes no file. Subtitles depend on the time passed to applyAt, while a logo looks
 * the same at each time tried. A setter may replace the entity, so tests fetch it again after a
 * change.
 */
#include "OverlayTestSupport.h"

#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionLogo.h>
#include <AniActionSubtitle.h>
#include <PictureEntity.h>
#include <TextEntity.h>

#include <vgx/CViewport.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

using vgx::CVec2f;

namespace {

using OverlayActionTest = OverlayTest;

// The cast is unchecked, so kind must be one for which the factory builds an AniActionLogo. The
// caller owns the result until it is added to a document.
AniActionLogo *newLogo(int kind = AniKindLogo)
{
    auto *logo = static_cast<AniActionLogo *>(createAniAction(kind, 0, 0, {}));
    return logo;
}

// Compares addresses, so another overlay with the same content does not count as a match.
bool onView(const vgx::CViewer &viewer, const vgx::CLayerElement *e)
{
    for (const auto &o : viewer.ActiveViewport()->GetOverlayElements())
        if (o.get() == e)
            return true;
    return false;
}

TEST_F(OverlayActionTest, LogoSizeScalesWithTheViewHeight)
{
    AniActionLogo *logo = newLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(200, 28));
    EXPECT_NEAR(logo->position().x, 0.013f, 1e-6f);
    EXPECT_NEAR(logo->position().y, 0.937f, 1e-6f);
    doc->addAction(logo);
    logo->setContent(base64Image(false));
    logo->setSize(QSize(201, 29));
    // The set size holds for a view 666 high. At 333 the scale is 0.5, and 201 x 29 gives 100.5 x
    // 14.5, which comes out as 100 x 14 and is not rounded up; at 1332 both sides double.
    const struct
    {
        int viewHeight, width, height;
    } cases[] = {{666, 201, 29}, {333, 100, 14}, {1332, 402, 58}};
    for (const auto &c : cases) {
        doc->setViewHeight(c.viewHeight);
        doc->refreshOverlays();
        PictureEntity *picture = logo->pictureEntity();
        ASSERT_NE(picture, nullptr);
        CVec2f pos;
        int w = 0, h = 0;
        picture->GetData(pos, w, h);
        EXPECT_EQ(w, c.width) << c.viewHeight;
        EXPECT_EQ(h, c.height) << c.viewHeight;
        EXPECT_EQ(picture->Layer(), 50);
        EXPECT_TRUE(onView(*viewer, picture));
    }
}

TEST_F(OverlayActionTest, PictureFileIsNamedByIdAndAlpha)
{
    AniActionLogo *opaque = newLogo(AniKindPicture);
    AniActionLogo *clear = newLogo(AniKindLogo);
    doc->addAction(opaque);
    doc->addAction(clear);
    opaque->setContent(base64Image(false));
    clear->setContent(base64Image(true));
    const QString jpg = project.filePath(QStringLiteral("logo/%1.jpg").arg(opaque->id()));
    const QString png = project.filePath(QStringLiteral("logo/%1.png").arg(clear->id()));
    EXPECT_TRUE(QFileInfo::exists(jpg));
    EXPECT_TRUE(QFileInfo::exists(png));
    // PNG is lossless and carries alpha, so the exact value can be compared; a JPEG would have
    // dropped it.
    EXPECT_EQ(QImage(png).pixelColor(0, 0).alpha(), 90);
    EXPECT_EQ(opaque->pictureEntity()->GetPath(), jpg);
    EXPECT_EQ(QDir(project.filePath("logo")).entryList(QDir::Files).size(), 2);

    // A picture that is no image writes nothing and takes the old one away.
    opaque->setContent(QStringLiteral("bm90IGFuIGltYWdl"));
    EXPECT_FALSE(QFileInfo::exists(jpg));
    // The entity outlives its picture, so a non-null entity does not mean there is something to
    // draw: ask HasImage().
    ASSERT_NE(opaque->pictureEntity(), nullptr);
    EXPECT_FALSE(opaque->pictureEntity()->HasImage());
}

TEST_F(OverlayActionTest, OversizedPictureIsRefusedBeforeDecoding)
{
    // A PNG header claiming 100000 x 100000 pixels, with valid check sums.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // Offsets below count from the chunk type: 4 bytes of type, width at +4, height at +8, 13
    // bytes of data in all, and the check sum right after them at +17.
    const int ihdr = bytes.indexOf("IHDR");
    ASSERT_GT(ihdr, 0);
    // PNG stores numbers with the high byte first: 100000 is 0x000186A0 and goes in as 00 01 86
    // A0.
    auto put32 = [&bytes](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(ihdr + 4, 100000);
    put32(ihdr + 8, 100000);
    // CRC-32 of the chunk type and data.
    quint32 crc = 0xFFFFFFFFu;
    // The sum covers type and data, 17 bytes, but not the length before them. It has to match the
    // patched header, or the file could be turned down for a bad sum and the test would say
    // nothing about size.
    for (int i = ihdr; i < ihdr + 4 + 13; ++i) {
        crc ^= quint8(bytes[i]);
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is applied only when a one is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(ihdr + 17, crc ^ 0xFFFFFFFFu);

    AniActionLogo *logo = newLogo();
    doc->addAction(logo);
    logo->setContent(QString::fromLatin1(bytes.toBase64()));
    EXPECT_TRUE(QDir(project.filePath("logo")).entryList(QDir::Files).isEmpty());
}

TEST_F(OverlayActionTest, UnregisteredLogoWritesNothing)
{
    AniActionLogo *logo = newLogo();
    logo->setContent(base64Image(false));
    logo->setPosition(CVec2f(0.5f, 0.5f));
    logo->changed(true);
    EXPECT_EQ(logo->pictureEntity(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(project.filePath("logo")));
    EXPECT_TRUE(viewer->ActiveViewport()->GetOverlayElements().empty());
    // The document never took this action over, so the test has to free it.
    delete logo;
}

TEST_F(OverlayActionTest, LogoIgnoresTheTimeLine)
{
    AniActionLogo *logo = newLogo();
    doc->addAction(logo);
    logo->setContent(base64Image(false));
    PictureEntity *picture = logo->pictureEntity();
    // The same pointer at each time shows that applyAt keeps the entity and does not rebuild it.
    for (uint32_t t : {0u, 1000u, 5000u, 100000u}) {
        doc->applyAt(t);
        EXPECT_EQ(logo->pictureEntity(), picture) << t;
        EXPECT_TRUE(picture->GetVisible(4)) << t;
        EXPECT_NEAR(picture->getPos().x, 0.013f, 1e-6f);
    }
}

TEST_F(OverlayActionTest, RemovedLogoLeavesTheView)
{
    AniActionLogo *logo = newLogo();
    doc->addAction(logo);
    logo->setContent(base64Image(false));
    ASSERT_EQ(viewer->ActiveViewport()->GetOverlayElements().size(), 1u);
    doc->removeAction(logo->id());
    EXPECT_TRUE(viewer->ActiveViewport()->GetOverlayElements().empty());
    // Undo brings the overlay back without the content being set again, so a removed action must
    // keep what it needs to be shown.
    doc->undo();
    EXPECT_EQ(viewer->ActiveViewport()->GetOverlayElements().size(), 1u);
}

// --- subtitles --------------------------------------------------------------

TEST_F(OverlayActionTest, NewSubtitleDefaults)
{
    // The subtitle starts at 4000 ms and gets a default length of 5000, so it ends at 9000.
    auto *s = dynamic_cast<AniActionSubtitle *>(createAniAction(AniKindSubtitle, 4000, 0, {}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->endTime() - s->startTime(), 5000u);
    EXPECT_EQ(s->content(), QString::fromUtf8("字幕内容..."));
    EXPECT_EQ(s->color(), vgx::CColor(0, 0, 0, 255));
    // The fourth component of a background colour is a transparency in percent, not an alpha: 100
    // means fully clear and turns into alpha 0 on the entity.
    EXPECT_EQ(s->backgroundColor(), vgx::CColor(255, 255, 255, 100));
    EXPECT_EQ(s->fontSize(), 30);
    EXPECT_NEAR(s->position().x, 0.45f, 1e-6f);
    EXPECT_NEAR(s->position().y, 0.05f, 1e-6f);
    EXPECT_TRUE(s->speechSetsDuration());
    EXPECT_TRUE(subtitleIsSpoken(s));
    EXPECT_TRUE(subtitleFollowsSpeech(s));
    EXPECT_FALSE(subtitleFollowsSpeech(nullptr));
    EXPECT_TRUE(s->lastKeyFrame().data.isNull());
    doc->addAction(s);
    ASSERT_NE(s->textEntity(), nullptr);
    EXPECT_EQ(s->textEntity()->GetBackgroundColor().a, 0) << "transparency 100 is no background";
    EXPECT_FLOAT_EQ(s->textEntity()->GetFontSize(), 30.0f);
    // Black text without a box: the outline keeps it readable on any scene.
    EXPECT_TRUE(s->textEntity()->HasOutline());
    EXPECT_EQ(s->textEntity()->OutlineColor(), vgx::CColor(255, 255, 255, 255));
    // The two flags are independent: the text is still spoken, but its length no longer follows
    // the speech.
    s->setSpeech(true, false);
    EXPECT_TRUE(subtitleIsSpoken(s));
    EXPECT_FALSE(subtitleFollowsSpeech(s));
}

TEST_F(OverlayActionTest, SubtitleWipesInAfterItsStart)
{
    auto *s = static_cast<AniActionSubtitle *>(createAniAction(AniKindSubtitle, 4000, 0, {}));
    doc->addAction(s);
    s->setEffectType(2);
    doc->applyAt(3000);
    TextEntity *text = s->textEntity();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->GetVisible(4)) << "before its span";
    // The wipe takes 1000 ms by default and is measured from the start: at 4500 it is (4500 -
    // 4000) / 1000 = 0.5. From 5000 on the ratio stays at 1, and the clip remains in place even
    // then.
    const struct
    {
        uint32_t t;
        float ratio;
    } cases[] = {{4000, 0.0f}, {4500, 0.5f}, {5000, 1.0f}, {8000, 1.0f}};
    for (const auto &c : cases) {
        doc->applyAt(c.t);
        EXPECT_FLOAT_EQ(s->wipeRatio(c.t), c.ratio) << c.t;
        EXPECT_TRUE(text->GetVisible(4)) << c.t;
        EXPECT_TRUE(text->HasClip()) << c.t;
        EXPECT_TRUE(onView(*viewer, text));
    }
    doc->applyAt(9500);
    EXPECT_FALSE(text->GetVisible(4)) << "after its span";
    // Effect 0 means no wipe, so the clip must be gone, even at a time inside the span.
    s->setEffectType(0);
    doc->applyAt(6000);
    EXPECT_FALSE(s->textEntity()->HasClip());

    // With a zero wipe time there is nothing to divide by, so the ratio has to be 1 from the very
    // start.
    s->setEffectTime(0);
    EXPECT_FLOAT_EQ(s->wipeRatio(4000), 1.0f) << "no wipe time: shown at once";
    EXPECT_EQ(AniActionSubtitle::wipeDirection(1), vgx::CVec3f(-1, 0, 0));
    EXPECT_EQ(AniActionSubtitle::wipeDirection(4), vgx::CVec3f(0, 0, -1));
    // An effect number outside the known ones falls back to the direction of effect 1.
    EXPECT_EQ(AniActionSubtitle::wipeDirection(9), vgx::CVec3f(-1, 0, 0));
}

TEST_F(OverlayActionTest, SubtitleBackgroundAndFontFollowTheirSettings)
{
    auto *s = static_cast<AniActionSubtitle *>(createAniAction(AniKindSubtitle, 0, 0, {}));
    doc->setViewHeight(333);
    doc->addAction(s);
    s->setBackgroundColor(vgx::CColor(10, 20, 30, 50));
    // 50 percent transparency gives 255 * 50 / 100 = 127.5, cut to 127. Values above 100, such as
    // 250 below, are held at alpha 0.
    EXPECT_EQ(s->textEntity()->GetBackgroundColor(), vgx::CColor(10, 20, 30, 127));
    // The font scales with the view like a logo does: 30 * 333 / 666 = 15.
    EXPECT_FLOAT_EQ(s->textEntity()->GetFontSize(), 15.0f);
    EXPECT_EQ(AniActionSubtitle::backgroundAlpha(0), 255);
    EXPECT_EQ(AniActionSubtitle::backgroundAlpha(100), 0);
    EXPECT_EQ(AniActionSubtitle::backgroundAlpha(250), 0);

    // A preview shows the colour and keeps the key frame and the history.
    const int steps = doc->undoStepCount();
    s->setBackgroundColor(vgx::CColor(1, 2, 3, 0), true);
    EXPECT_EQ(s->backgroundColor(), vgx::CColor(10, 20, 30, 50));
    EXPECT_EQ(doc->undoStepCount(), steps);
}

TEST_F(OverlayActionTest, SubtitlePositionMovesTheOverlayOnlyOnAChange)
{
    auto *s = static_cast<AniActionSubtitle *>(createAniAction(AniKindSubtitle, 0, 0, {}));
    doc->addAction(s);
    const int steps = doc->undoStepCount();
    TextEntity *text = s->textEntity();
    // Setting the position it already has must add no undo step and keep the very same entity; the
    // real move below adds exactly one step.
    s->setPosition(s->position());
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(s->textEntity(), text);
    s->setPosition(CVec2f(0.5f, 0.5f));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_NEAR(s->textEntity()->GetPos().x, 0.5f, 1e-6f);
}

TEST_F(OverlayActionTest, ChangedSubtitleReplacesItsOverlay)
{
    auto *s = static_cast<AniActionSubtitle *>(createAniAction(AniKindSubtitle, 0, 0, {}));
    doc->addAction(s);
    doc->applyAt(1000);
    // A subtitle joins the view when a time inside its span is applied, hence the applyAt before
    // counting.
    ASSERT_EQ(viewer->ActiveViewport()->GetOverlayElements().size(), 1u);
    s->setContent(QStringLiteral("new text"));
    // The old overlay is gone; the new one joins on the next frame shown.
    EXPECT_EQ(s->textEntity()->GetText(), QStringLiteral("new text"));
    // An old overlay left behind would make this 2.
    EXPECT_EQ(viewer->ActiveViewport()->GetOverlayElements().size(), 1u);
    EXPECT_TRUE(onView(*viewer, s->textEntity()));
    doc->removeAction(s->id());
    EXPECT_TRUE(viewer->ActiveViewport()->GetOverlayElements().empty());
}

} // namespace
