#pragma once

// The thumbnail self-heal's record in memory, for the thumbnail tests and benches.
#include "domain/thumbnail/thumbnail_self_heal.h"

namespace kestro::test {

class MemorySelfHealStore : public ThumbnailSelfHealStore {
public:
    ThumbnailSelfHealState read() override { return stored; }
    QCoro::Task<> write(ThumbnailSelfHealState state) override {
        stored = std::move(state);
        co_return;
    }
    ThumbnailSelfHealState stored;
};

} // namespace kestro::test
