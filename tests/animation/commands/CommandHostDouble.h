#pragma once
#include "FakeOneClickDialog.h"

#include <AniCommandHost.h>

#include <AniKeyFrameEditor.h>
#include <AniObserver.h>

#include <QWidget>

#include <string>
#include <vector>

class AniAction;

// Stands for the workspace page: it hands the commands the view and keeps
// what they ask of the key-frame editor; as the document's key-frame
// editor it names the current action.
class CommandHostDouble : public AniCommandHost, public AniObserver, public AniKeyFrameEditor
{
public:
    explicit CommandHostDouble(ModelViewerWidget *view) : m_view(view) {}

    ModelViewerWidget *viewerWidget() override { return m_view; }
    QWidget *hostWidget() override { return nullptr; }
    void blockViewSignals(bool block) override { calls.push_back(block ? "block" : "unblock"); }
    void selectAniAction(uint32_t id, int keyIndex) override
    {
        calls.push_back("select " + std::to_string(id) + " " + std::to_string(keyIndex));
    }
    void updateAniActionUI() override { calls.push_back("panel"); }
    QDialog *createUserQuillonDialog() override
    {
        oneClick = new FakeOneClickDialog;
        return oneClick;
    }

    void onEvent(AniEvent, AniAction *) override {}
    AniAction *currentAction() const override { return current; }

    // The user data a page passes when it starts a command.
    void *context() { return static_cast<AniCommandHost *>(this); }

    AniAction *current = nullptr;
    FakeOneClickDialog *oneClick = nullptr;
    std::vector<std::string> calls;

private:
    ModelViewerWidget *m_view;
};
