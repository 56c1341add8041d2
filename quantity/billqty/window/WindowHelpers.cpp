/*
 * Holds the helpers shared by the window's pages and dialogs. An exported grid passes through
 * askSaveFileName(), which prefers the installed hook over the file dialog, and then through
 * exportGridToWorkbook(), whose error text is shown to the user. Failures of calculations take
 * another path: runGuarded() catches them and turns them into a message and a false result.
 */
#include "WindowHelpers.h"

#include <ControlResources.h>
#include <KRVMessages.h>
#include <KRVException.h>
#include <KorvanTableViewToExcel.h>
#include <QVTGridDataSource.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QVBoxLayout>

#include <exception>

namespace {

SaveFileNameHook &saveHook()
{
    static SaveFileNameHook hook;
    return hook;
}

} // namespace

void initBillQtyResources()
{
    initControlResources();
    // Q_INIT_RESOURCE declares an external function, so this function has to stay outside any
    // namespace.
    Q_INIT_RESOURCE(BillQty);
}

void setSaveFileNameHook(SaveFileNameHook hook)
{
    saveHook() = std::move(hook);
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    if (saveHook())
        return saveHook()(parent, caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

bool runGuarded(QWidget *parent, const std::function<void()> &work)
{
    QString reason;
    try {
        work();
        return true;
    } catch (const KRVException &e) {
        reason = e.message();
    } catch (const std::exception &e) {
        // what() gives bytes, which are read here in the local 8-bit encoding.
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QCoreApplication::translate("BillQty", "未知错误");
    }
    showError(QCoreApplication::translate("BillQty", "计算失败：%1").arg(reason), parent);
    return false;
}

bool exportGridToWorkbook(KRVTableView *grid, const QString &sheet, const QString &path, QString *error)
{
    KorvanTableViewToExcel exporter;
    exporter.load(QString());
    exporter.setTableView(grid);
    // save() runs only if doExport() succeeded, so after either failure errorString() is read with
    // no further step in between.
    if (exporter.doExport(sheet) && exporter.save(path))
        return true;
    if (error)
        *error = exporter.errorString();
    return false;
}

void exportGridAsked(QWidget *parent, KRVTableView *grid, const QString &sheet)
{
    const QString path = askSaveFileName(parent, sheet, QCoreApplication::translate("BillQty", "施工模拟") + sheet,
                                         QCoreApplication::translate("BillQty", "Excel文件(*.xls)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!exportGridToWorkbook(grid, sheet, path, &error))
        showPrompt(QCoreApplication::translate("BillQty", "导出失败：%1").arg(error), true, parent);
}

void refreshGridSource(QVTGridDataSource *source)
{
    if (source->active())
        source->refresh();
    else
        source->setActive(true);
}

void stackToolBarAndGrid(QWidget *page, QWidget *toolBar, QWidget *grid)
{
    // Passing the page installs the layout on it, so the page must not have one yet; addWidget()
    // then makes both widgets children of the page.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(grid);
}
