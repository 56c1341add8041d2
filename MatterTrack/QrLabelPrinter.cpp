#include "QrLabelPrinter.h"

#include <QPainter>
#include <QPrintDialog>

#include <exception>

namespace QrLabelPrinter {

namespace {

PrintDialogHook &hook()
{
    static PrintDialogHook h;
    return h;
}

} // namespace

void setPrintDialogHook(PrintDialogHook h)
{
    hook() = std::move(h);
}

Result print(QPrinter::PrinterMode mode, const std::function<bool(QPainter &painter)> &paint)
{
    try {
        QPrinter printer(mode);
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
        const bool drawn = paint(painter);
        return painter.end() && drawn ? Result::Printed : Result::Failed;
    } catch (const std::exception &) {
        return Result::Failed;
    }
}

Result print(const QPixmap &label)
{
    if (label.isNull())
        return Result::Failed;
    return print(QPrinter::HighResolution, [&label](QPainter &painter) {
        const QRect v = painter.viewport();
        QSize size = label.size();
        size.scale(v.size(), Qt::KeepAspectRatio);
        painter.setViewport(v.x(), v.y(), size.width(), size.height());
        painter.setWindow(label.rect());
        painter.drawPixmap(0, 0, label);
        return true;
    });
}

} // namespace QrLabelPrinter
