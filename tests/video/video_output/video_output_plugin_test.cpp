// The native video plug-in over a bare libmpv core, driven through its channel as the app
// drives it: outputs made, resized and freed without any window, refused handles, the core's
// shutdown and the full-screen calls.
#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QQuickWindow>
#include <QVariantMap>
#include <thread>

#include "mpv/core_clients.h"
#include "player/native/core/initializer.h"
#include "player/velune.h"
#include "support/run_task.h"
#include "support/video_plugin_registration.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/method_channel.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::runTaskFailure;

const QString kVideoOutputChannel = QStringLiteral("com.dervanholt/velune_video");

class VideoOutputPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Velune::ensureInitialized();
        test::registerVideoPluginOnce();
    }

    void SetUp() override {
        channel.setAppMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            appCalls.push_back(call);
            result.success();
        });
        core = Initializer::instance().create([](mpv_event*) -> QCoro::Task<> { co_return; },
                                              {{QStringLiteral("vo"), QStringLiteral("libmpv")},
                                               {QStringLiteral("ao"), QStringLiteral("null")}});
        clients = CoreClients::adopt(Initializer::instance().mpv(), core);
    }

    void TearDown() override {
        channel.setAppMethodCallHandler(nullptr);
        if (clients && !clients->shuttingDown())
            shutDownCore();
    }

    // The core's owner shuts it down off the UI loop, as the player's disposal does.
    void shutDownCore() {
        Initializer::instance().dispose(core);
        std::thread shutdown([owner = clients] { owner->shutdown(); });
        shutdown.join();
        // What the render thread posted on its way out.
        test::processEventsFor(50ms);
    }

    QString handleText() const { return QString::number(qint64(quintptr(core))); }

    QVariant call(const QString& method, QVariantMap arguments = {}) {
        return runTask(channel.invokeMethod(method, arguments));
    }
    std::exception_ptr failingCall(const QString& method, QVariantMap arguments = {}) {
        return runTaskFailure(channel.invokeMethod(method, arguments));
    }
    QVariantMap create() {
        const QVariantMap configuration{{QStringLiteral("width"), QStringLiteral("null")},
                                        {QStringLiteral("height"), QStringLiteral("null")},
                                        {QStringLiteral("enableHardwareAcceleration"), true}};
        call(QStringLiteral("VideoOutputManager.Create"),
             {{QStringLiteral("handle"), handleText()},
              {QStringLiteral("configuration"), configuration}});
        return lastAppCall(QStringLiteral("VideoOutput.Resize"));
    }
    QVariantMap lastAppCall(const QString& method) const {
        for (auto it = appCalls.rbegin(); it != appCalls.rend(); ++it) {
            if (it->method == method)
                return it->arguments.toMap();
        }
        return {};
    }
    int appCallCount(const QString& method) const {
        return int(std::count_if(appCalls.begin(), appCalls.end(),
                                 [&](const MethodCall& c) { return c.method == method; }));
    }
    static QVariantMap rect(int width, int height) {
        return {{QStringLiteral("left"), 0},
                {QStringLiteral("top"), 0},
                {QStringLiteral("width"), width},
                {QStringLiteral("height"), height}};
    }

    MethodChannel channel{kVideoOutputChannel};
    std::vector<MethodCall> appCalls;
    mpv_handle* core = nullptr;
    std::shared_ptr<CoreClients> clients;
};

TEST_F(VideoOutputPluginTest, AnOutputIsMadeResizedAndFreedWithoutAnyWindow) {
    // Created: the first Resize tells the texture, before the Create call returns.
    const QVariantMap first = create();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.value(QStringLiteral("handle")), QVariant(qint64(quintptr(core))));
    EXPECT_EQ(first.value(QStringLiteral("rect")).toMap(), rect(1, 1));
    const qint64 id = first.value(QStringLiteral("id")).toLongLong();
    ASSERT_GT(id, 0);
    ASSERT_NE(TextureRegistry::instance().source(id), nullptr);

    // Resized with no window drawing: answered once the texture exists, then reported.
    call(QStringLiteral("VideoOutputManager.SetSize"),
         {{QStringLiteral("handle"), handleText()},
          {QStringLiteral("width"), QStringLiteral("640")},
          {QStringLiteral("height"), QStringLiteral("360")}});
    ASSERT_TRUE(test::processEventsUntil([&] {
        return lastAppCall(QStringLiteral("VideoOutput.Resize")).value("rect") == rect(640, 360);
    }));
    EXPECT_EQ(lastAppCall(QStringLiteral("VideoOutput.Resize")).value(QStringLiteral("id")),
              QVariant(id));
    EXPECT_EQ(TextureRegistry::instance().source(id)->textureSize(), QSize(640, 360));

    // No size known: the texture keeps its size and nothing is reported.
    const int resizes = appCallCount(QStringLiteral("VideoOutput.Resize"));
    call(QStringLiteral("VideoOutputManager.SetSize"),
         {{QStringLiteral("handle"), handleText()},
          {QStringLiteral("width"), QStringLiteral("null")},
          {QStringLiteral("height"), QStringLiteral("null")}});
    test::processEventsFor(50ms);
    EXPECT_EQ(appCallCount(QStringLiteral("VideoOutput.Resize")), resizes);

    // The statistics: every key an integer; the resize drew once.
    const QVariantMap stats = call(QStringLiteral("VideoOutputManager.RenderStats"),
                                   {{QStringLiteral("handle"), handleText()}})
                                  .toMap();
    for (const char* key :
         {"count", "total", "wallP50Us", "wallP95Us", "wallMaxUs", "cpuP50Us", "cpuP95Us"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(stats.value(QLatin1String(key)).metaType().id(), QMetaType::LongLong);
    }
    EXPECT_GE(stats.value(QStringLiteral("total")).toLongLong(), 1);

    // Disposed: answered once the render context is freed, so that a new one can be made on
    // the same core (libmpv allows one at a time).
    call(QStringLiteral("VideoOutputManager.Dispose"), {{QStringLiteral("handle"), handleText()}});
    EXPECT_EQ(TextureRegistry::instance().source(id), nullptr);
    const QVariantMap again = create();
    EXPECT_NE(again.value(QStringLiteral("id")).toLongLong(), id);
    EXPECT_EQ(appCallCount(QStringLiteral("VideoOutput.Error")), 0);
    call(QStringLiteral("VideoOutputManager.Dispose"), {{QStringLiteral("handle"), handleText()}});
}

