#pragma once
// Registers the pictures of this static library; the dialogs call it.
void initVideoResources();
