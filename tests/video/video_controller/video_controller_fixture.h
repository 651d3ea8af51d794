#pragma once

// The app side of the video output against a native side the test scripts, over a player
// whose handle and video parameters the test gives.
#include <gtest/gtest.h>

#include <QVariantMap>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/logging/debug_console.h"
#include "player/platform_player.h"
#include "player/player.h"
#include "support/run_task.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/method_channel.h"
#include "toolkit/state/scoped_instance.h"
#include "video/video_controller/native_video_controller.h"
#include "video/video_controller/video_controller.h"

namespace kestro::velune {

// A player without an engine: a made-up core address and video parameters pushed by the test.
class ScriptedVideoPlayer : public PlatformPlayer {
public:
    explicit ScriptedVideoPlayer(qint64 address) : PlatformPlayer({}), address(address) {}

    QCoro::Task<qint64> handle() override { co_return address; }
    void pushVideoParams(VideoParams params) { controllers().videoParams.add(params); }

    qint64 address;
};

// The writes the controller makes, in order.
class RecordingIo : public VideoMpvIo {
public:
    QCoro::Task<VideoMpvWrites> setAll(VideoMpvEntries entries) override {
        const int count = int(entries.size());
        for (auto& entry : entries)
            writes.push_back(std::move(entry));
        co_return VideoMpvWrites{count, true};
    }
    VideoMpvEntries writes;
};

// The native side of "com.dervanholt/velune_video" as the test scripts it. By default Create
// succeeds and reports a 1 x 1 output with texture id 7; other methods answer nothing.
class FakeVideoPlugin {
public:
    using Handler = std::function<void(const MethodCall&, MethodResult)>;
    static inline const QString kChannel = QString::fromLatin1(NativeVideoController::kChannelName);

    FakeVideoPlugin() {
        BinaryMessenger::instance().setMethodCallHandler(
            kChannel, [this](const MethodCall& call, MethodResult result) {
                calls.push_back(call);
                const auto found = handlers.find(call.method);
                if (found != handlers.end()) {
                    found->second(call, result);
                } else if (call.method == QLatin1String("VideoOutputManager.Create")) {
                    result.success();
                    resize(call.argument(QStringLiteral("handle")).toString().toLongLong(),
                           QVariantMap{{QStringLiteral("left"), 0},
                                       {QStringLiteral("top"), 0},
                                       {QStringLiteral("width"), 1},
                                       {QStringLiteral("height"), 1}},
                           7);
                } else {
                    result.success();
                }
            });
    }
    ~FakeVideoPlugin() { BinaryMessenger::instance().setMethodCallHandler(kChannel, nullptr); }

    // A call to the app, as the native side makes it; answers the app's reply.
    static QFuture<QVariant> callApp(const QString& method, const QVariant& arguments) {
        return BinaryMessenger::instance().sendToApp(kChannel, MethodCall{method, arguments});
    }
    static QFuture<QVariant> resize(qint64 handle, const QVariant& rect, const QVariant& id) {
        return callApp(QStringLiteral("VideoOutput.Resize"),
                       QVariantMap{{QStringLiteral("handle"), handle},
                                   {QStringLiteral("rect"), rect},
                                   {QStringLiteral("id"), id}});
    }

    std::vector<MethodCall> callsOf(const QString& method) const {
        std::vector<MethodCall> found;
        for (const MethodCall& call : calls) {
            if (call.method == method)
                found.push_back(call);
        }
        return found;
    }
    // The (width, height) texts of every SetSize, in order.
    std::vector<std::pair<QString, QString>> setSizes() const {
        std::vector<std::pair<QString, QString>> sizes;
        for (const MethodCall& call : callsOf(QStringLiteral("VideoOutputManager.SetSize")))
            sizes.emplace_back(call.argument(QStringLiteral("width")).toString(),
                               call.argument(QStringLiteral("height")).toString());
        return sizes;
    }

    std::vector<MethodCall> calls;
    std::map<QString, Handler> handlers;
};

class VideoControllerTest : public ::testing::Test {
protected:
    ScopedInstance<DebugConsoleSink> consoleSink_{
        DebugConsoleSink{[this](const QString& line) { console.push_back(line); }}};

    // A player at an address no other test uses: outputs stay registered by handle.
    Player& makePlayer() {
        static std::atomic<qint64> nextAddress{0x7000'0000'1000};
        auto scripted = std::make_unique<ScriptedVideoPlayer>(nextAddress += 0x1000);
        scripted_ = scripted.get();
        player = std::make_unique<Player>(std::move(scripted));
        return *player;
    }
    ScriptedVideoPlayer& scripted() { return *scripted_; }
    qint64 handle() const { return scripted_->address; }

    VideoControllerConfiguration configuration() {
        VideoControllerConfiguration configuration;
        configuration.io = io;
        return configuration;
    }

    std::shared_ptr<NativeVideoController>
    create(std::chrono::milliseconds timeLimit = NativeVideoController::kCreationTimeLimit) {
        if (!player)
            makePlayer();
        return test::runTask(NativeVideoController::create(*player, configuration(), timeLimit));
    }

    bool printed(const QString& line) const {
        return std::find(console.begin(), console.end(), line) != console.end();
    }

    FakeVideoPlugin plugin;
    std::shared_ptr<RecordingIo> io = std::make_shared<RecordingIo>();
    std::unique_ptr<Player> player;
    std::vector<QString> console;

private:
    ScriptedVideoPlayer* scripted_ = nullptr;
};

} // namespace kestro::velune
