#pragma once
// The node-model version an animation is made on.
#include <QVTRecord.h>

// The node_model_file_history row named by the node_model_history_id of
// the quillon row with the id; empty when either row is missing.
QVTRecord nodeModelFileRecord(quint64 animationId);
