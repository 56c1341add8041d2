#include "EditorMessageReader.h"

#include <QtEndian>

namespace {

quint32 word(const char *b, int at) { return qFromBigEndian<quint32>(b + at); }

} // namespace

void EditorMessageReader::append(const QByteArray &bytes)
{
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

EditorMessageReader::Status EditorMessageReader::next(Message &message)
{
    const int held = pending();
    const char *at = m_buffer.constData() + m_start;
    if (held < kHeaderSize)
        return Status::NeedMore;
    // mark(1) word(4) type(4) word(4) size(4) byte(1) byte(1) word(4)
    const quint32 type = word(at, 5);
    const quint32 announced = word(at, 13);
    if (type != kSavedType) {
        // Other messages carry no byte string; their announced body is
        // skipped so that a message after them is read from its start.
        if (announced > kMaxPayload) {
            clear();
            return Status::Refused;
        }
        if (quint32(held - kHeaderSize) < announced)
            return Status::NeedMore;
        message.type = type;
        message.payload.clear();
        m_start += kHeaderSize + int(announced);
        return Status::Message;
    }
    if (held < kHeaderSize + 4)
        return Status::NeedMore;
    quint32 length = word(at, kHeaderSize);
    if (length == 0xFFFFFFFFu) // a null byte string
        length = 0;
    if (length > kMaxPayload) {
        clear();
        return Status::Refused;
    }
    if (quint32(held - kHeaderSize - 4) < length)
        return Status::NeedMore;
    message.type = type;
    message.payload = QByteArray(at + kHeaderSize + 4, int(length));
    while (message.payload.endsWith('\0'))
        message.payload.chop(1);
    m_start += kHeaderSize + 4 + int(length);
    if (m_start == m_buffer.size())
        clear();
    return Status::Message;
}
