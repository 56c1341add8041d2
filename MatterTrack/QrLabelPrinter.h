#pragma once
// Prints one label picture: the print dialog (or the seam that tests set)
// chooses the printer, and the picture is scaled into the page keeping its
// aspect ratio.
#include <QPixmap>
#include <QString>

#include <functional>

class QPrinter;

namespace QrLabelPrinter {

// Asks for the printer; true to print. Empty: the Qt print dialog.
using PrintDialogHook = std::function<bool(QPrinter &printer)>;
void setPrintDialogHook(PrintDialogHook hook);

enum class Result { Printed, Cancelled, Failed };
// Prints the label; Failed when the printer cannot be used or drawing fails
// (the caller tells "打印失败!").
Result print(const QPixmap &label);

} // namespace QrLabelPrinter
