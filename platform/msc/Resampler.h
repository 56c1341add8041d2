#pragma once
// 16-bit mono PCM from one sample rate to another (libswresample).
#include "MscExport.h"

#include <cstdint>
#include <vector>

struct SwrContext;

namespace msc {

class MSC_EXPORT Resampler
{
public:
    Resampler(int inRate, int outRate);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    bool isValid() const { return m_valid; }
    // Appends the converted samples to out.
    bool push(const int16_t *samples, int count, std::vector<int16_t> &out);
    // Appends what the filter still holds; call once at the end.
    bool flush(std::vector<int16_t> &out);

private:
    bool convert(const int16_t *samples, int count, std::vector<int16_t> &out);

    SwrContext *m_swr = nullptr;
    bool m_valid = false;
};

} // namespace msc
