#pragma once
// Sends an exported film to the cloud as a medium of the node-model version
// its animation was made on.
#include <QString>

// False with the reason in error when the animation's node-model version is
// gone or the cloud refuses the film.
bool uploadVideo(quint64 animationId, const QString &videoPath, QString &error);
