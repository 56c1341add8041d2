#pragma once
// Registers the grid layouts compiled into the 4D simulation library.
void initSim4DResources();
