/*
 * Draws a picture over the action's nodes as a moving texture. The settings live in the first key
 * frame, while the Base64 text stays in m_content and the key holds its digest. applyFrame()
 * builds one flow matrix, asks the compositor whether the node is covered, writes the decoded
 * picture to a file named after the node if it is not, and puts cloned state sets on the
 * renderables. Two process-wide tables back this up: decoded pictures, guarded by a mutex, and the
 * digest last written to each file.
 */
#include "AniActionTexture.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "Animations.h"
#include "Global.h"
#include "KRVCommon.h"
#include "KeyFrameCodecs.h"

#include <vgx/CRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CShaderProgram.h>
#include <vgx/CTextureManager.h>
#include <vgx/CVisualNode.h>

#include <QBuffer>
#include <QCache>
#include <QMutex>
#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

const char *const kContent = "content";
const char *const kSpeed = "speed";
const char *const kRotate = "rotate";
const char *const kDirRotate = "dirRotate";
const char *const kOffset = "posOffset";
const char *const kScale = "scale";
const char *const kGlobalTime = "gobalTime";

// Images from documents are refused above this size before decoding.
constexpr qint64 kMaxImagePixels = 64ll * 1024 * 1024;
// Both limits apply and both are inclusive: 16384 x 4096 is exactly the pixel limit and passes,
// 16384 x 4097 does not.
constexpr int kMaxImageSide = 16384;
// Largest side of a decoded picture, and what all decoded pictures of the
// document may take together (KiB): each is decoded once per content.
constexpr int kDrawnSide = 2048;
// In KiB, the unit decodeImage() gives as cost: a 2048 x 2048 picture at 4 bytes a pixel costs
// 16384, so sixteen of them fill it.
constexpr int kDecodedBudgetKiB = 256 * 1024;

// The cache owns its images and deletes old ones when an insert goes over the budget, so hold
// decodedMutex() during any access and copy an image out before letting go.
QCache<QByteArray, QImage> &decodedPictures()
{
    static QCache<QByteArray, QImage> cache(kDecodedBudgetKiB);
    return cache;
}

QMutex &decodedMutex()
{
    static QMutex mutex;
    return mutex;
}
constexpr float kDegree = 3.14159265358979f / 180.0f;

AniAction *createTexture(int kind, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionTexture(kind) : new AniActionTexture(kind, start, end);
}

const AniActionKindRegistration s_registration({AniKindTexture}, &createTexture);

// What each texture file holds, so that a frame rewrites a file only when
// another image goes there.
QHash<QString, QString> &writtenTextures()
{
    static QHash<QString, QString> files;
    return files;
}

int intMember(const Json::Value &d, const char *key)
{
    return KeyFrame(0, d).intValue(key);
}

vgx::CVec2f pairMember(const Json::Value &d, const char *key, const vgx::CVec2f &absent)
{
    const KeyFrame k(0, d);
    return k.has(key) ? parseVec2(k.textValue(key)) : absent;
}

} // namespace

AniActionTexture::AniActionTexture(int aniType) : AniAction(aniType)
{
    m_holdBeforeFirst = false;
    m_holdAfterLast = true;
}

AniActionTexture::AniActionTexture(int aniType, uint32_t start, uint32_t end) : AniActionTexture(aniType)
{
    Json::Value values(Json::objectValue);
    values[kContent] = "";
    values[kSpeed] = 50;
    values[kRotate] = 0;
    values[kDirRotate] = 0;
    values[kOffset] = formatVec2(vgx::CVec2f(0, 0));
    values[kScale] = formatVec2(vgx::CVec2f(1, 1));
    values[kGlobalTime] = true;
    // The end key goes in first: when start equals end, the second assignment replaces it and the
    // one key left holds the settings.
    m_mapKeyFrameData[end] = KeyFrame(end, Json::Value());
    m_mapKeyFrameData[start] = KeyFrame(start, values);
}

// The copied key frames hold just the digest, from which the picture cannot be recovered, so its
// text is copied as well.
AniActionTexture::AniActionTexture(const AniActionTexture &o) : AniAction(o), m_content(o.m_content) {}

AniActionTexture::~AniActionTexture() = default;

AniAction *AniActionTexture::clone() const
{
    return new AniActionTexture(*this);
}

void AniActionTexture::fromJson(const Json::Value &object)
{
    AniAction::fromJson(object);
    m_content = QString::fromStdString(firstKeyFrame().textValue(kContent));
    // The reader puts the picture itself into the key; the key keeps its
    // digest, as setContent leaves it, so a document reads and writes back
    // alike.
    if (!m_content.isEmpty()) {
        KeyFrame &first = m_mapKeyFrameData.edit().begin()->second;
        first.data[kContent] = contentKey(m_content).toStdString();
    }
    m_holdBeforeFirst = globalTime();
}

