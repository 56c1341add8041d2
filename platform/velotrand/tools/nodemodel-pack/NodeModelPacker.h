#pragma once
#include <QString>

namespace velo_trand {

// Turns a model file that assimp reads into a node-model package (the rules
// are in the layer's README).
class NodeModelPacker {
public:
    struct Options {
        bool yUp = false;       // turn a Y-up file into the Z-up scene
        bool thumbnail = true;  // draw thumbnail/96.png
    };
    struct Result {
        bool ok = false;
        QString error;
        int elements = 0;
        int meshNodes = 0;
        long long triangles = 0;
    };

    static Result Pack(const QString &modelFile, const QString &packageDir, const Options &options);
    static Result Pack(const QString &modelFile, const QString &packageDir) { return Pack(modelFile, packageDir, Options()); }
};

} // namespace velo_trand
