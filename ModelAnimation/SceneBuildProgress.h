#pragma once

#include <AniProgress.h>
#include <ProgressBar.h>

// The document's scene-building steps shown in a progress window of the
// page.
class SceneBuildProgress final : public AniProgress
{
public:
    explicit SceneBuildProgress(ProgressBar &bar) : m_bar(bar) {}

    void setSteps(int total) override { m_bar.SetMaxRange(total); }
    void step() override { m_bar.GotoNextPos(); }

private:
    ProgressBar &m_bar;
};
