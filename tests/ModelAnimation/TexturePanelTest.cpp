/*
 * Drives the TextureAni panel over one current texture action that runs from 1000 to 5000 ms,
 * created anew for each test. Input goes in through the panel's own widgets, or through
 * setPictureFile() for pictures. Checks then compare what the action stores, what the widgets show
 * and how far the document's undo count has moved. Values set straight on the action reach the
 * widgets only after a refresh, so tests that prepare the action that way refill the panel before
 * using it.
 */
#include "PanelTestSupport.h"

#include "../app/ModalAnswer.h"

#include <AniActionTexture.h>
#include <Global.h>
#include <NumericLineEdits.h>
#include <PicPreview.h>
#include <TextureAni.h>

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class TexturePanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to come first: the document and the current action used below
        // depend on it. The panel is built last and refreshed by hand, so its fields already show
        // the action when a test body starts.
        PanelFixture::SetUp();
        // Shown pictures are written below the project's folder.
        savedProjectAppDir = Global::instance()->projectAppDir;
        // QTemporaryDir::path() ends without a separator, so one is added here. The setting lives
        // in a process-wide singleton, which is why the old value is kept for TearDown().
        Global::instance()->projectAppDir = dir.path() + QStringLiteral("/");
        texture = addCurrent(new AniActionTexture(AniKindTexture, 1000, 5000), {addElement(1)});
        panel = new TextureAni;
        panel->refreshFromCurrentAction();
    }
    void TearDown() override
    {
        // The panel goes first, while the fixture's document and action still exist. The folder
        // setting is put back so that later tests do not write into a temporary folder that is
        // about to be removed.
        delete panel;
        PanelFixture::TearDown();
        Global::instance()->projectAppDir = savedProjectAppDir;
    }
    // A picture file of exactly the size given (trailing bytes after the
    // image's end are ignored by the reader).
    QString pictureFile(const QString &name, bool alpha, qint64 size = 0)
    {
        // Only the alpha variant has pixels that are not opaque (alpha 100), which decides the
        // stored format in the picture test.
        QImage image(16, 16, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(alpha ? QColor(255, 0, 0, 100) : QColor(0, 0, 255));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "png"));
        if (size > 0) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::Append));
            // Pads with zero bytes up to the requested size, so size has to exceed that of the
            // encoded PNG. For 52223, the file gains 52223 minus its present length. The file
            // closes at the end of the block, which flushes the padding before the path is used.
            f.write(QByteArray(int(size - f.size()), '\0'));
        }
        return path;
    }

    AniActionTexture *texture = nullptr;
    TextureAni *panel = nullptr;
    QTemporaryDir dir;
    QString savedProjectAppDir;
};

// The locks keep the stored ratio of the pair; a locked partner is capped.
TEST_F(TexturePanelTest, LockedPairsKeepTheirRatio)
{
    // Offsets are typed as percentages and stored as fractions, while scales are typed as stored.
    // With 0.2 and 0.1 stored, typing 40 gives x 0.4 and keeps the 2:1 ratio with y 0.2, shown as
    // 20. A zero in the pair leaves no usable ratio, so 1 applies and both become 0.3. Typing y 80
    // would need x 1.6, so x stops at 1.0 while y keeps the typed 0.8; likewise scale 600 would
    // need 1200 and stops at 1000.
    struct Case {
        const char *what;
        bool offset; // else scale
        int axis;
        bool locked;
        float storedX, storedY;
        QString typed;
        float x, y;
        QString partnerText;
    } cases[] = {
        {"offset x locked", true, 0, true, 0.2f, 0.1f, QStringLiteral("40"), 0.4f, 0.2f, QStringLiteral("20")},
        {"offset x locked again", true, 0, true, 0.4f, 0.2f, QStringLiteral("80"), 0.8f, 0.4f, QStringLiteral("40")},
        {"offset ratio 1 at zero", true, 0, true, 0.0f, 0.5f, QStringLiteral("30"), 0.3f, 0.3f, QStringLiteral("30")},
        {"offset partner capped", true, 1, true, 0.2f, 0.1f, QStringLiteral("80"), 1.0f, 0.8f, QStringLiteral("100")},
        {"offset unlocked", true, 0, false, 0.2f, 0.1f, QStringLiteral("40"), 0.4f, 0.1f, QStringLiteral("10")},
        {"scale x locked", false, 0, true, 2.0f, 1.0f, QStringLiteral("3"), 3.0f, 1.5f, QStringLiteral("1.5")},
        {"scale partner capped", false, 1, true, 2.0f, 1.0f, QStringLiteral("600"), 1000.0f, 600.0f,
         QStringLiteral("1000")},
        {"scale unlocked", false, 1, false, 2.0f, 1.0f, QStringLiteral("4"), 2.0f, 4.0f, QStringLiteral("2")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.offset)
            texture->setPositionOffset({k.storedX, k.storedY});
        else
            texture->setScale({k.storedX, k.storedY});
        panel->refreshFromCurrentAction();
        (k.offset ? panel->posLock() : panel->scaleLock())->setChecked(k.locked);
        // Indexed by the bool and the axis: row 0 holds the scale fields, row 1 the offset fields,
        // and 1 - axis picks the partner. The order must match Case::offset.
        QLineEdit *fields[2][2] = {{panel->xScaleEdit(), panel->yScaleEdit()},
                                   {panel->xOffsetEdit(), panel->yOffsetEdit()}};
        const int steps = doc->undoStepCount();
        replaceText(fields[k.offset][k.axis], k.typed);
        const vgx::CVec2f v = k.offset ? texture->positionOffset() : texture->scale();
        EXPECT_FLOAT_EQ(v.x, k.x);
        EXPECT_FLOAT_EQ(v.y, k.y);
        EXPECT_EQ(fields[k.offset][1 - k.axis]->text(), k.partnerText);
        // The partner's change belongs to the same undo step as the typed value, so a locked edit
        // also adds just one.
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        if (k.offset && k.locked) {
            EXPECT_EQ((k.axis == 0 ? panel->yOffsetSlider() : panel->xOffsetSlider())->value(), k.partnerText.toInt());
        }
    }
}