void AniActionTexture::changed(bool reapply)
{
    m_holdBeforeFirst = globalTime();
    AniAction::changed(reapply);
}

QString AniActionTexture::contentKey(const QString &base64)
{
    return QString::fromLatin1(QCryptographicHash::hash(base64.toUtf8(), QCryptographicHash::Md5).toHex());
}

void AniActionTexture::setContent(const QString &base64)
{
    // Without a key frame there is nowhere to put the digest: the text is kept, with no undo step
    // and no redraw.
    if (m_mapKeyFrameData.empty()) {
        m_content = base64;
        return;
    }
    KeyFrame first = firstKeyFrame();
    first.data[kContent] = base64.isEmpty() ? std::string() : contentKey(base64).toStdString();
    if (base64 == m_content && first == firstKeyFrame())
        return;
    // The undo step is taken while the old picture is still here.
    record();
    m_content = base64;
    if (!updateKeyFrame(startTime(), first, false, false))
        changed(true);
}

int AniActionTexture::speed() const
{
    return intMember(firstKeyFrame().data, kSpeed);
}

int AniActionTexture::rotate() const
{
    return intMember(firstKeyFrame().data, kRotate);
}

int AniActionTexture::dirRotate() const
{
    return intMember(firstKeyFrame().data, kDirRotate);
}

bool AniActionTexture::globalTime() const
{
    return firstKeyFrame().boolValue(kGlobalTime);
}

vgx::CVec2f AniActionTexture::positionOffset() const
{
    return pairMember(firstKeyFrame().data, kOffset, vgx::CVec2f(0, 0));
}

vgx::CVec2f AniActionTexture::scale() const
{
    return pairMember(firstKeyFrame().data, kScale, vgx::CVec2f(1, 1));
}

// Works on a copy of the whole first key, so the other settings survive a change of one; an action
// without key frames is left as it is.
void AniActionTexture::writeFirst(const char *key, const Json::Value &value, bool preview)
{
    if (m_mapKeyFrameData.empty())
        return;
    KeyFrame first = firstKeyFrame();
    first.data[key] = value;
    updateKeyFrame(startTime(), first, true, preview);
}

void AniActionTexture::setSpeed(int speed)
{
    writeFirst(kSpeed, speed, false);
}

void AniActionTexture::setGlobalTime(bool on)
{
    writeFirst(kGlobalTime, on, false);
}

void AniActionTexture::setScale(const vgx::CVec2f &scale)
{
    writeFirst(kScale, formatVec2(scale), false);
}

void AniActionTexture::setRotate(int degrees, bool preview)
{
    writeFirst(kRotate, degrees, preview);
}

void AniActionTexture::setDirRotate(int degrees, bool preview)
{
    writeFirst(kDirRotate, degrees, preview);
}

void AniActionTexture::setPositionOffset(const vgx::CVec2f &offset, bool preview)
{
    writeFirst(kOffset, formatVec2(offset), preview);
}

vgx::CMatrix4f AniActionTexture::textureMatrix(uint32_t durationMs, int speed, int rotate, int dirRotate,
                                               const vgx::CVec2f &offset, const vgx::CVec2f &scale, float x)
{
    // At 90 degrees the sine is 1 and the cosine 0, so the flow runs along -u instead of +v.
    const float theta = float(dirRotate) * kDegree;
    // Dividing by 1000.0 keeps parts of a second. For 2000 ms at speed 50, x = 0.5 gives 2 x 1 x
    // 0.5 = 1 texture unit; a negative speed flows the other way.
    const float w = float(durationMs / 1000.0 * speed / 50.0) * x;
    vgx::CMatrix4f t;
    // Texture coordinates are (u, v, 0, 1) rows: the shift is the fourth row.
    t.SetTranslation(vgx::CVec3f(-std::sin(theta) * w + 100.0f * offset.x, std::cos(theta) * w + 100.0f * offset.y, 0));
    const vgx::CMatrix4f r = vgx::CMatrix4f::Rotation(float(rotate) * kDegree, vgx::CVec3f(0, 0, 1));
    const vgx::CMatrix4f s =
        vgx::CMatrix4f::Scaling(vgx::CVec3f(std::max(scale.x, 1e-6f), std::max(scale.y, 1e-6f), 1.0f));
    // With row vectors the left factor acts first, so the shift is turned and scaled too: a scale
    // of (2, 2) also doubles the flow.
    return t * r * s;
}

