#pragma once
#include <vgx/CNavigateCmd.h>

#include <QObject>

// Command base that splits input into handlers. Every handler's default
// navigates the view (orbit, pan, wheel zoom); ESC cancels the command.
// The result of the handler is the result of the event.
class UICommand : public QObject, public vgx::CNavigateCmd
{
    Q_OBJECT
public:
    explicit UICommand(QObject *parent = nullptr);

    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;

    virtual int LeftMouseDown(const vgx::CMouseEventArgs &event);
    virtual int RightMouseDown(const vgx::CMouseEventArgs &event);
    virtual int MiddleMouseDown(const vgx::CMouseEventArgs &event);
    virtual int LeftMouseUp(const vgx::CMouseEventArgs &event);
    virtual int RightMouseUp(const vgx::CMouseEventArgs &event);
    virtual int MiddleMouseUp(const vgx::CMouseEventArgs &event);
    virtual int OnMouseMove(const vgx::CMouseEventArgs &event);
    virtual int OnMouseWheelRoll(const vgx::CMouseEventArgs &event);
    virtual int ESC(const vgx::CKeyEventArgs &event);
    virtual int OnKeyDown(const vgx::CKeyEventArgs &event);
    virtual int OnKeyUp(const vgx::CKeyEventArgs &event);
};
