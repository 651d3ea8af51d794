// A native player whose video output cannot be made still plays: its operations wait for the
// controller's set-up only until that ends, in failure as in success.
#include "player/native/native_player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/temp_dir.h"
#include "video_controller_fixture.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::runTaskFailure;

class NativePlayerReadinessTest : public test::TempDirTest {
protected:
    void SetUp() override { Velune::ensureInitialized(); }
    void TearDown() override {
        controller.reset();
        if (player && !static_cast<NativePlayer&>(player->platform()).isDisposed())
            runTask(player->dispose());
    }

    FakeVideoPlugin plugin;
    std::unique_ptr<Player> player;
    std::unique_ptr<VideoController> controller;
};

TEST_F(NativePlayerReadinessTest, PlaybackGoesOnWhenTheOutputNeverReportsATexture) {
    // The native side takes Create but never tells a texture.
    plugin.handlers[QStringLiteral("VideoOutputManager.Create")] =
        [](const MethodCall&, MethodResult result) { result.success(); };
    player = std::make_unique<Player>(std::make_unique<NativePlayer>(PlayerConfiguration{}));
    auto& native = static_cast<NativePlayer&>(player->platform());
    runTask(native.initialized().wait());
    runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    controller = std::make_unique<VideoController>(*player);
    EXPECT_TRUE(native.videoControllerAttached());

    // The open waits for the set-up, which gives up at its time bound instead of never.
    const QString path = test::ClipMaker(temp.path()).make({.duration = 2000ms});
    runTask(player->open(Media(path), false), 30s);
    EXPECT_TRUE(native.videoControllerReady().isFinished());
    std::exception_ptr failure = runTaskFailure(controller->platform().wait());
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), VideoOutputTimeoutError);
    EXPECT_EQ(controller->notifier(), nullptr);
    // The failed output is still freed with the player.
    runTask(player->dispose());
    EXPECT_EQ(plugin.callsOf(QStringLiteral("VideoOutputManager.Dispose")).size(), 1u);
}

} // namespace
} // namespace kestro::velune
