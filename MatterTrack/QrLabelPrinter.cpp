/*
 * Lets the user choose a printer and draws one picture as large as the page allows. A hook, when
 * set, replaces the dialog for the whole process. A null picture, an unusable printer and a
 * standard exception on the way all end as Result::Failed.
 */
#include "QrLabelPrinter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

namespace QrLabelPrinter {

namespace {

PrintDialogHook &hook()
{
    // Created on first use, so it can be set during static initialisation too.
    static PrintDialogHook h;
    return h;
}

} // namespace

void setPrintDialogHook(PrintDialogHook h)
{
    hook() = std::move(h);
}

Result print(const QPixmap &label)
{
    if (label.isNull())
        return Result::Failed;
    try {
        QPrinter printer(QPrinter::HighResolution);
        bool accepted = false;
        if (hook()) {
            accepted = hook()(printer);
        } else {
            QPrintDialog dialog(&printer);
            accepted = dialog.exec() == QDialog::Accepted;
        }
        if (!accepted)
            return Result::Cancelled;
        if (!printer.isValid())
            return Result::Failed;
        QPainter painter;
        if (!painter.begin(&printer))
            return Result::Failed;
        const QRect v = painter.viewport();
        QSize size = label.size();
        // A 200 x 100 label on a 4000 x 6000 viewport becomes 4000 x 2000. With the window set to
        // the label's own rectangle, drawing at (0, 0) in label pixels fills that area.
        size.scale(v.size(), Qt::KeepAspectRatio);
        painter.setViewport(v.x(), v.y(), size.width(), size.height());
        painter.setWindow(label.rect());
        painter.drawPixmap(0, 0, label);
        return painter.end() ? Result::Printed : Result::Failed;
    } catch (const std::exception &) {
        return Result::Failed;
    }
}

} // namespace QrLabelPrinter
