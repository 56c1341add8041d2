#pragma once
// Grid view level that filters through the views of its data source.
#include "KorvanTableView.h"

class KorvanFilterTableView : public KorvanTableView
{
    Q_OBJECT
public:
    explicit KorvanFilterTableView(QWidget *parent = nullptr) : KorvanTableView(parent) {}
};
