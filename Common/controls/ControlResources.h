#pragma once

// Registers the pictures of the common controls (safe to call repeatedly).
void initControlResources();
