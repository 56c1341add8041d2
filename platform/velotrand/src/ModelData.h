#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace velo_trand {

// The open data file of an attached model; meshes read from it with
// positioned reads, so lookups from several meshes never disturb each other.
class ModelData {
public:
    ModelData() = default;
    ~ModelData();
    ModelData(const ModelData &) = delete;
    ModelData &operator=(const ModelData &) = delete;

    bool open(const std::string &path, std::string &error);
    uint64_t size() const { return m_size; }
    bool read(uint64_t offset, size_t bytes, void *out) const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

} // namespace velo_trand
