#pragma once

namespace kestro {

// The programme-guide service (now and next of live channels), as the registry holds it.
class EpgService {
public:
    virtual ~EpgService() = default;
    // Clears its caches and closes its client; the registry calls it when the entry goes.
    virtual void dispose() = 0;
};

} // namespace kestro
