#pragma once
// The outside model editor's messages over the local connection, collected
// across reads. A message is a big-endian header (mark, three words with
// the type second, the announced size, two bytes, one word) followed, for
// "saved" messages, by a byte string (32-bit length, then the bytes).
#include <QByteArray>
#include <QtGlobal>

class EditorMessageReader
{
public:
    static constexpr quint32 kSavedType = 100;
    static constexpr int kHeaderSize = 23;
    // A saved message names one package: anything longer is not the editor.
    static constexpr quint32 kMaxPayload = 64 * 1024;

    enum class Status { NeedMore, Message, Refused };
    struct Message
    {
        quint32 type = 0;
        QByteArray payload; // without the terminating zero
    };

    void append(const QByteArray &bytes);
    // The next whole message, or NeedMore. Refused: a size beyond the cap;
    // the bytes held are dropped. Time linear in the bytes read.
    Status next(Message &message);
    void clear()
    {
        m_buffer.clear();
        m_start = 0;
    }
    int pending() const { return m_buffer.size() - m_start; }

private:
    // Read messages are passed over, not cut out one by one: the bytes
    // before m_start go when they are half the buffer or more.
    QByteArray m_buffer;
    int m_start = 0;
};
