#include "CurveShell.h"

#include <KRVException.h>
#include <KorvanTableViewToExcel.h>
#include <MessageBoxes.h>

#include <QAction>
#include <QFileDialog>
#include <QLayout>
#include <QToolBar>
#include <QWidget>

namespace curves {

QString failureText(const std::exception &e)
{
    const auto *engine = dynamic_cast<const KRVException *>(&e);
    if (engine && !engine->message().isEmpty())
        return engine->message();
    return QString::fromUtf8(e.what());
}

void moveToolRow(QWidget *row, QToolBar *bar, QMap<QWidget *, QAction *> &actions)
{
    QLayout *layout = row->layout();
    if (!layout)
        return;
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *w = layout->itemAt(i)->widget())
            widgets << w;
    for (QWidget *w : widgets) {
        layout->removeWidget(w);
        actions.insert(w, bar->addWidget(w));
    }
}

void setToolWidgetVisible(const QMap<QWidget *, QAction *> &actions, QWidget *widget, bool visible)
{
    if (QAction *a = actions.value(widget))
        a->setVisible(visible);
}

bool toolWidgetShown(const QMap<QWidget *, QAction *> &actions, QWidget *widget)
{
    QAction *a = actions.value(widget);
    return a && a->isVisible();
}

int zoomedWidth(int width, int delta, int screenWidth, int windowWidth, int limit)
{
    if (delta > 0)
        return width > limit * screenWidth ? width : int(width * 1.2);
    return width <= windowWidth ? width : int(width / 1.2);
}

namespace {
SaveFileHook &hook()
{
    static SaveFileHook h;
    return h;
}
} // namespace

void setSaveFileHook(SaveFileHook h)
{
    hook() = std::move(h);
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    if (hook())
        return hook()(caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

bool exportGridWorkbook(QWidget *parent, KRVTableView *grid, const QString &path, const QString &title)
{
    KorvanTableViewToExcel excel;
    excel.load(QString());
    excel.setTableView(grid);
    if (excel.doExport(title) && excel.save(path))
        return true;
    showWarning(QStringLiteral("导出失败") +
                    (excel.errorString().isEmpty() ? QString() : QStringLiteral(": ") + excel.errorString()),
                parent);
    return false;
}

void askAndExportGrid(QWidget *parent, KRVTableView *grid, const QString &caption, const QString &proposed,
                      const QString &filter, const QString &title)
{
    const QString path = askSaveFileName(parent, caption, proposed, filter);
    if (!path.isEmpty())
        exportGridWorkbook(parent, grid, path, title);
}

} // namespace curves
