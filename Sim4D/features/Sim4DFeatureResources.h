#pragma once
// Registers the grid layouts of the feature-animation panel and dialogs.
void initSim4DFeatureResources();
