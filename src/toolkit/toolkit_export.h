#pragma once

// The toolkit layer is one shared library per process; its types are exported by default
// visibility while App itself hides everything but its entry.
#define KESTRO_TOOLKIT_EXPORT __attribute__((visibility("default")))
