// The native video controller against a scripted native side: what it sends on creation, when
// it resizes the output, and what it takes from the native side's calls.
#include <QCoroFuture>

#include "video_controller_fixture.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::runTaskFailure;

VideoParams displaySize(std::optional<int> dw, std::optional<int> dh,
                        std::optional<int> rotate = 0) {
    VideoParams params;
    params.dw = dw;
    params.dh = dh;
    params.rotate = rotate;
    return params;
}

TEST_F(VideoControllerTest, CreationWritesTheOutputPropertiesThenWaitsForTheFirstTexture) {
    const std::shared_ptr<NativeVideoController> output = create();

    const VideoMpvEntries expected{{QStringLiteral("vo"), QStringLiteral("libmpv")},
                                   {QStringLiteral("hwdec"), QStringLiteral("auto-safe")},
                                   {QStringLiteral("vid"), QStringLiteral("auto")}};
    EXPECT_EQ(io->writes, expected);
    const auto creates = plugin.callsOf(QStringLiteral("VideoOutputManager.Create"));
    ASSERT_EQ(creates.size(), 1u);
    const QVariantMap arguments{
        {QStringLiteral("handle"), QString::number(handle())},
        {QStringLiteral("configuration"),
         QVariantMap{{QStringLiteral("width"), QStringLiteral("null")},
                     {QStringLiteral("height"), QStringLiteral("null")},
                     {QStringLiteral("enableHardwareAcceleration"), true}}}};
    EXPECT_EQ(creates[0].arguments.toMap(), arguments);
    // Creation ended with the texture the native side reported.
    EXPECT_EQ(output->id(), 7);
    EXPECT_EQ(output->rect(), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(printed(QStringLiteral("NativeVideoController: Texture ID: 7")));

    // A second creation for the same player reuses the output and asks the native side nothing.
    const std::shared_ptr<NativeVideoController> again = create();
    EXPECT_EQ(again, output);
    EXPECT_EQ(plugin.callsOf(QStringLiteral("VideoOutputManager.Create")).size(), 1u);
    EXPECT_EQ(NativeVideoController::forHandle(handle()), output);
}

TEST_F(VideoControllerTest, AGivenDriverAndDecodingModeAreKept) {
    makePlayer();
    VideoControllerConfiguration given = configuration();
    given.vo = QStringLiteral("gpu");
    given.hwdec = QStringLiteral("no");
    given.enableHardwareAcceleration = false;
    runTask(NativeVideoController::create(*player, given));

    const VideoMpvEntries expected{{QStringLiteral("vo"), QStringLiteral("gpu")},
                                   {QStringLiteral("hwdec"), QStringLiteral("no")},
                                   {QStringLiteral("vid"), QStringLiteral("auto")}};
    EXPECT_EQ(io->writes, expected);
    const auto creates = plugin.callsOf(QStringLiteral("VideoOutputManager.Create"));
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0]
                  .argument(QStringLiteral("configuration"))
                  .toMap()
                  .value(QStringLiteral("enableHardwareAcceleration")),
              QVariant(false));
}

TEST_F(VideoControllerTest, CreationFailsWhenTheNativeSideFailsOrStaysSilent) {
    // Create refused: the channel's error.
    plugin.handlers[QStringLiteral("VideoOutputManager.Create")] = [](const MethodCall&,
                                                                      MethodResult result) {
        result.error(QStringLiteral("video_output"), QStringLiteral("no GL"));
    };
    makePlayer();
    std::exception_ptr refused =
        runTaskFailure(NativeVideoController::create(*player, configuration()));
    ASSERT_TRUE(refused);
    EXPECT_THROW(std::rethrow_exception(refused), PlatformException);
    // The output stays registered for the player's disposal even so.
    EXPECT_NE(NativeVideoController::forHandle(handle()), nullptr);

    // Create answered but no texture ever reported: bounded instead of waiting for ever.
    plugin.handlers[QStringLiteral("VideoOutputManager.Create")] =
        [](const MethodCall&, MethodResult result) { result.success(); };
    makePlayer();
    std::exception_ptr silent =
        runTaskFailure(NativeVideoController::create(*player, configuration(), 300ms));
    ASSERT_TRUE(silent);
    EXPECT_THROW(std::rethrow_exception(silent), VideoOutputTimeoutError);

    // Create never answered: bounded the same way.
    std::vector<MethodResult> held;
    plugin.handlers[QStringLiteral("VideoOutputManager.Create")] =
        [&held](const MethodCall&, MethodResult result) { held.push_back(result); };
    makePlayer();
    std::exception_ptr unanswered =
        runTaskFailure(NativeVideoController::create(*player, configuration(), 300ms));
    ASSERT_TRUE(unanswered);
    EXPECT_THROW(std::rethrow_exception(unanswered), VideoOutputTimeoutError);
}

