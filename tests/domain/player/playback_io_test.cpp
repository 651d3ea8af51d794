// The desktop's playback IO (the session's volume, the system's brightness) and the seek in
// place through the engine channel.
#include <gtest/gtest.h>

#include "domain/engine/mpv_channel.h"
#include "domain/player/playback_io.h"
#include "domain/player/seek_in_place.h"
#include "support/run_task.h"

namespace kestro {
namespace {

using test::runTask;

// Checks the playback IO through plain callbacks and the in-place seek through an engine channel.
// This coroutine stands in for the volume setter and stores each value that gets through. The seek
// test holds the reply back until it has seen the command, so the waiting state can be checked
// too.
QCoro::Task<> record(std::vector<double>* written, double volume) {
    written->push_back(volume);
    co_return;
}

TEST(PlaybackIoTest, TheVolumeIsTheSessionsClampedAndTheBrightnessTheSystems) {
    std::vector<double> written;
    PlaybackIO io = PlaybackIO::platform([] { return 0.35; },
                                         [&written](double v) { return record(&written, v); });
    io.initialize();
    EXPECT_EQ(io.getInitialBrightness(), 1.0);
    EXPECT_EQ(io.volume(), 0.35);
    // Values outside 0 to 1 are clamped before the setter sees them: -0.2 arrives as 0.0 and 1.7
    // as 1.0.
    for (const double volume : {0.5, -0.2, 1.7, 0.0, 1.0})
        runTask(io.setVolume(volume));
    EXPECT_EQ(written, (std::vector<double>{0.5, 0.0, 1.0, 0.0, 1.0}));
}

// Records the commands sent; each is answered by the test.
class CommandBackend final : public MpvObservingBackend {
public:
    explicit CommandBackend(std::vector<QStringList>* commands) : commands_(commands) {}
    int setAsync(quint64, const QString&, const QString&) override { return -1; }
    int commandAsync(quint64 replyId, const QStringList& args) override {
        commands_->push_back(args);
        // The id is kept because the reply is delivered by hand later; returning 0 only says that
        // the command was sent.
        lastReplyId = replyId;
        return 0;
    }
    quint64 lastReplyId = 0;
    int observe(quint64, const QString&) override { return -1; }
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList,
                                                      std::chrono::milliseconds) override {
        co_return std::nullopt;
    }

private:
    std::vector<QStringList>* commands_;
};

TEST(SeekInPlaceTest, SendsARelativeExactSeekOfZeroAndAnswersItsReply) {
    for (const int reply : {0, -12}) {
        // Declared before the channel so that it outlives the backend, which holds a pointer to
        // it.
        std::vector<QStringList> commands;
        MpvChannel channel;
        auto owned = std::make_unique<CommandBackend>(&commands);
        CommandBackend* backend = owned.get();
        channel.setBackend(std::move(owned), true);
        const SharedFuture<int> seeking = test::startTask(queueSeekInPlace(channel));
        ASSERT_EQ(commands, (std::vector<QStringList>{{"seek", "0", "relative+exact"}}));
        EXPECT_FALSE(seeking.isFinished());
        // The engine's code comes back unchanged, be it 0 or -12.
        channel.deliverReply(backend->lastReplyId, reply);
        EXPECT_EQ(runTask(seeking.wait()), reply);
    }
}

} // namespace
} // namespace kestro
