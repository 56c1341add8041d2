#pragma once

#include <QString>

class ActionElementView;
class AniNameTimeSubWidget;
class QMainWindow;
class QVBoxLayout;
class QWidget;
class SequenceComplete;

// The frame the fade, jitter and twinkle panels share: a scroll area
// holding the name/time strip, the panel's own rows (added to `rows`), the
// sequence options, the related-element list and a spacer.
struct PanelForm {
    QWidget *central = nullptr;
    QVBoxLayout *rows = nullptr;
    AniNameTimeSubWidget *nameTime = nullptr;
    SequenceComplete *sequence = nullptr;
    ActionElementView *elementView = nullptr;

    // Builds the frame into the window; `finish` adds the tail after the
    // panel's rows.
    void build(QMainWindow *window, const QString &title);
    void finish();
};

// The panels' shared style sheet; `extra` is appended.
QString panelStyleSheet(const QString &extra = QString());
