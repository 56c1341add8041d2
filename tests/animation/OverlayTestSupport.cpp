/*
 * Sets up and takes down the viewer, camera and project folder the overlay tests run in;
 * Animations gets its viewer pointer after the viewer exists and loses it before the viewer is
 * destroyed.
 */
#include "OverlayTestSupport.h"

#include <Animations.h>
#include <Global.h>

#include <vgx/CCamera.h>
#include <vgx/CViewport.h>


void OverlayTest::SetUp()
{
    DocumentTest::SetUp();
    ASSERT_TRUE(project.isValid());
    Singleton<Global>::instance()->projectAppDir = project.path() + QLatin1Char('/');
    viewer = std::make_unique<vgx::CViewer>();
    viewer->ActiveViewport()->SetSize(1000, 666);
    vgx::CCamera *camera = viewer->GetCamera();
    camera->SetType(vgx::CCamera::ORTHOGRAPHIC);
    camera->SetOrthoHeight(666);
    camera->SetNearFar(1, 10000);
    lookFromFront(true);
    Animations::instance()->setViewer(viewer.get());
    doc->setViewHeight(666);
}

void OverlayTest::TearDown()
{
    // The actions leave the viewer before it goes.
    doc->clear();
    Animations::instance()->setViewer(nullptr);
    viewer.reset();
    doc->setViewHeight(0);
    DocumentTest::TearDown();
}

void OverlayTest::lookFromFront(bool front)
{
    // At 1000 units from the origin the camera stays inside the near and far range of 1 to 10000.
    const float y = front ? -1000.0f : 1000.0f;
    viewer->GetCamera()->LookAt({0, y, 0}, {0, 0, 0}, {0, 0, 1});
}
