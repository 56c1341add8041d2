/*
 * Looks at events ahead of their normal delivery, so that a frameless window can be resized by its
 * borders and a few keys work from any widget. Mouse moves test the cursor position and keep the
 * result in m_edges; a press while that is non-zero stores the start geometry, further moves
 * resize from it, and the release ends the drag. While there is no main window, events pass
 * straight through.
 */
#include "MirelApplication.h"

#include "ChangeLogDlg.h"
#include "MainWindow.h"

#include <FileHelpers.h>
#include <MirelProject.h>

#include <QCursor>
#include <QDate>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

MirelApplication::MirelApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Settings made without explicit names land in "~/.config/Korvan/Quillon.conf".
    setOrganizationName(QStringLiteral("Korvan"));
    setApplicationName(QStringLiteral("Quillon"));
    setWindowIcon(QIcon(QStringLiteral(":/Resources/Res/Mirelon.ico")));
}

// The border reaches 9 pixels to either side of the outline. In an 800 by 600 window the point
// (795, 4) is 5 from the right and 4 from the top, giving Top | Right = 9. The else branches keep
// opposite edges from combining, even in a tiny window.
quint8 MirelApplication::edgesAt(const QPoint &pos, int width, int height)
{
    quint8 edges = 0;
    if (qAbs(pos.y() - height) <= 9)
        edges |= Bottom;
    else if (qAbs(pos.y()) <= 9)
        edges |= Top;
    if (qAbs(pos.x() - width) <= 9)
        edges |= Right;
    else if (qAbs(pos.x()) <= 9)
        edges |= Left;
    return edges;
}

quint8 MirelApplication::resizeEdgesAtCursor()
{
    QWidget *window = g_pMainWindow;
    if (!window)
        return 0;
    const quint8 edges = edgesAt(window->mapFromGlobal(QCursor::pos()), window->width(), window->height());
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (edges) {
    case Top:
    case Bottom: shape = Qt::SizeVerCursor; break;
    case Left:
    case Right: shape = Qt::SizeHorCursor; break;
    case Top | Left:
    case Bottom | Right: shape = Qt::SizeFDiagCursor; break;
    case Bottom | Left:
    case Top | Right: shape = Qt::SizeBDiagCursor; break;
    default:
        restoreEdgeCursor();
        return edges;
    }
    // changeOverrideCursor replaces the top of Qt's cursor stack, while setOverrideCursor pushes.
    // Pushing only once means a single restore undoes it, however many moves came between.
    if (m_ownCursor) {
        changeOverrideCursor(QCursor(shape));
    } else {
        setOverrideCursor(QCursor(shape));
        m_ownCursor = true;
    }
    return edges;
}

// Dragging the top by +50 from y 100 and height 600 gives y 150 and height 550, so the bottom
// stays at 650. Width and x follow the same pattern.
QRect MirelApplication::resizedGeometry(quint8 edges, const QRect &start, const QPoint &delta, const QSize &minimum)
{
    int x = start.x();
    int y = start.y();
    int width = start.width();
    int height = start.height();
    if (edges & Top) {
        height = start.height() - delta.y();
        if (height >= minimum.height())
            y = start.y() + delta.y();
    } else if (edges & Bottom) {
        height = start.height() + delta.y();
    }
    if (edges & Left) {
        width = start.width() - delta.x();
        if (width >= minimum.width())
            x = start.x() + delta.x();
    } else if (edges & Right) {
        width = start.width() + delta.x();
    }
    return QRect(x, y, width, height);
}

void MirelApplication::restoreEdgeCursor()
{
    // Only the cursor set here; others' override cursors stay.
    if (m_ownCursor) {
        restoreOverrideCursor();
        m_ownCursor = false;
    }
}

QString MirelApplication::syncErrorLogPath()
{
    return applicationDirPath() + QStringLiteral("/Error/Sync/") + QDate::currentDate().toString(Qt::ISODate) +
           QStringLiteral(".txt");
}

bool MirelApplication::notify(QObject *receiver, QEvent *event)
{
    MainWindow *window = g_pMainWindow;
    if (!window)
        return QApplication::notify(receiver, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The last move left m_edges, so nothing is tested again here. Returning true withholds
        // the press from the widget under the cursor; the release that ends the drag is withheld
        // too.
        if (!m_resizing && m_edges != 0) {
            m_resizing = true;
            m_pressCursor = QCursor::pos();
            m_startX = window->x();
            m_startY = window->y();
            m_startHeight = window->height();
            m_startWidth = window->width();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_resizing) {
            m_resizing = false;
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Disarms the border until another move finds an edge; the double click itself is still
        // delivered.
        m_edges = 0;
        restoreEdgeCursor();
        break;
    case QEvent::MouseMove:
        if (m_resizing) {
            // Measured from the geometry at the press, not the current one, so successive moves
            // don't add their offsets twice.
            const QRect start(m_startX, m_startY, m_startWidth, m_startHeight);
            window->setGeometry(
                resizedGeometry(m_edges, start, QCursor::pos() - m_pressCursor, window->minimumSize()));
            return true;
        }
        // Moves over other windows (dialogs) never arm a resize of the main window.
        if (receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == window) {
            m_edges = resizeEdgesAtCursor();
        } else if (m_edges != 0) {
            m_edges = 0;
            restoreEdgeCursor();
        }
        break;
    case QEvent::KeyPress:
        if (handleKey(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QApplication::notify(receiver, event);
}

// Needs a non-null g_pMainWindow, which notify has checked before calling. False sends the key on
// to its receiver, as for F8 without a main model or F9 without a log for today.
bool MirelApplication::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    // Dropping the keypad flag keeps it from spoiling the exact comparisons below; Ctrl+Shift+S
    // still doesn't match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_F8) {
        if (MirelProject::instance()->mainModel().isNull())
            return false;
        ChangeLogDlg dialog;
        dialog.exec();
        return true;
    }
    if (key == Qt::Key_F9) {
        const QString path = syncErrorLogPath();
        if (!QFileInfo::exists(path))
            return false;
        GlobalUtils::openWithDefaultApplication(path);
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_S) {
        g_pMainWindow->slotSaveClicked();
        return true;
    }
    // Undo and redo belong to the animation workspace; the keys are
    // consumed on every page.
    if (mods == Qt::ControlModifier && key == Qt::Key_Z) {
        g_pMainWindow->undoInWorkspace();
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_Y) {
        g_pMainWindow->redoInWorkspace();
        return true;
    }
    return false;
}
