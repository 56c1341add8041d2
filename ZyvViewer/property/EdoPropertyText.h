#pragma once
// Texts of the element property panel and of its QR labels: the name and
// axis split, the value formatting, the scan-page text and the label file
// and folder names.
#include <EdoProperty.h>

#include <QString>

class QFont;

namespace EdoPropertyText {

struct NameParts
{
    QString name;
    QString position; // axis part, "" when the name has none
};

// "KZ-1<1-A><2-B>" gives "KZ-1" and "<1-A> <2-B>"; a name whose only "<"
// leads gives itself and no position.
NameParts splitName(const QString &edoName);

// Codes whose value "-1" means "not set".
bool isUnsetWhenMinusOne(const QString &code);
// The value as the panel shows it, by the property's value type.
QString formatValue(const EdoProperty &property);

// The scan page's address before its parameter, from the collaboration
// service address.
QString scanPageBase(const QString &collaborationServiceUrl);
// trackKey "<plan id>;<detail id>", or "" for an element without a tracking record.
QString scanText(const QString &base, const QString &projectId, const QString &trackKey, quint64 edoId,
                 const QString &uniqueKey);

// Caption text + ";" + id + ".png" with the characters files cannot carry
// dropped and the angle brackets turned round.
QString labelFileName(const QString &caption, quint64 edoId);
// A table name as one folder level: cleaned like a label file name; ""
// when nothing usable is left ("", "." or "..").
QString folderPart(const QString &name);

// Lines of `width` pixels the text (with two trailing blanks) fills in the font.
int lineCount(const QFont &font, const QString &text, int width);

} // namespace EdoPropertyText
