#pragma once

#include "domain/sources/source_adapter.h"

namespace kestro::test {

// An adapter with nothing beyond the base: it streams only, lists no folder and offers no file
// operation.
class StreamOnlyAdapter : public SourceAdapter {
public:
    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<> dispose() override { co_return; }
};

} // namespace kestro::test
