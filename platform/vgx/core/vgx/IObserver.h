#pragma once

namespace vgx {

class ISubject;

// Observer of a subject; hears of every change the subject reports.
class IObserver {
public:
    virtual ~IObserver() = default;
    // event: a subject-defined code (0 = "changed").
    virtual void Update(ISubject *subject, int event) = 0;
};

} // namespace vgx
