#pragma once
// The document side of the view tests, without widgets: a fresh document
// around every test and outlines of the document and of the time line.
#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniKeyFrameEditor.h>
#include <AniObserver.h>

#include <gtest/gtest.h>

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

class PlaneItem;
class TimeLineModel;

// Stands in for the action editor dock as the document's source of the
// current action.
class CurrentActionSource : public AniObserver, public AniKeyFrameEditor
{
public:
    void onEvent(int, void *) override {}
    AniAction *currentAction() const override { return current; }
    AniAction *current = nullptr;
};

// A fresh primary document around every test.
class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A registered action of the kind with key frames at the times.
    AniAction *addAction(const QString &name, std::initializer_list<uint32_t> times, uint32_t parent = 0,
                         int kind = AniKindColor);
    AniAction *addGroup(const QString &name, uint32_t parent = 0);

    AniActionManager *doc = nullptr;
    CurrentActionSource source;
};

// "name(child,child)" outline of the document: top-level actions and the
// members of each group in list-index order (logo actions left out).
std::string documentOutline(const AniActionManager *doc);
// The same outline of the time line's rows.
std::string timeLineOutline(const TimeLineModel &model);
std::vector<std::string> timeLineVisibleNames(const TimeLineModel &model);
// The times of an action's key frames, ascending.
std::vector<uint32_t> keyTimes(const AniAction *a);
// The shown times of a time-line row's markers.
std::vector<size_t> markerTimes(const PlaneItem *row);
