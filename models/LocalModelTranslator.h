#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// Translates a model file into a node-model package on this computer, with
// the nodemodel-pack program, when no model-viewing service is configured.
// The packer runs as its own process: a model file that crashes the reader
// cannot take the program down, and the window keeps painting meanwhile.
class LocalModelTranslator {
public:
    // Called with the packer's share done (0 to 100) as it reports it, and
    // with -1 now and then in between; returning false cancels.
    using Progress = std::function<bool(int percent)>;

    // True only once the written package loads. False with the reason in
    // *error (*cancelled set when progress cancelled); a package folder that
    // was not there before is then not there afterwards either, and no
    // half-written folder is left beside it.
    struct Options {
        Options() : yUp(false) {}
        // The model file's Y axis is up (for the formats that declare none).
        bool yUp;
    };
    // On success *missingTextures (when given) lists the file names of the
    // textures the model names that are not in its folder.
    static bool translate(const QString &modelFile, const QString &packageDir, QString *error,
                          const Progress &progress = {}, bool *cancelled = nullptr, const Options &options = Options(),
                          QStringList *missingTextures = nullptr);
    // The packer program (default: "nodemodel-pack" beside the program or
    // on PATH).
    static void setProgram(const QString &program);
    static QString program();
};
