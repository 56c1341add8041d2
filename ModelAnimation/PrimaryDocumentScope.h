#pragma once
#include <AniActionManager.h>

// Makes the workspace's own document the selected one for the scope, and
// gives the selection back afterwards. While the user-animation library is
// open the process-wide accessor hands out the library's private document;
// the page's saves, keys and playback still mean the open animation, and
// so do the views and panels they reach.
class PrimaryDocumentScope
{
public:
    PrimaryDocumentScope() : m_switched(AniActionManager::instance() != AniActionManager::primaryInstance())
    {
        if (m_switched)
            AniActionManager::selectInstance(false);
    }
    ~PrimaryDocumentScope()
    {
        if (m_switched)
            AniActionManager::selectInstance(true);
    }
    PrimaryDocumentScope(const PrimaryDocumentScope &) = delete;
    PrimaryDocumentScope &operator=(const PrimaryDocumentScope &) = delete;

private:
    const bool m_switched;
};
