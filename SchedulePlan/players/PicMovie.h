#pragma once
#include "OverlayMovie.h"

#include <QString>

// A picture of the project's "feature_animation/" folder over the view.
class PicMovie : public OverlayMovie
{
public:
    PicMovie(SimViewport *viewer, const QVTRecord &record);

    // The file of a stored picture name: only its bare file name counts,
    // and a path that leaves the folder (through a link) gives "".
    static QString picturePath(const QString &picName);
};
