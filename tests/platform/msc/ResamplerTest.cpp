/*
 * Checks sample rate conversion on a stream: push appends converted samples to the output for each
 * piece of input, and flush must follow the last push to bring out what is still held back. A
 * generated sine makes length and pitch measurable without comparing single samples.
 */
#include "Resampler.h"

#include <gtest/gtest.h>

#include <cmath>

using msc::Resampler;

namespace {

std::vector<int16_t> sine(int rate, double hz, int count)
{
    std::vector<int16_t> s(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        s[static_cast<std::size_t>(i)] =
            static_cast<int16_t>(10000.0 * std::sin(2.0 * M_PI * hz * i / rate));
    return s;
}

// Zero counts as positive, so a sample landing exactly on zero does not add a second change to one
// crossing.
int signChanges(const std::vector<int16_t> &s)
{
    int n = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

} // namespace

TEST(Resampler, KeepsDurationAndPitch)
{
    const struct
    {
        int in, out;
    } cases[] = {{22050, 16000}, {22050, 8000}, {16000, 22050}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        Resampler r(c.in, c.out);
        ASSERT_TRUE(r.isValid());
        const std::vector<int16_t> in = sine(c.in, 440.0, c.in); // one second
        std::vector<int16_t> out;
        // Fed in uneven pieces, as the synthesis callback delivers them.
        std::size_t at = 0;
        // Pieces grow as 1000, 1501, 2252 and so on; the min below cuts the last one to what
        // remains.
        for (std::size_t piece = 1000; at < in.size(); piece = piece * 3 / 2 + 1) {
            const std::size_t n = std::min(piece, in.size() - at);
            ASSERT_TRUE(r.push(in.data() + at, static_cast<int>(n), out));
            at += n;
        }
        ASSERT_TRUE(r.flush(out));
        EXPECT_NEAR(static_cast<double>(out.size()), c.out, 0.005 * c.out);
        // A sine crosses zero twice a cycle, so one second of 440 Hz gives about 880 changes at
        // whichever output rate.
        EXPECT_NEAR(signChanges(out), 880, 4);
    }
}

TEST(Resampler, SameRatePassesSamplesThrough)
{
    Resampler r(16000, 16000);
    const std::vector<int16_t> in = {1, -2, 3, 32767, -32768};
    std::vector<int16_t> out;
    ASSERT_TRUE(r.push(in.data(), static_cast<int>(in.size()), out));
    ASSERT_TRUE(r.flush(out));
    EXPECT_EQ(out, in);
}

TEST(Resampler, RefusesRatesBelowOne)
{
    EXPECT_FALSE(Resampler(0, 16000).isValid());
    EXPECT_FALSE(Resampler(22050, -1).isValid());
}
