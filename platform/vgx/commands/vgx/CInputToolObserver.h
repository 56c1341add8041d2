#pragma once

namespace vgx {

// Hears of changes of the viewer's input tool (the running command).
class CInputToolObserver {
public:
    virtual ~CInputToolObserver() = default;
    virtual void OnInputToolChanged() {}
};

} // namespace vgx
