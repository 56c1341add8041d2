/*
 * Calls the body and turns a KRVException or std::exception into a prompt and false; a thrown
 * object of another type passes on to the caller.
 */
#include "GuardedSlot.h"

#include <KRVMessages.h>
#include <KRVException.h>

#include <QString>
#include <exception>

namespace MatterTrackSlots {

bool guarded(QWidget *parent, const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const KRVException &e) {
        showPrompt(e.message(), true, parent);
    } catch (const std::exception &e) {
        showPrompt(QString::fromLocal8Bit(e.what()), true, parent);
    }
    return false;
}

} // namespace MatterTrackSlots
