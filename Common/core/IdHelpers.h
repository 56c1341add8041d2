#pragma once
// Fresh ids, text and file hashes, and the QR key of a tracked item.
#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace GlobalUtils {

// 32 upper-case hexadecimal digits of a new random GUID.
QString newGuidText();
// CityHash64 / CityHash32 of a new GUID text: random-looking, practically
// unique. Safe from any thread.
quint64 newId64();
quint32 newId32();
// The id of the GUID of the 16 bytes as newId64 makes it: CityHash64 of
// their 32 upper-case hexadecimal digits.
quint64 guidId64(const unsigned char *bytes);
// CityHash64 of the bytes.
quint64 hashText64(const char *bytes, size_t length);
// MD5 of the file as 32 lower-case hexadecimal digits; "" when it cannot
// be read.
QString fileMd5Hex(const QString &path);
// "<matter_track_id>;<detail id>" of a record of "matter_track_detail".
void matterTrackDetailQrKey(quint64 detailId, QString &key);

} // namespace GlobalUtils
