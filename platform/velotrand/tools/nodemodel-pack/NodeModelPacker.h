#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace velo_trand {

// Turns a model file that assimp reads into a node-model package (the rules
// are in the layer's README).
class NodeModelPacker {
public:
    struct Options {
        // Turn a Y-up file into the Z-up scene. Only for the formats that
        // declare no axis (OBJ, STL, PLY ...): the others stand as they
        // declare.
        bool yUp = false;
        bool thumbnail = true;  // draw thumbnail/96.png
        // Metres per model length unit, for the formats that declare no
        // unit: volumes and areas are written in m3 and m2. A file that
        // declares its unit (FBX, glTF, Collada, IFC) is turned into metres.
        double metresPerUnit = 1.0;
        // Called now and then with the share done so far (0 to 100).
        std::function<void(int percent)> progress;
    };
    struct Result {
        bool ok = false;
        QString error;
        int elements = 0;
        int meshNodes = 0;
        long long triangles = 0;
        // File names of the textures the model names that are not in its
        // folder (nor below it), or cannot be read: the model is drawn
        // without them.
        QStringList missingTextures;
    };

    static Result Pack(const QString &modelFile, const QString &packageDir, const Options &options);
    static Result Pack(const QString &modelFile, const QString &packageDir) { return Pack(modelFile, packageDir, Options()); }
};

} // namespace velo_trand
