#pragma once

// A native player over the real libmpv with audio and video output off, and clips made by
// ffmpeg at test time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "player/native/core/initializer.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "toolkit/subscription.h"

namespace kestro::velune {

// Every value one stream member delivered, in order.
template <typename T> class Recorder {
public:
    template <typename Stream> explicit Recorder(const Stream& stream) {
        subscription_ = stream.listen([this](const T& value) { values.push_back(value); },
                                      [this] { done = true; });
    }
    std::vector<T> values;
    bool done = false;

private:
    std::unique_ptr<Subscription> subscription_;
};

class NativePlayerTest : public test::TempDirTest {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    void SetUp() override { Velune::ensureInitialized(); }

    void TearDown() override {
        if (player && !player->isDisposed())
            test::runTask(player->dispose());
        if (player)
            lingeringCores().push_back(player->coreDestroyed());
    }

    // Disposed players' cores live on for a few seconds. libmpv hands FFmpeg's own log lines
    // to one core of the process only (the oldest live one), so a test of those lines waits
    // until the earlier cores are gone.
    static std::vector<SharedFuture<void>>& lingeringCores() {
        static std::vector<SharedFuture<void>> cores;
        return cores;
    }
    static void waitForEarlierCores() {
        for (const SharedFuture<void>& core : std::exchange(lingeringCores(), {}))
            test::runTask(core.wait(), NativePlayer::coreDestroyDelay() + std::chrono::seconds(10));
    }

    NativePlayer& makePlayer(PlayerConfiguration configuration = {}) {
        player = std::make_unique<NativePlayer>(configuration);
        test::runTask(player->initialized().wait());
        test::runTask(player->setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        return *player;
    }

    QString clip(const test::ClipPlan& clipSpec = {}, const QString& name = {}) {
        return test::ClipMaker(temp.path()).make(clipSpec, name);
    }

    bool until(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        return test::processEventsUntil(predicate, timeout);
    }

    std::unique_ptr<NativePlayer> player;
};

} // namespace kestro::velune
