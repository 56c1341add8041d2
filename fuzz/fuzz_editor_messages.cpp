// Feeds arbitrary bytes to the reader of the outside editor's messages in
// reads of the sizes the first bytes choose: nothing may crash, a message
// never carries more than the cap, and the bytes held never exceed what
// was given.
#include <EditorMessageReader.h>

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Two bytes of read sizes, then the stream.
    const int first = 1 + data[0], rest = 1 + data[1] * 4;
    const char *stream = reinterpret_cast<const char *>(data + 2);
    const int length = int(size - 2);
    EditorMessageReader reader;
    qint64 given = 0, taken = 0;
    for (int at = 0, read = 0; at < length; ++read) {
        const int chunk = qMin(read == 0 ? first : rest, length - at);
        reader.append(QByteArray(stream + at, chunk));
        at += chunk;
        given += chunk;
        EditorMessageReader::Message message;
        for (;;) {
            const EditorMessageReader::Status status = reader.next(message);
            if (status == EditorMessageReader::Status::NeedMore)
                break;
            if (status == EditorMessageReader::Status::Refused) {
                if (reader.pending() != 0)
                    std::abort();
                taken = given;
                break;
            }
            if (message.payload.size() > int(EditorMessageReader::kMaxPayload))
                std::abort();
            taken += EditorMessageReader::kHeaderSize;
        }
        if (reader.pending() < 0 || reader.pending() > given - qMin(taken, given))
            std::abort();
    }
    return 0;
}
