#pragma once
// The FFmpeg functions that the video maker and the media commands call,
// resolved from FFmpeg's libraries on their first call instead of bound
// when the program starts: FFmpeg's libraries and the codec libraries they
// need are over a hundred files, which the dynamic loader would otherwise
// map and relocate before the main window can open. Each object below
// bears the name of the FFmpeg function it calls, so code in namespace vgx
// calls it as it would call FFmpeg; code elsewhere names it vgx::.
// Callers ask ffmpeg::available() before the first call.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <atomic>

namespace vgx {
namespace ffmpeg {

enum Library { AvUtil, AvCodec, AvFormat, SwScale };

// True when the four FFmpeg libraries of the versions the program was
// built with are loaded (the first call loads them); otherwise false, with
// the loader's message in error.
bool available(QString *error = nullptr);
// The function of the loaded library; ends the program with a message
// when the library lacks it (a library of another build than its headers).
void *resolve(Library library, const char *name);

// The plain function pointer type of an FFmpeg function (without the
// attributes its declaration carries); never defined.
template <typename R, typename... Args> auto pointerOf(R (*)(Args...)) -> R (*)(Args...);

template <typename Pointer> class Function;

template <typename R, typename... Args> class Function<R (*)(Args...)>
{
public:
    constexpr Function(Library library, const char *name) : m_library(library), m_name(name) {}
    Function(const Function &) = delete;
    Function &operator=(const Function &) = delete;

    R operator()(Args... args) const
    {
        Pointer function = m_function.load(std::memory_order_acquire);
        if (!function) {
            function = reinterpret_cast<Pointer>(resolve(m_library, m_name));
            m_function.store(function, std::memory_order_release);
        }
        return function(args...);
    }

private:
    using Pointer = R (*)(Args...);
    Library m_library;
    const char *m_name;
    mutable std::atomic<Pointer> m_function{nullptr};
};

} // namespace ffmpeg

#define VGX_FFMPEG_FUNCTION(library, name)                                                                            \
    inline const ffmpeg::Function<decltype(ffmpeg::pointerOf(&::name))> name{ffmpeg::library, #name};

VGX_FFMPEG_FUNCTION(AvUtil, av_strerror)
VGX_FFMPEG_FUNCTION(AvUtil, av_opt_set)
VGX_FFMPEG_FUNCTION(AvUtil, av_opt_set_int)
VGX_FFMPEG_FUNCTION(AvUtil, av_frame_alloc)
VGX_FFMPEG_FUNCTION(AvUtil, av_frame_free)
VGX_FFMPEG_FUNCTION(AvUtil, av_frame_get_buffer)
VGX_FFMPEG_FUNCTION(AvUtil, av_frame_make_writable)
VGX_FFMPEG_FUNCTION(AvCodec, avcodec_find_encoder_by_name)
VGX_FFMPEG_FUNCTION(AvCodec, avcodec_alloc_context3)
VGX_FFMPEG_FUNCTION(AvCodec, avcodec_free_context)
VGX_FFMPEG_FUNCTION(AvCodec, avcodec_open2)
VGX_FFMPEG_FUNCTION(AvCodec, avcodec_parameters_from_context)
VGX_FFMPEG_FUNCTION(AvCodec, avcodec_send_frame)
VGX_FFMPEG_FUNCTION(AvCodec, avcodec_receive_packet)
VGX_FFMPEG_FUNCTION(AvCodec, av_packet_alloc)
VGX_FFMPEG_FUNCTION(AvCodec, av_packet_free)
VGX_FFMPEG_FUNCTION(AvCodec, av_packet_unref)
VGX_FFMPEG_FUNCTION(AvCodec, av_packet_rescale_ts)
VGX_FFMPEG_FUNCTION(AvFormat, avformat_alloc_output_context2)
VGX_FFMPEG_FUNCTION(AvFormat, avformat_free_context)
VGX_FFMPEG_FUNCTION(AvFormat, avformat_new_stream)
VGX_FFMPEG_FUNCTION(AvFormat, avformat_write_header)
VGX_FFMPEG_FUNCTION(AvFormat, av_interleaved_write_frame)
VGX_FFMPEG_FUNCTION(AvFormat, av_write_trailer)
VGX_FFMPEG_FUNCTION(AvFormat, avio_open)
VGX_FFMPEG_FUNCTION(AvFormat, avio_closep)
VGX_FFMPEG_FUNCTION(AvFormat, avformat_open_input)
VGX_FFMPEG_FUNCTION(AvFormat, avformat_find_stream_info)
VGX_FFMPEG_FUNCTION(AvFormat, avformat_close_input)
VGX_FFMPEG_FUNCTION(SwScale, sws_getContext)
VGX_FFMPEG_FUNCTION(SwScale, sws_freeContext)
VGX_FFMPEG_FUNCTION(SwScale, sws_scale)

#undef VGX_FFMPEG_FUNCTION

} // namespace vgx
