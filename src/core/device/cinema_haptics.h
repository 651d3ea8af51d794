#pragma once

namespace kestro {

// Haptic feedback of the TV and player controls. Each call returns at once; a desktop has no
// haptic actuator, so nothing happens here.
class CinemaHaptics {
public:
    static void light() {}
    static void medium() {}
    static void selection() {}
};

} // namespace kestro
