/*
 * Gives each test an emptied document and turns documents and time lines into plain strings and
 * lists that are easy to compare. SetUp resets the document and registers the fixture's source on
 * it, addAction and addGroup fill it, and TearDown empties it again. The outline functions walk
 * different structures, parent ids in the document and child rows in the time line, but write one
 * format.
 */
#include "DocumentFixture.h"
#include <AniActionKinds.h>

#include <Animations.h>
#include <KeyFrameButton.h>
#include <PlaneItem.h>
#include <TimeLineModel.h>

#include <algorithm>

void DocumentFixture::SetUp()
{
    AniActionManager::selectInstance(false);
    doc = AniActionManager::instance();
    doc->clearObservers();
    doc->clear();
    doc->setUndoMerging(false);
    doc->applyAt(0, false);
    doc->addObserver(&source);
    Animations::instance()->reset();
}

void DocumentFixture::TearDown()
{
    // Observers go first, so clear() has none left to notify and the document keeps no pointer to
    // source, a member that ends with the fixture.
    doc->clearObservers();
    doc->clear();
}

AniAction *DocumentFixture::addAction(const QString &name, std::initializer_list<uint32_t> times, uint32_t parent,
                                      int kind)
{
    auto *a = new AniAction(kind);
    a->setName(name);
    a->setParentId(parent);
    for (uint32_t t : times)
        a->setKeyFrame(KeyFrame(t, Json::Value(Json::objectValue)));
    doc->addAction(a, true);
    return a;
}

AniAction *DocumentFixture::addGroup(const QString &name, uint32_t parent)
{
    auto *g = new AniAction(AniKindPlain);
    g->setGroup(true);
    g->setName(name);
    g->setParentId(parent);
    doc->addAction(g, true);
    return g;
}

namespace {

// Scans the whole action list for the parent id, 0 being the top level, and calls itself for
// groups. A group G holding A and B, followed by C, gives "G(A,B),C"; an empty group gives "G()".
std::string outlineOf(const AniActionManager *doc, uint32_t parent)
{
    std::vector<AniAction *> children;
    for (AniAction *a : doc->allActions())
        if (a && a->parentId() == parent && a->aniType() != AniKindLogo)
            children.push_back(a);
    // Stable, so actions with equal list indexes keep the order of allActions().
    std::stable_sort(children.begin(), children.end(),
                     [](const AniAction *a, const AniAction *b) { return a->listIndex() < b->listIndex(); });
    std::string out;
    for (const AniAction *a : children) {
        if (!out.empty())
            out += ",";
        out += a->name().toStdString();
        if (a->isGroup())
            out += "(" + outlineOf(doc, a->id()) + ")";
    }
    return out;
}

std::string outlineOf(const PlaneItem *parent)
{
    std::string out;
    for (const PlaneItem *row : parent->children()) {
        if (!out.empty())
            out += ",";
        // A row without an action prints as "?" instead of being dropped, so it still shows in a
        // comparison.
        out += row->action() ? row->action()->name().toStdString() : "?";
        if (row->isGroup())
            out += "(" + outlineOf(row) + ")";
    }
    return out;
}

} // namespace

std::string documentOutline(const AniActionManager *doc)
{
    return outlineOf(doc, 0);
}

std::string timeLineOutline(const TimeLineModel &model)
{
    return outlineOf(model.root());
}

std::vector<std::string> timeLineVisibleNames(const TimeLineModel &model)
{
    std::vector<std::string> names;
    for (const PlaneItem *row : model.visibleRows())
        names.push_back(row->action() ? row->action()->name().toStdString() : "?");
    return names;
}

std::vector<uint32_t> keyTimes(const AniAction *a)
{
    std::vector<uint32_t> out;
    for (const auto &entry : a->keyFrames())
        out.push_back(entry.first);
    return out;
}

std::vector<size_t> markerTimes(const PlaneItem *row)
{
    std::vector<size_t> out;
    for (const KeyFrameButton *m : row->markers())
        out.push_back(m->time);
    return out;
}