QImage AniActionTexture::decodeImage(const QString &base64)
{
    const QByteArray key = QCryptographicHash::hash(base64.toUtf8(), QCryptographicHash::Md5);
    {
        // The lock covers just the lookup, so decoding does not hold up other threads; two of them
        // may decode the same text, and the later insert replaces the earlier entry.
        QMutexLocker lock(&decodedMutex());
        if (const QImage *hit = decodedPictures().object(key))
            return *hit;
    }
    QByteArray bytes = QByteArray::fromBase64(base64.toUtf8());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before any pixels are decoded, so a refused picture costs no pixel
    // memory; a format that reports no size counts as refused.
    const QSize size = reader.size();
    QImage image;
    if (size.isValid() && size.width() <= kMaxImageSide && size.height() <= kMaxImageSide &&
        qint64(size.width()) * size.height() <= kMaxImagePixels) {
        // Nothing shows a picture larger than this.
        if (size.width() > kDrawnSide || size.height() > kDrawnSide)
            reader.setScaledSize(size.scaled(kDrawnSide, kDrawnSide, Qt::KeepAspectRatio));
        image = reader.read();
    }
    // Refused pictures are kept too, so that they are not read again.
    QMutexLocker lock(&decodedMutex());
    // The cache takes over the new QImage, which shares its pixels with the one returned. A null
    // or tiny picture would cost 0 KiB, so at least 1 is charged.
    decodedPictures().insert(key, new QImage(image), int(std::max<qint64>(1, image.sizeInBytes() >> 10)));
    return image;
}

QImage AniActionTexture::image() const
{
    return decodeImage(m_content);
}

bool AniActionTexture::applyFrame(uint32_t t, float ratio, int keyA, int keyB)
{
    // Without an image there is nothing to lay on: the elements keep their
    // own state sets.
    if (m_content.isEmpty())
        return true;
    const uint32_t start = startTime(), end = endTime();
    // keyA above keyB means the segment is run backwards: ratio 0.25 then stands for progress
    // 0.75.
    const float progress = keyA > keyB ? 1.0f - ratio : ratio;
    const vgx::CMatrix4f flow =
        textureMatrix(duration(), speed(), rotate(), dirRotate(), positionOffset(), scale(), progress);
    Animations *compositor = Animations::instance();
    const bool inSpan = start <= t && t <= end;

    for (const AniNodePtr &ref : m_vecRelationNode) {
        auto *node = dynamic_cast<vgx::CVisualNode *>(ref.get());
        if (!node)
            continue;
        const uint32_t id = aniObjectId(node);
        QString path, extension;
        // Who owns the node's image is decided once for the whole node.
        const bool covered = compositor->textureCovered(id, start, end, t);
        // When the compositor reports the node as covered, this action makes no claim and writes
        // no file; at most it sets the flow matrix further down.
        if (!covered) {
            compositor->claimTexture(node, int32_t(start), int32_t(end));
            const QImage picture = image();
            if (!picture.isNull()) {
                const QString folder = Singleton<Global>::instance()->projectAppDir + QStringLiteral("texture/");
                if (!directoryExists(folder))
                    createDir(folder);
                extension = picture.hasAlphaChannel() ? QStringLiteral(".png") : QStringLiteral(".jpg");
                const QString file = folder + QString::number(id) + extension;
                const QString key = contentKey(m_content);
                // The table lasts as long as the process, so the first frame of a run writes the
                // file again; the existence test catches a file deleted since.
                bool saved = writtenTextures().value(file) == key && QFileInfo::exists(file);
                if (!saved && picture.save(file)) {
                    saved = true;
                    writtenTextures().insert(file, key);
                    // The file name depends on the node, not on the picture, so a texture loaded
                    // under it earlier has to be filled again.
                    if (vgx::CTexture *texture = vgx::CTextureManager::GetInstance().GetTexture(file, false))
                        texture->InitByImageFile(file);
                }
                if (saved)
                    path = file;
            }
        }
        // Outside its span a covered action does nothing to the node, while one that is not
        // covered still sets its held matrix.
        if (covered && !inSpan)
            continue;
        bool dirty = false;
        for (int j = 0; j < node->GetRenderableCount(); ++j) {
            vgx::CRenderable *renderable = node->GetRenderable(j);
            vgx::CStateSet *set = renderable ? renderable->GetStateSet() : nullptr;
            if (!set)
                continue;
            // The changes go into a clone, so that other holders of the original state set do not
            // see them.
            vgx::CRefPtr<vgx::CStateSet> s(set->Clone());
            vgx::CTextureState *ts = s->GetTextureState(0);
            if (!ts)
                ts = s->CreateTextureState(0);
            if (!ts)
                continue;
            if (!path.isEmpty()) {
                ts->SetTextureName(path);
                s->SetShaderProgram(vgx::CShaderProgramManager::GetInstance().GetOrCreate(
                    QStringLiteral("GPUTwoSideLightingTextured"), 0));
            }
            if (extension == QLatin1String(".png")) {
                s->SetAlphaTestFunction(vgx::CMP_GREATER);
                s->SetAlphaTestReferenceValue(0.1f);
            }
            ts->SetUseTransform(flow);
            renderable->SetStateSet(s.get());
            dirty = true;
        }
        if (dirty)
            if (vgx::CScene *scene = node->Scene())
                scene->SetDirty();
    }
    return true;
}
