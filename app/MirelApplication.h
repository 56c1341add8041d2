#pragma once
// Quillon's application object: resizes the frameless main window by its
// edges and handles the global keys F8 (change log), F9 (today's
// sync-error log), Ctrl+S (save), Ctrl+Z and Ctrl+Y (undo, redo).
#include <QApplication>
#include <QPoint>
#include <QRect>

class QKeyEvent;

class MirelApplication : public QApplication
{
    Q_OBJECT
public:
    enum Edge : quint8 { Top = 1, Bottom = 2, Left = 4, Right = 8 };

    MirelApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
    // The edges under the cursor; sets the matching override cursor.
    quint8 resizeEdgesAtCursor();
    // The edges for a position in window coordinates and a window size.
    static quint8 edgesAt(const QPoint &pos, int width, int height);
    // The window geometry of a drag on the edges from start by delta; the
    // top or left side only moves while the size stays at least minimum.
    static QRect resizedGeometry(quint8 edges, const QRect &start, const QPoint &delta, const QSize &minimum);
    // "<program folder>/Error/Sync/<yyyy-MM-dd>.txt".
    static QString syncErrorLogPath();
    // The global keys while the main window exists; true when consumed.
    static bool handleKey(QKeyEvent *event);

private:
    void restoreEdgeCursor();

    quint8 m_edges = 0;
    bool m_resizing = false;
    QPoint m_pressCursor;
    int m_startWidth = 0;
    int m_startHeight = 0;
    int m_startX = 0;
    int m_startY = 0;
    bool m_ownCursor = false;
};