struct VideoParamsCase {
    const char* name;
    std::vector<VideoParams> changes;
    std::vector<std::pair<QString, QString>> setSizes;
};

TEST_F(VideoControllerTest, DisplaySizeChangesResizeTheOutputTurnedByTheRotation) {
    const std::vector<VideoParamsCase> cases = {
        {"quarter turn swaps", {displaySize(1920, 1080, 90)}, {{"1080", "1920"}}},
        {"half turn keeps", {displaySize(1920, 1080, 180)}, {{"1920", "1080"}}},
        {"three quarters swap", {displaySize(1920, 1080, 270)}, {{"1080", "1920"}}},
        {"no rotation reported swaps", {displaySize(1920, 1080, std::nullopt)}, {{"1080", "1920"}}},
        {"same size twice sends once",
         {displaySize(1280, 720), displaySize(1280, 720)},
         {{"1280", "720"}}},
        {"a new size sends again",
         {displaySize(1280, 720), displaySize(640, 360)},
         {{"1280", "720"}, {"640", "360"}}},
        {"a turn of the same picture is a new size",
         {displaySize(1280, 720, 0), displaySize(1280, 720, 90)},
         {{"1280", "720"}, {"720", "1280"}}},
        {"no size yet sends nothing",
         {displaySize(0, 1080), displaySize(1920, std::nullopt), displaySize(std::nullopt, 0)},
         {}},
    };
    for (const VideoParamsCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        plugin.calls.clear();
        makePlayer();
        create();
        for (const VideoParams& params : testCase.changes)
            scripted().pushVideoParams(params);
        test::processEventsFor(100ms);
        EXPECT_EQ(plugin.setSizes(), testCase.setSizes);
        for (const MethodCall& call : plugin.callsOf(QStringLiteral("VideoOutputManager.SetSize")))
            EXPECT_EQ(call.argument(QStringLiteral("handle")).toString(),
                      QString::number(handle()));
    }
}

TEST_F(VideoControllerTest, AnImposedSizeHoldsUntilItIsCleared) {
    using Sizes = std::vector<std::pair<QString, QString>>;
    const std::shared_ptr<NativeVideoController> output = create();
    io->writes.clear();
    const VideoMpvEntries margins{{QStringLiteral("sub-use-margins"), QStringLiteral("no")}};

    // Nothing imposed yet and nothing asked: nothing sent, nothing written.
    runTask(output->setSize(std::nullopt, std::nullopt));
    EXPECT_TRUE(plugin.setSizes().empty());
    EXPECT_TRUE(io->writes.empty());

    // Imposed and cleared before any video size is known: "null" for both.
    runTask(output->setSize(800, 600));
    runTask(output->setSize(std::nullopt, std::nullopt));
    EXPECT_EQ(plugin.setSizes(), (Sizes{{"800", "600"}, {"null", "null"}}));
    EXPECT_EQ(io->writes, (VideoMpvEntries{margins[0], margins[0]}));

    scripted().pushVideoParams(displaySize(1920, 1080));
    test::processEventsFor(50ms);
    runTask(output->setSize(1280, 720));
    // While imposed, the video's size changes reach nothing.
    scripted().pushVideoParams(displaySize(640, 480));
    test::processEventsFor(100ms);
    EXPECT_EQ(plugin.setSizes(),
              (Sizes{{"800", "600"}, {"null", "null"}, {"1920", "1080"}, {"1280", "720"}}));

    // The same size again: nothing sent, nothing written.
    io->writes.clear();
    runTask(output->setSize(1280, 720));
    EXPECT_TRUE(io->writes.empty());
    EXPECT_EQ(plugin.setSizes().size(), 4u);

    // Cleared: back to the video's last size, seen while the size was imposed.
    runTask(output->setSize(std::nullopt, 720));
    EXPECT_EQ(io->writes, margins);
    EXPECT_EQ(plugin.setSizes().back(), (std::pair<QString, QString>{"640", "480"}));
}

