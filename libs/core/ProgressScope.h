#pragma once
#include "KernovaExport.h"

#include <QString>

#include <memory>

class ZYVProgressBar;

// The shared progress window for the time of one task: prompt
// and maximum set and shown at once, hidden at the end unless it was
// visible before. Does nothing while the program has no progress window.
class KERNOVA_EXPORT ProgressScope
{
public:
    ProgressScope(const QString &prompt, int steps);
    ~ProgressScope();
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

    std::shared_ptr<ZYVProgressBar> progressBar() const { return m_bar; }
    void advance();
    void setMaximum(int maximum);
    void setPrompt(const QString &prompt);
    // Whether the user cancelled in the window since the scope began.
    bool cancelled() const;

private:
    std::shared_ptr<ZYVProgressBar> m_bar;
    bool m_wasVisible = false;
};
