/*
 * Adapts the export's progress dialog to the SimRecordingProgress interface, so the recording loop
 * depends on the interface alone.
 */
#pragma once
// The recording progress as the video export's ExportVideoProcessDlg.
#include "SimRecordingWindow.h"

#include <memory>

class ExportVideoProcessDlg;

class ProcessDlgProgress : public SimRecordingProgress
{
public:
    ProcessDlgProgress();
    // Defined in the source file, where the dialog's type is complete, as unique_ptr needs for
    // deleting it.
    ~ProcessDlgProgress() override;

    void setRange(int maximum) override;
    void show() override;
    void hide() override;
    void step() override;
    void waitWhilePaused() override;
    bool isPaused() const override;
    bool isStopped() const override;
    bool isCancelled() const override;

    // Still owned by this object; don't delete it.
    ExportVideoProcessDlg *dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<ExportVideoProcessDlg> m_dialog;
};
