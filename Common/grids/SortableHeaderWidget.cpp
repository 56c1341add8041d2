/*
 * Keeps one shared maker in a function-local static, so it can be registered even during static
 * initialisation; a later registration replaces it.
 */
#include "SortableHeaderWidget.h"

namespace {
SortableHeaderWidget::Maker &maker()
{
    static SortableHeaderWidget::Maker m;
    return m;
}
} // namespace

void SortableHeaderWidget::setMaker(Maker m)
{
    maker() = std::move(m);
}

SortableHeaderWidget *SortableHeaderWidget::make(const QString &caption, QWidget *parent)
{
    return maker() ? maker()(caption, parent) : nullptr;
}
