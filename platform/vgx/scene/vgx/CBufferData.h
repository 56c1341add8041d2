#pragma once
#include <vgx/CReferenced.h>
#include <vgx/CVec3.h>

#include "vgx/SceneStamp.h"

#include <cstdint>
#include <vector>

namespace vgx {

// Vertex positions (three floats each), shareable between renderables.
// Versions are drawn from the scene stamp, so they never repeat.
class CVertexBufferData : public CReferenced {
public:
    CVertexBufferData() = default;
    explicit CVertexBufferData(std::vector<CVec3f> v) : m_data(std::move(v)) {}

    const std::vector<CVec3f> &GetData() const { return m_data; }
    // Writable access counts as a change.
    std::vector<CVec3f> &GetData() { m_version = SceneStamp::Bump(); return m_data; }
    void SetData(std::vector<CVec3f> v) { m_data = std::move(v); m_version = SceneStamp::Bump(); }
    size_t GetVertexCount() const { return m_data.size(); }
    uint64_t Version() const { return m_version; }
    // A copy with its own data (deep is the only kind).
    CVertexBufferData *Clone(bool deep = true) const { (void)deep; return new CVertexBufferData(m_data); }

private:
    ~CVertexBufferData() override = default;
    std::vector<CVec3f> m_data;
    uint64_t m_version = SceneStamp::Bump();
};

// 32-bit indices starting at 0.
class CIndexBufferData : public CReferenced {
public:
    CIndexBufferData() = default;
    explicit CIndexBufferData(std::vector<uint32_t> v) : m_data(std::move(v)) {}

    const std::vector<uint32_t> &GetData() const { return m_data; }
    std::vector<uint32_t> &GetData() { m_version = SceneStamp::Bump(); return m_data; }
    void SetData(std::vector<uint32_t> v) { m_data = std::move(v); m_version = SceneStamp::Bump(); }
    size_t GetIndexCount() const { return m_data.size(); }
    uint64_t Version() const { return m_version; }
    CIndexBufferData *Clone(bool deep = true) const { (void)deep; return new CIndexBufferData(m_data); }

private:
    ~CIndexBufferData() override = default;
    std::vector<uint32_t> m_data;
    uint64_t m_version = SceneStamp::Bump();
};

} // namespace vgx