TEST_F(VideoControllerTest, ResizeReportsSetTheTextureAndRectangle) {
    const auto rect = [](QVariant width, QVariant height) {
        return QVariantMap{{QStringLiteral("left"), 0.0},
                           {QStringLiteral("top"), 0},
                           {QStringLiteral("width"), width},
                           {QStringLiteral("height"), height}};
    };
    // A native side whose first report has no picture yet.
    plugin.handlers[QStringLiteral("VideoOutputManager.Create")] = [rect](const MethodCall& call,
                                                                          MethodResult result) {
        result.success();
        FakeVideoPlugin::resize(call.argument(QStringLiteral("handle")).toString().toLongLong(),
                                rect(0, 0), 5);
    };
    const std::shared_ptr<NativeVideoController> output = create();
    EXPECT_EQ(output->id(), 5);
    EXPECT_FALSE(output->firstFrame().isFinished());

    // An empty rectangle updates both but is no first frame.
    runTask(qCoro(FakeVideoPlugin::resize(handle(), rect(0, 240), 9)).waitForFinished());
    EXPECT_EQ(output->id(), 9);
    EXPECT_EQ(output->rect(), QRectF(0, 0, 0, 240));
    EXPECT_FALSE(output->firstFrame().isFinished());

    // Malformed reports change nothing, and the native side still gets its empty answer.
    const std::vector<std::pair<const char*, QVariantMap>> malformed = {
        {"id as text",
         {{"handle", handle()}, {"rect", rect(320, 240)}, {"id", QStringLiteral("3")}}},
        {"handle as text",
         {{"handle", QString::number(handle())}, {"rect", rect(320, 240)}, {"id", 3}}},
        {"no id", {{"handle", handle()}, {"rect", rect(320, 240)}}},
        {"width as text", {{"handle", handle()}, {"rect", rect("320", 240)}, {"id", 3}}},
        {"rectangle not a map", {{"handle", handle()}, {"rect", 320}, {"id", 3}}},
        {"another handle", {{"handle", handle() + 1}, {"rect", rect(320, 240)}, {"id", 3}}},
    };
    for (const auto& [name, arguments] : malformed) {
        SCOPED_TRACE(name);
        QFuture<QVariant> reply =
            FakeVideoPlugin::callApp(QStringLiteral("VideoOutput.Resize"), arguments);
        runTask(qCoro(reply).waitForFinished());
        EXPECT_FALSE(reply.result().isValid());
        EXPECT_EQ(output->id(), 9);
        EXPECT_EQ(output->rect(), QRectF(0, 0, 0, 240));
    }

    // The first rectangle with both sides positive is the first frame.
    runTask(qCoro(FakeVideoPlugin::resize(handle(), rect(320.0, 240), 9)).waitForFinished());
    EXPECT_EQ(output->rect(), QRectF(0, 0, 320, 240));
    EXPECT_TRUE(output->firstFrame().isFinished());
    // The reports come many times a second while a window is resized: none reaches the
    // console, neither its name nor its arguments.
    for (const QString& line : console) {
        EXPECT_FALSE(line.contains(QStringLiteral("VideoOutput.Resize"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("handle"))) << line.toStdString();
    }
}

TEST_F(VideoControllerTest, ErrorReportsReachTheOutputOfTheirHandle) {
    const std::shared_ptr<NativeVideoController> output = create();
    const auto error = [](QVariant handle, QString message) {
        QFuture<QVariant> reply = FakeVideoPlugin::callApp(
            QStringLiteral("VideoOutput.Error"),
            QVariantMap{{QStringLiteral("handle"), handle}, {QStringLiteral("message"), message}});
        runTask(qCoro(reply).waitForFinished());
    };
    error(handle() + 1, QStringLiteral("elsewhere"));
    EXPECT_EQ(output->outputError(), std::nullopt);

    error(handle(), QStringLiteral("GL context lost"));
    EXPECT_EQ(output->outputError(), QStringLiteral("GL context lost"));
    EXPECT_TRUE(printed(QStringLiteral("velune_video: VideoOutput.Error: GL context lost")));
}

TEST_F(VideoControllerTest, RenderStatsAreNoneUnlessTheNativeSideAnswersThemInTime) {
    const QVariantMap full{
        {QStringLiteral("count"), 3},        {QStringLiteral("total"), qint64(5)},
        {QStringLiteral("wallP50Us"), 1200}, {QStringLiteral("wallP95Us"), 2500},
        {QStringLiteral("wallMaxUs"), 4000}, {QStringLiteral("cpuP50Us"), 900},
        {QStringLiteral("cpuP95Us"), 1100}};
    const std::shared_ptr<NativeVideoController> output = create();

    plugin.handlers[QStringLiteral("VideoOutputManager.RenderStats")] =
        [full](const MethodCall&, MethodResult result) { result.success(full); };
    const std::optional<VideoRenderStats> stats = runTask(output->renderStats());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->count, 3);
    EXPECT_EQ(stats->total, 5);
    EXPECT_EQ(stats->cpuP95, 1100us);
    const auto calls = plugin.callsOf(QStringLiteral("VideoOutputManager.RenderStats"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments.toMap(),
              (QVariantMap{{QStringLiteral("handle"), QString::number(handle())}}));

    std::vector<MethodResult> held;
    const std::vector<std::pair<const char*, FakeVideoPlugin::Handler>> failing = {
        {"error", [](const MethodCall&, MethodResult result) { result.error("x", "broken"); }},
        {"not implemented",
         [](const MethodCall&, MethodResult result) { result.notImplemented(); }},
        {"no answer", [&held](const MethodCall&, MethodResult result) { held.push_back(result); }},
        {"dropped unanswered", [](const MethodCall&, MethodResult) {}},
        {"not a map", [](const MethodCall&, MethodResult result) { result.success(3); }},
    };
    for (const auto& [name, handler] : failing) {
        SCOPED_TRACE(name);
        plugin.handlers[QStringLiteral("VideoOutputManager.RenderStats")] = handler;
        EXPECT_EQ(runTask(output->renderStats()), std::nullopt);
    }
}

TEST_F(VideoControllerTest, TheVideoControllerMirrorsItsOutput) {
    makePlayer();
    VideoController controller(*player, configuration());
    PlatformVideoController* output = runTask(controller.platform().wait());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(controller.notifier(), output);
    EXPECT_EQ(controller.id(), 7);
    EXPECT_EQ(controller.rect(), QRectF(0, 0, 1, 1));

    // Later reports follow.
    runTask(qCoro(FakeVideoPlugin::resize(handle(),
                                          QVariantMap{{QStringLiteral("left"), 0},
                                                      {QStringLiteral("top"), 0},
                                                      {QStringLiteral("width"), 640},
                                                      {QStringLiteral("height"), 360}},
                                          8))
                .waitForFinished());
    EXPECT_EQ(controller.id(), 8);
    EXPECT_EQ(controller.rect(), QRectF(0, 0, 640, 360));

    // A size imposed on the controller reaches the output.
    runTask(controller.setSize(800, 600));
    EXPECT_EQ(plugin.setSizes().back(), (std::pair<QString, QString>{"800", "600"}));
}

TEST_F(VideoControllerTest, AFailedCreationFailsThePlatform) {
    plugin.handlers[QStringLiteral("VideoOutputManager.Create")] =
        [](const MethodCall&, MethodResult result) { result.notImplemented(); };
    makePlayer();
    VideoController controller(*player, configuration());
    std::exception_ptr failure = runTaskFailure(controller.platform().wait());
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), MissingPluginException);
    EXPECT_EQ(controller.notifier(), nullptr);
    EXPECT_EQ(controller.id(), std::nullopt);
}

} // namespace
} // namespace kestro::velune
