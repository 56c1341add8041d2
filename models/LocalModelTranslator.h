#pragma once
#include <QString>

// Translates a model file into a node-model package on this computer, with
// the nodemodel-pack program, when no model-viewing service is configured.
// The packer runs as its own process: a model file that crashes the reader
// cannot take the program down, and the window keeps painting meanwhile.
class LocalModelTranslator {
public:
    // False with the reason in *error; the package folder is then left
    // as it was.
    static bool translate(const QString &modelFile, const QString &packageDir, QString *error);
    // The packer program (default: "nodemodel-pack" beside the program or
    // on PATH).
    static void setProgram(const QString &program);
    static QString program();
};
