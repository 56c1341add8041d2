#pragma once
#include <vgx/CGroupNode.h>

#include <QString>

#include <string>

namespace vgx {

class IObserver;

// Loads 3DS and OBJ model files into scene nodes (through assimp).
//
// The result is a group holding the file's node tree: every file node with
// children becomes a CGroupNode, its meshes a CVisualNode (one renderable
// per mesh and material); a node without children becomes the CVisualNode
// itself. Node transforms are kept as the file gives them (row-vector
// form). Axes are not converted: 3DS files are Z-up as the program's
// scenes are. Texture coordinates follow the GL convention (v = 0 at the
// bottom of the image); texture files are looked up beside the model.
//
// A missing, unreadable or broken file, or one without meshes, gives null
// and a warning in the log.
class CModelLoader {
public:
    enum EnFormat { FORMAT_3DS = 0, FORMAT_OBJ = 1 };

    // format: 0 for ".3ds", 1 for ".obj"; it must agree with the file
    // name's extension.
    // centerModel: move the model so that its box is centred on the origin.
    // swapYZ: turn a Y-up file into the Z-up scene (rotation about +X).
    // loadTextures: give textured materials their texture state.
    // scale: uniform scale put on the returned group's transform.
    // observer, animationManager and loadAnimations are accepted and
    // ignored: loads are synchronous, and key-frame tracks are not read here
    // (the program reads its own ".Animation" text).
    static CGroupNode *LoadModel(int format, const std::wstring &path, bool centerModel = false,
                                 bool swapYZ = false, bool loadTextures = true, float scale = 1.0f,
                                 IObserver *observer = nullptr, void *animationManager = nullptr,
                                 bool loadAnimations = false);
    static CGroupNode *LoadModel(int format, const QString &path, bool centerModel = false,
                                 bool swapYZ = false, bool loadTextures = true, float scale = 1.0f,
                                 IObserver *observer = nullptr, void *animationManager = nullptr,
                                 bool loadAnimations = false);

    // Why the last load on this thread failed (empty after a success).
    static QString LastError();
};

} // namespace vgx
