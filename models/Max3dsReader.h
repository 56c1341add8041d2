#pragma once
// Finds the texture images a 3D Studio (".3ds") file names: walks the
// file's chunk tree and collects the mapping file name (0xA300) of every
// texture map 1 (0xA200) of every material (0xAFFF). Nothing else of the
// model is read; loading it is the model loader's business.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// Header of a chunk being walked: id, stated length (header included) and
// the bytes consumed of it so far.
struct Max3dsChunk
{
    uint16_t id = 0;
    uint32_t length = 0;
    uint64_t bytesRead = 0;
};

class Max3dsReader
{
public:
    // Opens the file and walks it at once. A file that cannot be opened
    // gives no names. Damaged files (a length below the header, a chunk
    // running past its parent or the file, a file ending inside a header)
    // end the walk with the names found before the damage.
    explicit Max3dsReader(const QString &path);
    ~Max3dsReader();
    Max3dsReader(const Max3dsReader &) = delete;
    Max3dsReader &operator=(const Max3dsReader &) = delete;

    // The names in the order met (a name met twice is listed twice), as
    // the file's 8-bit text.
    QList<QByteArray> textureFiles() const { return m_textureFiles; }

private:
    // Walks the parent's sub-chunks in order, one call each, until the parent
    // is used up, a header is bad or the walk is stopped.
    void readChildren(Max3dsChunk &parent, const std::function<void(Max3dsChunk &)> &readChild);
    void readSceneChunks(Max3dsChunk &parent);
    void readMaterialChunks(Max3dsChunk &parent);
    // Reads the next header; false (and the walk stops) when the file ends
    // inside it or the chunk cannot fit in its parent.
    bool readChunk(Max3dsChunk &chunk, const Max3dsChunk &parent);
    // Consumes the rest of the chunk without looking at it.
    bool skipChunk(Max3dsChunk &chunk);
    // Consumes the first sub-chunk of the chunk, whole.
    bool discardFirstSubChunk(Max3dsChunk &chunk);
    void readMappingName(Max3dsChunk &chunk);

    QFile m_file;
    qint64 m_fileSize = 0;
    bool m_stopped = false;
    // The sub-chunk that the editor and colour chunks read ahead.
    Max3dsChunk m_subChunk;
    QList<QByteArray> m_textureFiles;
};
