/*
 * Converts 16-bit mono samples between two rates, appending to the caller's vector. The
 * constructor decides the mode: unusable rates or a failed setup leave the object invalid, equal
 * rates copy without a context, and other rates go through swr. Call push() for each block and
 * flush() once after the last.
 */
#include "Resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace msc {

Resampler::Resampler(int inRate, int outRate)
{
    if (inRate <= 0 || outRate <= 0)
        return;
    if (inRate == outRate) {
        m_valid = true;
        return;
    }
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    if (swr_alloc_set_opts2(&m_swr, &mono, AV_SAMPLE_FMT_S16, outRate, &mono, AV_SAMPLE_FMT_S16,
                            inRate, 0, nullptr)
            < 0
        || swr_init(m_swr) < 0) {
        // swr_free also sets m_swr to null, so the destructor's later call does nothing.
        swr_free(&m_swr);
        return;
    }
    m_valid = true;
}

Resampler::~Resampler()
{
    swr_free(&m_swr);
}

bool Resampler::push(const int16_t *samples, int count, std::vector<int16_t> &out)
{
    if (!m_valid || count < 0)
        return false;
    if (!m_swr) {
        out.insert(out.end(), samples, samples + count);
        return true;
    }
    return convert(samples, count, out);
}

bool Resampler::flush(std::vector<int16_t> &out)
{
    if (!m_valid)
        return false;
    return !m_swr || convert(nullptr, 0, out);
}

bool Resampler::convert(const int16_t *samples, int count, std::vector<int16_t> &out)
{
    // An upper bound that includes samples held back by earlier calls; out grows by it and is then
    // cut to what was made.
    const int room = swr_get_out_samples(m_swr, count);
    if (room < 0)
        return false;
    const std::size_t old = out.size();
    out.resize(old + static_cast<std::size_t>(room));
    uint8_t *dst = reinterpret_cast<uint8_t *>(out.data() + old);
    const uint8_t *src = reinterpret_cast<const uint8_t *>(samples);
    // A null input tells swr_convert to drain what it still holds.
    const int made = swr_convert(m_swr, &dst, room, samples ? &src : nullptr, count);
    if (made < 0) {
        out.resize(old);
        return false;
    }
    out.resize(old + static_cast<std::size_t>(made));
    return true;
}

} // namespace msc
