#pragma once

// Registers the pictures of the workspace's views (the resources live in a
// static library, so they are not registered on their own).
void initModelAnimationResources();
