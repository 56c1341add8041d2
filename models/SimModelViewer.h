#pragma once
// The simulation viewport as far as the 3DS model library and the model
// commands use it: a model viewer that shows library models by their
// unique id and plays their key-frame animations. The 4D simulation window
// builds its viewports on this class.
#include "AnimationEntManager.h"

#include <ModelViewer.h>

#include <vgx/CGroupNode.h>

class SimModelViewer : public ModelViewer
{
    Q_OBJECT
public:
    explicit SimModelViewer(QWidget *parent = nullptr);
    ~SimModelViewer() override;

    // The group node showing the library model, made on the first request
    // (loaded through the element manager's model cache, registered for
    // key-frame playback and put under the scene root) and kept by id;
    // null for id 0 or a model that cannot be loaded. It shares a copy of
    // the model that belongs to this viewer.
    vgx::CRefGroupNode *modelFileGroupNode(quint64 uniqueId);
    // Poses every registered model at the time (in the unit of the
    // key-frame text's times).
    void animationTick(float time);

    AnimationEntManager *animationManager() { return &m_animation; }

private:
    AnimationEntManager m_animation;
};
