#include "IdHelpers.h"

#include "CityHash.h"
#include "CommonServices.h"
#include "WideTextHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUuid>
#include <QVTRecord.h>
#include <QVTTable.h>

namespace GlobalUtils {

namespace {

// The GUID text in a 64-byte buffer; its length, or -1.
int guidText(char *buffer)
{
    const QUuid g = QUuid::createUuid();
    return formatNarrowText(buffer, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                            g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                            g.data4[7]);
}

} // namespace

QString newGuidText()
{
    char buffer[kNarrowTextBuffer];
    const int n = guidText(buffer);
    return n < 0 ? QString() : QString::fromLatin1(buffer, n);
}

quint64 newId64()
{
    char buffer[kNarrowTextBuffer];
    const int n = guidText(buffer);
    return cityHash64(buffer, n < 0 ? 0 : size_t(n));
}

quint32 newId32()
{
    char buffer[kNarrowTextBuffer];
    const int n = guidText(buffer);
    return cityHash32(buffer, n < 0 ? 0 : size_t(n));
}

quint64 hashText64(const char *bytes, size_t length)
{
    return cityHash64(bytes ? bytes : "", bytes ? length : 0);
}

QString fileMd5Hex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&file))
        return QString();
    return QString::fromLatin1(md5.result().toHex());
}

void matterTrackDetailQrKey(quint64 detailId, QString &key)
{
    const QVTTable table = CommonServices::table(QStringLiteral("matter_track_detail"));
    const QVTRecord record = table.isNull() ? QVTRecord() : table.findByID64(detailId);
    const quint64 trackId = record.isNull() ? 0 : record.asUInt64(QStringLiteral("matter_track_id"));
    key = QStringLiteral("%1;%2").arg(trackId).arg(detailId);
}

} // namespace GlobalUtils
