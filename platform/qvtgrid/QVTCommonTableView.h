#pragma once
// Common level of the table-engine grid views.
#include "KorvanFooterTableView.h"

class QVTCommonTableView : public KorvanFooterTableView
{
    Q_OBJECT
public:
    explicit QVTCommonTableView(QWidget *parent = nullptr) : KorvanFooterTableView(parent) {}
};
