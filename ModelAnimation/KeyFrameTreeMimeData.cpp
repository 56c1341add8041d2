/*
 * Carries the dragged ids in the object itself and advertises one format name, which hasFormat
 * compares exactly.
 */
#include "KeyFrameTreeMimeData.h"

KeyFrameTreeMimeData::KeyFrameTreeMimeData(const QSet<uint> &ids)
    : m_ids(ids)
{
}

QString KeyFrameTreeMimeData::format()
{
    return QStringLiteral("KeyFrameTreeMimeData");
}

QStringList KeyFrameTreeMimeData::formats() const
{
    return {format()};
}

bool KeyFrameTreeMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == format();
}
