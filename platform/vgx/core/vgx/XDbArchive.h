#pragma once
#include <cstdint>
#include <string>

namespace vgx {

// Typed archive: values are written little-endian, or read back when the
// archive loads. A failed read (past the end) sets the failure flag and
// yields zero; later reads keep failing.
class XDbArchive {
public:
    virtual ~XDbArchive() = default;

    virtual bool IsLoading() const = 0;
    bool IsStoring() const { return !IsLoading(); }
    virtual bool Good() const = 0;

    virtual void WriteRaw(const void *data, int64_t n) = 0;
    // True when all n bytes were read.
    virtual bool ReadRaw(void *data, int64_t n) = 0;
    virtual int64_t Tell() const = 0;
    virtual bool Seek(int64_t pos) = 0;

    // Version of the geometry forms (0 unless set).
    virtual int GetGeometryVersion() const = 0;
    virtual void SetGeometryVersion(int version) = 0;

    void WriteInt32(int32_t v);
    void WriteUInt32(uint32_t v);
    void WriteUInt16(uint16_t v);
    void WriteByte(uint8_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteInt64(int64_t v);

    int32_t ReadInt32();
    uint32_t ReadUInt32();
    uint16_t ReadUInt16();
    uint8_t ReadByte();
    float ReadFloat();
    double ReadDouble();
    int64_t ReadInt64();

    // Read or write the value depending on the direction.
    void Serialize(int32_t &v) { if (IsLoading()) v = ReadInt32(); else WriteInt32(v); }
    void Serialize(uint32_t &v) { if (IsLoading()) v = ReadUInt32(); else WriteUInt32(v); }
    void Serialize(uint16_t &v) { if (IsLoading()) v = ReadUInt16(); else WriteUInt16(v); }
    void Serialize(uint8_t &v) { if (IsLoading()) v = ReadByte(); else WriteByte(v); }
    void Serialize(float &v) { if (IsLoading()) v = ReadFloat(); else WriteFloat(v); }
    void Serialize(double &v) { if (IsLoading()) v = ReadDouble(); else WriteDouble(v); }
    void Serialize(int64_t &v) { if (IsLoading()) v = ReadInt64(); else WriteInt64(v); }

private:
    template <typename T, typename U>
    T readLe();
    template <typename U>
    void writeLe(U v);
};

class XMemStream;

// Archive over a memory stream (not owned).
class XDbArchiveImpl : public XDbArchive {
public:
    XDbArchiveImpl(XMemStream *stream, bool loading);

    bool IsLoading() const override { return m_loading; }
    bool Good() const override { return m_good; }
    void WriteRaw(const void *data, int64_t n) override;
    bool ReadRaw(void *data, int64_t n) override;
    int64_t Tell() const override;
    bool Seek(int64_t pos) override;
    int GetGeometryVersion() const override { return m_geometryVersion; }
    void SetGeometryVersion(int version) override { m_geometryVersion = version; }

private:
    XMemStream *m_stream;
    bool m_loading;
    bool m_good = true;
    int m_geometryVersion = 0;
};

} // namespace vgx
