/*
 * Counts the enabled holders in one process-wide integer and hands the inhibitor a plain yes or no
 * after each change of that count.
 */
#include "video/utils/wakelock.h"

#include "video/utils/screen_saver_inhibitor.h"

namespace kestro::velune {
namespace {

int enabledInstances = 0;
ScreenSaverInhibitor* chosenInhibitor = nullptr;

} // namespace

Wakelock::~Wakelock() {
    disable();
}

void Wakelock::enable() {
    // A repeated call adds nothing, so one disable, or the destructor, takes back this instance's
    // whole share.
    if (enabled_)
        return;
    enabled_ = true;
    ++enabledInstances;
    apply();
}

void Wakelock::disable() {
    if (!enabled_)
        return;
    enabled_ = false;
    --enabledInstances;
    apply();
}

int Wakelock::enabledCount() {
    return enabledInstances;
}

void Wakelock::setInhibitor(ScreenSaverInhibitor* inhibitor) {
    chosenInhibitor = inhibitor;
}

void Wakelock::apply() {
    ScreenSaverInhibitor& inhibitor =
        chosenInhibitor ? *chosenInhibitor : ScreenSaverInhibitor::sessionInhibitor();
    inhibitor.setAwake(enabledInstances >= 1);
}

} // namespace kestro::velune
