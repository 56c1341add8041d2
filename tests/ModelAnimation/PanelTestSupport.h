#pragma once
#include "ViewTestSupport.h"

#include <vgx/CRefPtr.h>
#include <vgx/CVisualNode.h>

#include <QString>

#include <vector>

class QLineEdit;
class QSlider;

// A document with a few elements (object ids 1, 2, ...) bound to it, and
// the current action the panels edit.
class PanelFixture : public DocumentFixture
{
protected:
    void TearDown() override;
    AniNodePtr addElement(uint32_t objectId);
    // Registers the action (one undo step) with the elements and makes it
    // the current one.
    template <class T>
    T *addCurrent(T *action, const AniNodeList &related = {})
    {
        action->setRelatedNodes(related);
        doc->addAction(action, true);
        source.current = action;
        return action;
    }

    // Undo and redo put a saved copy of the action in its place: the
    // current action becomes the live one of the id, as the dock does.
    template <class T>
    bool undo(T *&action)
    {
        const uint32_t id = action->id();
        const bool done = doc->undo();
        action = dynamic_cast<T *>(doc->action(id));
        source.current = action;
        return done && action;
    }

    std::vector<vgx::CRefPtr<vgx::CVisualNode>> elements;
};

// Types into the field as a user does: one textEdited/textChanged per
// character after clearing it (an empty text first).
void typeInto(QLineEdit *field, const QString &text);
// Replaces the whole text by a user edit (one change).
void replaceText(QLineEdit *field, const QString &text);
// Drags the handle through the values, then releases it.
void dragSlider(QSlider *slider, std::initializer_list<int> values);
