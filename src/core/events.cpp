/*
 * Gives the one AppEvents object, made on its first use.
 */
#include "core/events.h"

AppEvents& appEvents() {
    static AppEvents events;
    return events;
}
