#pragma once
// Temporary templates of the designer, in a folder of this process under
// the system's temporary folder. Each template's data file has the same
// folder and base name with the extension ".QVT".
#include <QString>

class JKQDesignerTempFileHelper
{
public:
    // The temporary template written last, "" before the first.
    static QString getCurTempFile();
    // A new temporary template path, made current.
    static QString newTempFile();
    // The data file that goes with a template path.
    static QString dataFileOf(const QString &templateFile);
};