// A drag previews without undo steps and stores once on release; a value
// change without a held handle (keys, groove click) stores at once.
TEST_F(TexturePanelTest, SlidersPreviewWhileHeldAndStoreOnce)
{
    // stored reads the action anew at each call. The x offset is turned back into a percentage,
    // and the added 0.5 rounds it, since 0.45f * 100 may land just below 45 and would be cut to
    // 44.
    struct Case {
        const char *what;
        QSlider *slider;
        std::function<int()> stored;
    } cases[] = {
        {"direction", panel->dirSlider(), [this] { return texture->dirRotate(); }},
        {"rotation", panel->rotateSlider(), [this] { return texture->rotate(); }},
        {"x offset", panel->xOffsetSlider(), [this] { return int(texture->positionOffset().x * 100 + 0.5f); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        panel->posLock()->setChecked(false);
        const int before = k.stored();
        const int steps = doc->undoStepCount();
        // Stands for the user holding the handle. Two values follow, so a store on either change
        // would show up in the stored value or the undo count.
        k.slider->setSliderDown(true);
        k.slider->setValue(30);
        k.slider->setValue(45);
        EXPECT_EQ(doc->undoStepCount(), steps);
        EXPECT_EQ(k.stored(), before);
        k.slider->setSliderDown(false);
        EXPECT_EQ(k.stored(), 45);
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        // A page step moves the slider with no handle held, so it has no release to wait for and
        // must be stored as a second undo step right away.
        k.slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(k.stored(), 45 + k.slider->pageStep());
        EXPECT_EQ(doc->undoStepCount(), steps + 2);
    }
}

TEST_F(TexturePanelTest, PictureFilesAreCheckedAndReencoded)
{
    // An empty message means that no dialog is expected. The size limit lies between the first and
    // third rows: 52223 bytes are accepted, 52224 refused. The magic bytes show the stored format:
    // the opaque PNG comes back as JPEG, the transparent one stays PNG and so keeps its alpha.
    struct Case {
        const char *what;
        QString path;
        QString message;
        QByteArray storedMagic; // empty: the earlier picture stays
    } cases[] = {
        {"50 KiB less one byte", pictureFile("a.png", false, 52223), QString(), QByteArray("\xff\xd8", 2)},
        {"transparent picture", pictureFile("b.png", true), QString(), QByteArray("\x89PNG", 4)},
        {"50 KiB", pictureFile("c.png", false, 52224), QStringLiteral("文件大小不能超过50K!"), QByteArray()},
        {"no picture", dir.filePath("d.png"), QStringLiteral("所选文件不是可读取的图片!"), QByteArray()},
        {"missing file", dir.filePath("none.png"), QString(), QByteArray()},
    };
    {
        // The table only built this path; the file has to be written before the loop reads it. The
        // enclosing block closes it, so the text is on disk by then. none.png is never created.
        QFile bad(dir.filePath("d.png"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
    }
    QSignalSpy cleared(panel, &TextureAni::sigClearViewerSelection);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const QString before = texture->content();
        cleared.clear();
        // Armed before the call because a modal dialog would block inside setPictureFile(). When
        // no dialog opens, the recorded text stays empty and matches an empty message.
        auto answer = answerNextModal(QMessageBox::Ok);
        const bool stored = panel->setPictureFile(k.path);
        EXPECT_EQ(stored, !k.storedMagic.isEmpty());
        EXPECT_EQ(answer->text, k.message);
        // The viewer selection is cleared once for a file that exists, even if it is then refused,
        // but not for a missing one.
        EXPECT_EQ(cleared.count(), k.path.endsWith("none.png") ? 0 : 1);
        if (k.storedMagic.isEmpty()) {
            EXPECT_EQ(texture->content(), before);
        } else {
            // The content is held as base64 text, so it is decoded before the format is checked.
            // The first key frame carries the key derived from the content, and both have to
            // change together.
            EXPECT_TRUE(QByteArray::fromBase64(texture->content().toLatin1()).startsWith(k.storedMagic));
            EXPECT_EQ(texture->firstKeyFrame().data["content"].asString(),
                      AniActionTexture::contentKey(texture->content()).toStdString());
            EXPECT_TRUE(panel->picturePreview()->text().isEmpty());
        }
    }

    // Back to the elements' own texture: once with one undo step, then never again.
    const int steps = doc->undoStepCount();
    // The refused files left the transparent picture in place, so the first click has something to
    // remove. The second finds the content already empty and must not add an undo step.
    panel->defaultPictureButton()->click();
    EXPECT_TRUE(texture->content().isEmpty());
    EXPECT_EQ(panel->picturePreview()->text(), QStringLiteral("无"));
    panel->defaultPictureButton()->click();
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
}

TEST_F(TexturePanelTest, RefillWritesNothing)
{
    texture->setSpeed(70);
    texture->setDirRotate(-30);
    texture->setPositionOffset({0.25f, 0.5f});
    texture->setScale({0.125f, 3});
    // Counted after the setters, so only the refill is measured. Filling a widget can emit its
    // change signal, and a handler that wrote the value back would show up as an extra step. The
    // change event for the same action has to be just as silent.
    const int steps = doc->undoStepCount();
    panel->refreshFromCurrentAction();
    panel->onEvent(AniActionManager::EventChanged, texture);
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(panel->speedEdit()->text(), QStringLiteral("70"));
    EXPECT_EQ(panel->dirSlider()->value(), -30);
    EXPECT_EQ(panel->xOffsetEdit()->text(), QStringLiteral("25"));
    EXPECT_EQ(panel->xScaleEdit()->text(), QStringLiteral("0.125"));
    EXPECT_EQ(panel->startTimeEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(panel->endTimeEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(panel->picturePreview()->text(), QStringLiteral("无"));
}

TEST_F(TexturePanelTest, FieldEditsStoreOneStepEach)
{
    // The cases run in order on one action: the last expects the 2300 ms stored by the one before.
    // Its 5 seconds equal the end time of 5000 ms, so the start is refused and the old value
    // stays.
    struct Case {
        const char *what;
        std::function<QLineEdit *()> field;
        QString text;
        std::function<bool()> check;
    } cases[] = {
        {"empty speed", [this] { return panel->speedEdit(); }, QString(), [this] { return texture->speed() == 0; }},
        {"direction", [this] { return panel->dirEdit(); }, QStringLiteral("-90"),
         [this] { return texture->dirRotate() == -90 && panel->dirSlider()->value() == -90; }},
        {"start rounded", [this] { return panel->startTimeEdit(); }, QStringLiteral("2.3"),
         [this] { return texture->startTime() == 2300; }},
        {"start at the end refused", [this] { return panel->startTimeEdit(); }, QStringLiteral("5"),
         [this] { return texture->startTime() == 2300; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const int steps = doc->undoStepCount();
        // The expected step count comes from the label, so a case that must store nothing needs
        // "refused" in its text.
        const bool refused = std::string(k.what).find("refused") != std::string::npos;
        replaceText(k.field(), k.text);
        EXPECT_TRUE(k.check());
        EXPECT_EQ(doc->undoStepCount(), steps + (refused ? 0 : 1));
    }
    // One click on the box has to clear both flags, not just globalTime.
    panel->globalTimeBox()->click();
    EXPECT_FALSE(texture->globalTime());
    EXPECT_FALSE(texture->holdBeforeFirst());
}

} // namespace
