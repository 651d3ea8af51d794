#pragma once

namespace kestro::velune {

class ScreenSaverInhibitor;

// One holder's share in keeping the screen awake. The screen stays on while any enabled
// instance of the process exists. Used on the UI thread.
class Wakelock {
public:
    Wakelock() = default;
    // An enabled instance gives up its share.
    ~Wakelock();
    Wakelock(const Wakelock&) = delete;
    Wakelock& operator=(const Wakelock&) = delete;

    void enable();
    void disable();
    bool enabled() const { return enabled_; }

    // Enabled instances in the process.
    static int enabledCount();
    // Where the count is applied; the session bus's inhibitor unless set (null: back to it).
    static void setInhibitor(ScreenSaverInhibitor* inhibitor);

private:
    static void apply();

    bool enabled_ = false;
};

} // namespace kestro::velune
