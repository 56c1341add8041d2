// The 4D window: the video, the screen shot and the VR data.
#include "Sim4D.h"

#include "Sim4DWindowRows.h"
#include "Ui_Sim4D.h"

#include <AnimationMangerWgt.h>
#include <DockAreaFrames.h>
#include <EdoTreeView.h>
#include <InstantPopupButton.h>
#include <ModelViewer.h>
#include <SchedulePlan.h>
#include <SimRecordingWindow.h>
#include <SimScheme.h>
#include <SimScreenShot.h>
#include <SimVideoRecording.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>

#include <QAction>
#include <QPointer>

using sim4dwindow::projectTable;

namespace {

// What a recording asks of the window.
class RecordingHost : public SimRecordingWindow
{
public:
    explicit RecordingHost(Sim4D *window) : m_window(window) {}

    void selection(QDateTime &start, QDateTime &end) const override
    {
        // The grid also hands back a date type, which a recording has no use for, so it is dropped
        // here.
        int type = 0;
        m_window->form()->m_timeLine->grid()->selection(start, end, type);
    }
    bool currentSimulation(QString &name) const override
    {
        SimScheme *scheme = m_window->currentScheme();
        const QVTTable simulations = projectTable(QStringLiteral("simulation"));
        const QVTRecord row = scheme && !simulations.isNull() ? simulations.findByID64(scheme->simulationId()) : QVTRecord();
        // No current scheme, no simulation table and no matching row all end here as false, with
        // the caller's name left untouched.
        if (row.isNull())
            return false;
        name = row.asString(QStringLiteral("name"));
        return true;
    }
    double speedFactor() const override { return m_window->speedFactor(); }
    QWidget *window() const override { return m_window; }
    void setRecordingMode(bool on) override
    {
        m_window->schedulePlan()->setRecordingMode(on);
        m_window->panels().costCurve->setRecordingMode(on);
        m_window->panels().resCurve->setRecordingMode(on);
    }
    void showFrameDate(const QDate &start, const QDate &date) override
    {
        // The curves take the range from the start up to the frame's date, the schedule plan the
        // single date. With a start of 1 March and a frame on 10 March, the curves get 1 to 10
        // March and the plan is filtered at the 10th.
        m_window->panels().costCurve->slotTimeLineScope(start, date);
        m_window->panels().resCurve->slotTimeLineScope(start, date);
        m_window->schedulePlan()->filterTasksAtDate(date);
    }
    void restoreTaskFilter() override { m_window->schedulePlan()->restoreTaskFilter(); }
    void beginSimulation() override
    {
        // The scheme is looked up again on each call instead of being kept, so without a current
        // scheme the call does nothing.
        if (SimScheme *scheme = m_window->currentScheme())
            scheme->beginSimulation();
    }
    void endSimulation() override
    {
        if (SimScheme *scheme = m_window->currentScheme())
            scheme->endSimulation();
    }
    void setViewersDirty() override
    {
        if (SimScheme *scheme = m_window->currentScheme())
            scheme->setViewersDirty();
    }
    // repaint() paints before it returns, where update() would wait for the event loop, so the
    // window is up to date when the recording goes on.
    void repaintWindow() override { m_window->repaint(); }

private:
    // Not owned; the host is a local of the window's own slotExportVedio.
    Sim4D *m_window;
};

} // namespace

// --------------------------------------------------------------------- output

void Sim4D::slotExportVedio()
{
    // The recording keeps pointers to the host and the frames, so they are declared first and, as
    // locals, outlive it.
    RecordingHost host(this);
    DockAreaFrames frames(ui->m_innerWindow, [this] { return currentScheme(); });
    SimVideoRecording recording(&host, &frames, m_driver);
    // The hook runs on the finished recording but before run(), so what it sets applies to this
    // run.
    if (m_recordingSetup)
        m_recordingSetup(recording);
    recording.run();
}

void Sim4D::slotScreenShot()
{
    SimScheme *scheme = shownScheme();
    ModelViewer *viewer = scheme ? scheme->currentViewer() : nullptr;
    if (!viewer)
        return;
    const QVTTable viewers = projectTable(QStringLiteral("simulate_viewer"));
    // A viewer without a viewerId property is looked up as id 0. When no row is found the shot
    // goes on with an empty viewer name.
    const QVTRecord row =
        viewers.isNull() ? QVTRecord() : viewers.findByID64(viewer->property("viewerId").toULongLong());
    SimScreenShot::Target target;
    target.window = this;
    QAction *checked = ui->m_btnSimulation->checkedAction();
    target.simulationName = checked ? checked->text() : QString();
    target.viewerName = row.isNull() ? QString() : row.asString(QStringLiteral("name"));
    // The save function may be called after the viewer has been deleted. The guarded pointer is
    // null by then, and the save returns false instead of using a dangling pointer.
    QPointer<ModelViewer> guarded(viewer);
    target.save = [guarded](const QString &path) { return guarded && guarded->createScreenShot(path); };
    SimScreenShot::run(target);
}

void Sim4D::slotExportVrData()
{
    if (SimScheme *scheme = currentScheme())
        scheme->exportVrData();
}
