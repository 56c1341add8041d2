#pragma once
#include "AnimationTestSupport.h"

#include <vgx/CViewer.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A document with the compositor's viewer: an orthographic view 1000 x 666
// pixels, one world unit per pixel, looking along +y (screen x = world x),
// and a temporary project folder.
class OverlayTest : public DocumentTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Looks at the origin from -y (true) or from +y (false).
    void lookFromFront(bool front);

    std::unique_ptr<vgx::CViewer> viewer;
    QTemporaryDir project;
};
