#pragma once
// What the relation dialog needs of an element property panel: show an
// element by id (0 clears) or by its object.
#include <QtGlobal>

class Edo;

class EdoPropertyView
{
public:
    virtual ~EdoPropertyView() = default;
    virtual void showEdoById(quint64 edoId, bool refresh) = 0;
    virtual void showEdo(Edo *edo, bool refresh) = 0;
};
