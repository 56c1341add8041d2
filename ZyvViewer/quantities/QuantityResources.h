#pragma once
// Makes the grid layouts of the quantity windows available (and the
// record panels' font substitution); safe to call more than once.
void ensureQuantityResources();
