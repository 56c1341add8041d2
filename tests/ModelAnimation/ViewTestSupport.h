#pragma once
#include "DocumentFixture.h"

#include <functional>
#include <string>
#include <vector>

class KeyFrameTreeView;
class QWidget;

// The outline of the tree's rows, as documentOutline.
std::string treeOutline(const KeyFrameTreeView &tree);
// Names of the visible rows, top to bottom.
std::vector<std::string> treeVisibleNames(KeyFrameTreeView &tree);
// Answers the next modal dialog once it is up (call before opening it).
void whenModal(std::function<void(QWidget *)> answer);
