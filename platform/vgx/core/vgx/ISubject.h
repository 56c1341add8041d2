#pragma once

namespace vgx {

class IObserver;

// Something observers can attach to.
class ISubject {
public:
    virtual ~ISubject() = default;
    virtual void Attach(IObserver *observer) = 0;
    virtual void Detach(IObserver *observer) = 0;
    virtual void Notify(int event = 0) = 0;
};

} // namespace vgx
