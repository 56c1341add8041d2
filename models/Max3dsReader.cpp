#include "Max3dsReader.h"

#include <QtEndian>

namespace {

constexpr uint16_t kVersion = 0x0002;
constexpr uint16_t kEditor = 0x3D3D;
constexpr uint16_t kMaterial = 0xAFFF;
constexpr uint16_t kAmbient = 0xA010;
constexpr uint16_t kDiffuse = 0xA020;
constexpr uint16_t kSpecular = 0xA030;
constexpr uint16_t kTextureMap1 = 0xA200;
constexpr uint16_t kMappingFile = 0xA300;
constexpr uint32_t kHeaderSize = 6;

} // namespace

Max3dsReader::Max3dsReader(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    m_fileSize = m_file.size();
    // The first chunk is the main chunk whatever its id. A stated length
    // past the end of the file is cut to the file: what is there is read.
    uchar header[kHeaderSize];
    if (m_file.read(reinterpret_cast<char *>(header), kHeaderSize) != qint64(kHeaderSize))
        return;
    Max3dsChunk main;
    main.id = qFromLittleEndian<quint16>(header);
    main.length = uint32_t(qMin<qint64>(qFromLittleEndian<quint32>(header + 2), m_fileSize));
    main.bytesRead = kHeaderSize;
    if (main.length >= kHeaderSize)
        readSceneChunks(main);
}

Max3dsReader::~Max3dsReader()
{
    if (m_file.isOpen())
        m_file.close();
}

bool Max3dsReader::readChunk(Max3dsChunk &chunk, const Max3dsChunk &parent)
{
    if (m_stopped)
        return false;
    const qint64 start = m_file.pos();
    uchar header[kHeaderSize];
    if (m_file.read(reinterpret_cast<char *>(header), kHeaderSize) != qint64(kHeaderSize)) {
        m_stopped = true;
        return false;
    }
    chunk.id = qFromLittleEndian<quint16>(header);
    chunk.length = qFromLittleEndian<quint32>(header + 2);
    chunk.bytesRead = kHeaderSize;
    const bool fitsParent = parent.bytesRead + chunk.length <= parent.length;
    const bool fitsFile = start + qint64(chunk.length) <= m_fileSize;
    if (chunk.length < kHeaderSize || !fitsParent || !fitsFile) {
        m_stopped = true;
        return false;
    }
    return true;
}

bool Max3dsReader::skipChunk(Max3dsChunk &chunk)
{
    const uint64_t rest = chunk.length - chunk.bytesRead;
    if (rest > 0 && !m_file.seek(m_file.pos() + qint64(rest))) {
        m_stopped = true;
        return false;
    }
    chunk.bytesRead += rest;
    return true;
}

bool Max3dsReader::discardFirstSubChunk(Max3dsChunk &chunk)
{
    if (chunk.bytesRead >= chunk.length)
        return true; // no sub-chunk at all
    if (!readChunk(m_subChunk, chunk))
        return false;
    if (!skipChunk(m_subChunk))
        return false;
    chunk.bytesRead += m_subChunk.length;
    return true;
}

void Max3dsReader::readChildren(Max3dsChunk &parent, const std::function<void(Max3dsChunk &)> &readChild)
{
    while (!m_stopped && parent.bytesRead < parent.length) {
        Max3dsChunk child;
        if (!readChunk(child, parent))
            return;
        readChild(child);
        if (m_stopped)
            return;
        parent.bytesRead += child.bytesRead;
    }
}

void Max3dsReader::readSceneChunks(Max3dsChunk &parent)
{
    readChildren(parent, [this](Max3dsChunk &child) {
        switch (child.id) {
        case kVersion:
            skipChunk(child);
            break;
        case kEditor:
            // The first child (the mesh version in real files) is passed
            // over whatever its id.
            if (discardFirstSubChunk(child))
                readSceneChunks(child);
            break;
        case kMaterial:
            readMaterialChunks(child);
            break;
        default:
            skipChunk(child);
            break;
        }
    });
}

void Max3dsReader::readMaterialChunks(Max3dsChunk &parent)
{
    readChildren(parent, [this](Max3dsChunk &child) {
        switch (child.id) {
        case kAmbient:
        case kDiffuse:
        case kSpecular:
            // Only the header and the first sub-chunk count as the colour
            // chunk's; whatever follows inside it is met as the material's
            // next chunks.
            discardFirstSubChunk(child);
            break;
        case kTextureMap1:
            readMaterialChunks(child);
            break;
        case kMappingFile:
            readMappingName(child);
            break;
        default:
            skipChunk(child);
            break;
        }
    });
}

void Max3dsReader::readMappingName(Max3dsChunk &chunk)
{
    const qint64 size = qint64(chunk.length) - kHeaderSize;
    const QByteArray data = m_file.read(size);
    if (data.size() != size) {
        m_stopped = true;
        return;
    }
    chunk.bytesRead += uint64_t(size);
    // Zero-terminated; the text ends at the first zero or with the data.
    const int end = data.indexOf('\0');
    m_textureFiles.append(end < 0 ? data : data.left(end));
}
