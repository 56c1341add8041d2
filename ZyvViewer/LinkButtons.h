#pragma once
// The link buttons the record panels put into grid cells.
class QModelIndex;
class QPushButton;
class QWidget;
class TransBackgroundTableView;

// A button with the links' look (white, bold, underlined, from the left
// edge, no frame or background), owned by the panel.
QPushButton *makeLinkButton(QWidget *panel);
// Puts the button into a container (left margin 9, then a stretch) that
// becomes the cell's index widget; the grid owns the container from then on.
void putLinkButtonInCell(TransBackgroundTableView *grid, const QModelIndex &index, QPushButton *button);
