/*
 * Keeps one still picture on top of the view. Picture, place and size are held as text in the
 * first key frame: the setters write that text and the getters parse it back. changed() does the
 * main work: it decodes the image, writes it to a file and puts a new overlay made from that file
 * on the view. The destructor and detachFromView() take the overlay off again.
 */
#include "AniActionLogo.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionManager.h"
#include "AniActionTexture.h"
#include "Animations.h"
#include "Global.h"
#include "KRVCommon.h"
#include "KeyFrameCodecs.h"
#include "ViewOverlay.h"

#include <PictureEntity.h>

#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>

namespace {

const char *const kContent = "content";
const char *const kPos = "pos";
const char *const kSize = "size";
constexpr int kVisiblePart = 4;

// The kind argument is not used, so both registered kinds start from the same constructors. An
// action made for loading gets no key frames here.
AniAction *createLogo(int, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionLogo : new AniActionLogo(start, end);
}

const AniActionKindRegistration s_registration({AniKindPicture, AniKindLogo}, &createLogo);

// The content each picture file was last written from: a move or a resize
// rewrites nothing.
QHash<QString, QByteArray> &writtenPictures()
{
    static QHash<QString, QByteArray> files;
    return files;
}

} // namespace

AniActionLogo::AniActionLogo() : AniAction(AniKindLogo) {}

AniActionLogo::AniActionLogo(uint32_t start, uint32_t end) : AniActionLogo()
{
    // The keys go in before the place and the size, because those two are written into the first
    // key frame.
    setKeyFrame(KeyFrame(start, Json::Value()));
    setKeyFrame(KeyFrame(end, Json::Value()));
    setPosition(vgx::CVec2f(0.013f, 0.937f));
    setSize(QSize(200, 28));
}

// The overlay is not copied: m_picture stays empty, so a clone kept for undo shows nothing until
// its changed() runs.
AniActionLogo::AniActionLogo(const AniActionLogo &o) : AniAction(o) {}

AniActionLogo::~AniActionLogo()
{
    dropOverlay();
}

AniAction *AniActionLogo::clone() const
{
    return new AniActionLogo(*this);
}

bool AniActionLogo::applyFrame(uint32_t, float, int, int)
{
    return true;
}

bool AniActionLogo::update(uint32_t)
{
    return true;
}

void AniActionLogo::detachFromView()
{
    dropOverlay();
}

void AniActionLogo::dropOverlay()
{
    takeOffView(m_picture);
}

QString AniActionLogo::content() const
{
    return QString::fromStdString(firstKeyFrame().textValue(kContent));
}

vgx::CVec2f AniActionLogo::position() const
{
    return parseVec2(firstKeyFrame().textValue(kPos));
}

QSize AniActionLogo::size() const
{
    return parseSize(firstKeyFrame().textValue(kSize));
}

void AniActionLogo::setContent(const QString &base64)
{
    writeFirstKey(kContent, base64.toStdString());
}

void AniActionLogo::setPosition(const vgx::CVec2f &pos)
{
    writeFirstKey(kPos, formatVec2(pos));
}

void AniActionLogo::setSize(const QSize &size)
{
    writeFirstKey(kSize, formatSize(size));
}

QString AniActionLogo::pictureFile(uint32_t id, bool alpha)
{
    // The name is the action's number only: nothing from the document's
    // text reaches the path.
    return Singleton<Global>::instance()->projectAppDir + QStringLiteral("logo/") + QString::number(id) +
           (alpha ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

void AniActionLogo::changed(bool reapply)
{
    // The number names the picture file, so an action still at 0 writes and shows nothing.
    if (m_unID == 0)
        return;
    AniAction::changed(reapply);
    if (m_picture)
        m_picture->SetVisible(kVisiblePart, false);
    dropOverlay();

    const QString base64 = content();
    const QImage image = AniActionTexture::decodeImage(base64);
    const QString folder = Singleton<Global>::instance()->projectAppDir + QStringLiteral("logo/");
    if (!directoryExists(folder))
        createDir(folder);
    const QString file = pictureFile(m_unID, image.hasAlphaChannel());
    if (!image.isNull()) {
        const QByteArray key = QCryptographicHash::hash(base64.toUtf8(), QCryptographicHash::Md5);
        // Writing is skipped when this path last got the same content and the file still exists; a
        // picture deleted from the folder comes back at the next change.
        if (writtenPictures().value(file) != key || !QFileInfo::exists(file)) {
            // After a failed save the key is forgotten, so the next change tries again.
            if (image.save(file))
                writtenPictures().insert(file, key);
            else
                writtenPictures().remove(file);
        }
    } else {
        // An unreadable picture shows nothing, not the one written before.
        QFile::remove(file);
        writtenPictures().remove(file);
    }

    const QSize pixels = size();
    const double h = AniActionManager::instance()->overlayViewHeight();
    // In a view 999 high, a width of 200 gives 999 * 200 / 666 = 300 and a height of 28 gives 42;
    // int() cuts off fractions.
    const int width = int(h * pixels.width() / 666.0);
    const int height = int(h * pixels.height() / 666.0);
    m_picture = new PictureEntity(position(), file.toStdWString(), width, height, 50);
    m_picture->SetVisible(kVisiblePart, true);
    vgx::CViewer *viewer = Animations::instance()->viewer();
    // Without a viewer the overlay waits unshown; the next change after a
    // viewer is given shows it.
    if (putOnView(m_picture.get(), viewer))
        viewer->SetDirty();
}
