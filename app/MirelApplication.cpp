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
    setWindowIcon(QIcon(QStringLiteral(":/Resources/Res/Mirelon.ico")));
}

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
        while (overrideCursor())
            restoreOverrideCursor();
        return edges;
    }
    if (overrideCursor())
        changeOverrideCursor(QCursor(shape));
    else
        setOverrideCursor(QCursor(shape));
    return edges;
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
        m_edges = 0;
        while (overrideCursor())
            restoreOverrideCursor();
        break;
    case QEvent::MouseMove:
        if (m_resizing) {
            const QPoint c = QCursor::pos();
            const int dy = c.y() - m_pressCursor.y();
            const int dx = c.x() - m_pressCursor.x();
            int x = m_startX;
            int y = m_startY;
            int width = m_startWidth;
            int height = m_startHeight;
            if (m_edges & Top) {
                height = m_startHeight - dy;
                if (height >= window->minimumHeight())
                    y = m_startY + dy;
            } else if (m_edges & Bottom) {
                height = m_startHeight + dy;
            }
            if (m_edges & Left) {
                width = m_startWidth - dx;
                if (width >= window->minimumWidth())
                    x = m_startX + dx;
            } else if (m_edges & Right) {
                width = m_startWidth + dx;
            }
            window->setGeometry(x, y, width, height);
            return true;
        }
        // Only the main window's own moves count; other windows have other edges.
        if (receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == window)
            m_edges = resizeEdgesAtCursor();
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

bool MirelApplication::handleKey(QKeyEvent *event)
{
    const int key = event->key();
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
    // Undo and redo belong to the animation workspace, which is not part of
    // this build; the keys are consumed all the same.
    if (mods == Qt::ControlModifier && (key == Qt::Key_Z || key == Qt::Key_Y))
        return true;
    return false;
}
