/*
 * Loads the four FFmpeg libraries once, on the first call to available or resolve, and looks up
 * functions in them. The outcome is kept for the rest of the run, so a failed load is not retried.
 * Callers use available to learn of a failure, since resolve ends the program.
 */
#include "vgx/FFmpegLibraries.h"

#include <QLibrary>

namespace vgx::ffmpeg {

namespace {

struct Loaded {
    // resolve() is not const, and is safe from any thread.
    mutable QLibrary libraries[4];
    bool ok = true;
    QString error;

    Loaded()
    {
        // By the major versions of the headers the program was built with.
        const struct {
            Library library;
            const char *name;
            int version;
        } wanted[] = {{AvUtil, "avutil", LIBAVUTIL_VERSION_MAJOR},
                      {SwScale, "swscale", LIBSWSCALE_VERSION_MAJOR},
                      {AvCodec, "avcodec", LIBAVCODEC_VERSION_MAJOR},
                      {AvFormat, "avformat", LIBAVFORMAT_VERSION_MAJOR}};
        // Dependencies come first, avutil before the rest. After a failure the loop only sets the
        // remaining file names, and error keeps the first message.
        for (const auto &w : wanted) {
            QLibrary &library = libraries[w.library];
            library.setFileNameAndVersion(QString::fromLatin1(w.name), w.version);
            if (ok && !library.load()) {
                ok = false;
                error = library.errorString();
            }
        }
    }
};

const Loaded &loaded()
{
    // C++ initialises a local static once, even when several threads arrive together.
    static const Loaded libraries;
    return libraries;
}

} // namespace

bool available(QString *error)
{
    const Loaded &libraries = loaded();
    if (error)
        *error = libraries.error;
    return libraries.ok;
}

void *resolve(Library library, const char *name)
{
    const Loaded &libraries = loaded();
    QLibrary &file = libraries.libraries[library];
    void *function = libraries.ok ? reinterpret_cast<void *>(file.resolve(name)) : nullptr;
    if (!function)
        qFatal("FFmpeg function %s not found in %s: %s", name, qPrintable(file.fileName()),
               qPrintable(libraries.ok ? file.errorString() : libraries.error));
    return function;
}

} // namespace vgx::ffmpeg
