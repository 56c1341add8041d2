#pragma once

// What the document reports of long work (building the scene nodes of a
// model): the number of steps once, then each step done. The page that
// shows a progress window fills it; without one nothing is reported.
class AniProgress
{
public:
    virtual void setSteps(int total) = 0;
    virtual void step() = 0;

protected:
    ~AniProgress() = default;
};
