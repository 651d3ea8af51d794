#pragma once

namespace kestro::velune {

// The player binding's start-up.
class Velune {
public:
    // Finds libmpv once per process and checks that it has every function Kestro calls; later
    // calls return at once. A library that is missing or lacks a function is "not found": the
    // setup notice goes to the debug console and LibmpvNotFoundError propagates.
    static void ensureInitialized();
};

} // namespace kestro::velune
