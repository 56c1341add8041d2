#pragma once
// Reads QR codes back with the zbar command-line reader.
#include <QString>

namespace qrdecode {

// True when zbarimg (and, with pdf, pdftoppm) is on the path.
bool available(bool pdf = false);
// The text of the one code in the picture file ("" when none or unreadable).
QString decodeImage(const QString &file);
// The text of the code on the first page of a PDF, rendered at 100 dpi.
QString decodePdf(const QString &pdf, const QString &workDir);

} // namespace qrdecode
