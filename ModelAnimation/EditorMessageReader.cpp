#include "EditorMessageReader.h"

#include <QtEndian>

namespace {

quint32 word(const QByteArray &b, int at) { return qFromBigEndian<quint32>(b.constData() + at); }

} // namespace

EditorMessageReader::Status EditorMessageReader::next(Message &message)
{
    if (m_buffer.size() < kHeaderSize)
        return Status::NeedMore;
    // mark(1) word(4) type(4) word(4) size(4) byte(1) byte(1) word(4)
    const quint32 type = word(m_buffer, 5);
    const quint32 announced = word(m_buffer, 13);
    if (type != kSavedType) {
        // Other messages carry no byte string; their announced body is
        // skipped so that a message after them is read from its start.
        if (announced > kMaxPayload) {
            m_buffer.clear();
            return Status::Refused;
        }
        if (quint32(m_buffer.size() - kHeaderSize) < announced)
            return Status::NeedMore;
        message.type = type;
        message.payload.clear();
        m_buffer.remove(0, kHeaderSize + int(announced));
        return Status::Message;
    }
    if (m_buffer.size() < kHeaderSize + 4)
        return Status::NeedMore;
    quint32 length = word(m_buffer, kHeaderSize);
    if (length == 0xFFFFFFFFu) // a null byte string
        length = 0;
    if (length > kMaxPayload) {
        m_buffer.clear();
        return Status::Refused;
    }
    if (quint32(m_buffer.size() - kHeaderSize - 4) < length)
        return Status::NeedMore;
    message.type = type;
    message.payload = m_buffer.mid(kHeaderSize + 4, int(length));
    while (message.payload.endsWith('\0'))
        message.payload.chop(1);
    m_buffer.remove(0, kHeaderSize + 4 + int(length));
    return Status::Message;
}
