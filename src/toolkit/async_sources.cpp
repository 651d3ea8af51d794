// The toolkit's source list does not reach into src/toolkit/async yet: its sources are built
// here, as one unit, until the build lists them itself (then this file goes).
#include "toolkit/async/async_mutex.cpp"
#include "toolkit/async/cancellable_timer.cpp"
#include "toolkit/async/shared_future.cpp"
#include "toolkit/async/spawn.cpp"
#include "toolkit/async/thread_pools.cpp"
#include "toolkit/async/with_timeout.cpp"
