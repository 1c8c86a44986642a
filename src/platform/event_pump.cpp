/*
 * Runs pending Qt events, if an application object exists.
 */
#include "platform/event_pump.h"

#include <QCoreApplication>

namespace vpub {

void EventPump::processEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace vpub
