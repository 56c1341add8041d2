#pragma once
// The one keeper of the element tree of the open animation: fills the tree
// model from the animation document's node map, the user's groups stored
// with the animation and the element names of the node model's element
// database; writes the groups back and empties the tree on close.
#include "NodeElementStandardItem.h"

#include <Singleton.h>

#include <QString>

#include <vector>

class QVTRecord;

namespace Json {
class Value;
}

namespace QuillonModule {

class NodeElementModel;

class NodeElementManager : public Singleton<NodeElementManager>
{
public:
    NodeElementManager();
    ~NodeElementManager() override;

    NodeElementModel *model() const { return m_model; }
    UINT64 animationId() const { return m_animationId; }

    // Rebuilds the tree for the opened animation once the document's node
    // map holds the model's nodes.
    void load(UINT64 animationId, const Json::Value &grouping);
    // "ELEMENT_GROUPING" of the tree; an empty tree leaves the document as it is.
    void saveGrouping(Json::Value &document) const;
    void clear();
    // The displayed name of the first item with the id; empty when none.
    QString elementName(UINT64 id) const;

    // The animation's quillon row: load() with the document of its
    // grouping_name. False when the stored text cannot be read: the tree
    // then holds the elements in the default group and groupingError()
    // says why.
    bool loadRecord(const QVTRecord &animation);
    // Writes the grouping into grouping_name. A stored text that could not
    // be read, or an empty tree (a model that failed to load), leaves the
    // field as it is until the user changes the tree.
    void saveRecord(QVTRecord &animation) const;
    QString groupingError() const { return m_groupingError; }

private:
    // The stored rows whose elements are among the keys (ascending); marks
    // the keys they take.
    void readGrouping(const Json::Value &document, const std::vector<UINT64> &keys, std::vector<bool> &taken);
    void readElementNames();

    UINT64 m_animationId = 0;
    NodeElementModel *m_model = nullptr;
    QString m_groupingError;
    bool m_keepStoredGrouping = false;
    bool m_editedSinceLoad = false;
};

} // namespace QuillonModule

// Defined in NodeElementManager.cpp.
template <>
QuillonModule::NodeElementManager *Singleton<QuillonModule::NodeElementManager>::m_psInstance;