TEST_F(VideoOutputPluginTest, ASecondCreateKeepsTheOutputAndReportsItAgain) {
    const qint64 id = create().value(QStringLiteral("id")).toLongLong();
    const QVariantMap repeated = create();
    EXPECT_EQ(repeated.value(QStringLiteral("id")).toLongLong(), id);
    EXPECT_EQ(appCallCount(QStringLiteral("VideoOutput.Resize")), 2);
    call(QStringLiteral("VideoOutputManager.Dispose"), {{QStringLiteral("handle"), handleText()}});
}

TEST_F(VideoOutputPluginTest, OnlyHandlesOfLiveCoresAreTaken) {
    // Numbers that name no core of this process are never used as one.
    for (const QString& handle :
         {QStringLiteral("4096"), QStringLiteral("-1"), QStringLiteral("abc"), QString()}) {
        SCOPED_TRACE(handle.toStdString());
        appCalls.clear();
        EXPECT_TRUE(failingCall(QStringLiteral("VideoOutputManager.Create"),
                                {{QStringLiteral("handle"), handle}}));
        EXPECT_TRUE(failingCall(QStringLiteral("VideoOutputManager.SetSize"),
                                {{QStringLiteral("handle"), handle},
                                 {QStringLiteral("width"), QStringLiteral("10")},
                                 {QStringLiteral("height"), QStringLiteral("10")}}));
        EXPECT_TRUE(failingCall(QStringLiteral("VideoOutputManager.RenderStats"),
                                {{QStringLiteral("handle"), handle}}));
        EXPECT_EQ(appCallCount(QStringLiteral("VideoOutput.Resize")), 0);
    }
    // A refused Create is also reported as the output's error.
    appCalls.clear();
    failingCall(QStringLiteral("VideoOutputManager.Create"),
                {{QStringLiteral("handle"), QStringLiteral("4096")}});
    EXPECT_EQ(lastAppCall(QStringLiteral("VideoOutput.Error")).value(QStringLiteral("handle")),
              QVariant(qint64(4096)));
    // Freeing what does not exist has nothing to do.
    call(QStringLiteral("VideoOutputManager.Dispose"),
         {{QStringLiteral("handle"), QStringLiteral("4096")}});

    std::exception_ptr unknown = failingCall(QStringLiteral("VideoOutputManager.Frobnicate"),
                                             {{QStringLiteral("handle"), handleText()}});
    ASSERT_TRUE(unknown);
    EXPECT_THROW(std::rethrow_exception(unknown), MissingPluginException);
}

TEST_F(VideoOutputPluginTest, TheCoresShutdownFreesALiveOutputFirst) {
    const qint64 id = create().value(QStringLiteral("id")).toLongLong();
    ASSERT_NE(TextureRegistry::instance().source(id), nullptr);

    // No Dispose came: the core's owner stops the render thread before destroying the core.
    shutDownCore();
    EXPECT_EQ(TextureRegistry::instance().source(id), nullptr);
    // The output is gone; a late Dispose has nothing left to free.
    call(QStringLiteral("VideoOutputManager.Dispose"), {{QStringLiteral("handle"), handleText()}});
    EXPECT_EQ(appCallCount(QStringLiteral("VideoOutput.Error")), 0);
}

TEST_F(VideoOutputPluginTest, TheFullScreenCallsSwitchTheWindow) {
    QQuickWindow window;
    window.resize(320, 240);
    window.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return window.isExposed(); }));
    window.requestActivate();

    call(QStringLiteral("Utils.EnterNativeFullscreen"));
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowFullScreen));
    call(QStringLiteral("Utils.ExitNativeFullscreen"));
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowFullScreen));

    // A maximised window leaves the full screen maximised, as it was.
    window.showMaximized();
    call(QStringLiteral("Utils.EnterNativeFullscreen"));
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowFullScreen));
    call(QStringLiteral("Utils.ExitNativeFullscreen"));
    EXPECT_EQ(window.windowStates(), Qt::WindowStates(Qt::WindowMaximized));
}

} // namespace
} // namespace kestro::velune
