#pragma once
// A placed 3D-max model (a "max3d_edo" record) put into a viewer.
#include <QVTRecord.h>

class EdoNode;
class ViewerBase;

// Creates the record's element through the element manager (with its
// graphic object: the shared model node), makes its scene node, files it
// in the viewer's node table under floor 111 and the element id and lets
// the viewer load it. Null for a null record or viewer.
EdoNode *loadPlacedModelNode(ViewerBase *viewer, const QVTRecord &record);
