/*
 * Links a player to the native plug-in that renders its video into a texture. create sets the
 * player's video properties, asks the plug-in for an output and waits for its first texture; the
 * plug-in answers through one shared channel handler, which finds the controller by player handle
 * and passes the rectangle and id on. Later video size changes flow the other way, from the
 * player's stream through handleVideoParams to the plug-in. The map of controllers is shared by
 * the process, and each entry stays until disposeOutput removes it.
 */
#include "video/video_controller/native_video_controller.h"

#include <QVariantMap>
#include <map>

#include "core/logging/debug_console.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/method_channel.h"
#include "video/utils/query_decoders.h"
#include "video/video_controller/video_output_size.h"

namespace kestro::velune {

namespace {

// Keyed by player handle. The shared pointers keep the controllers alive even when no page holds
// one.
std::map<qint64, std::shared_ptr<NativeVideoController>>& controllers() {
    static std::map<qint64, std::shared_ptr<NativeVideoController>> byHandle;
    return byHandle;
}

const MethodChannel& channel() {
    static const MethodChannel videoChannel(
        QString::fromLatin1(NativeVideoController::kChannelName));
    return videoChannel;
}

QString sizeText(std::optional<int> value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

std::optional<qint64> integerArgument(const QVariantMap& arguments, const char* key) {
    return channelInteger(arguments.value(QLatin1String(key)));
}

std::optional<double> numberArgument(const QVariantMap& arguments, const char* key) {
    const QVariant value = arguments.value(QLatin1String(key));
    if (channelInteger(value) || value.metaType().id() == QMetaType::Double ||
        value.metaType().id() == QMetaType::Float)
        return value.toDouble();
    return std::nullopt;
}

QCoro::Task<> createOutput(qint64 handle, bool enableHardwareAcceleration,
                           SharedFuture<void> firstTexture) {
    // Sizes travel as text, with the word null for "not set"; a new output starts without a fixed
    // size.
    const QVariantMap configuration{
        {QStringLiteral("width"), QStringLiteral("null")},
        {QStringLiteral("height"), QStringLiteral("null")},
        {QStringLiteral("enableHardwareAcceleration"), enableHardwareAcceleration},
    };
    const QVariantMap arguments{{QStringLiteral("handle"), QString::number(handle)},
                                {QStringLiteral("configuration"), configuration}};
    co_await channel().invokeMethod(QStringLiteral("VideoOutputManager.Create"), arguments);
    // The plug-in's reply alone is not enough: the output counts as created only once a texture id
    // has arrived too.
    co_await firstTexture;
}

// One set for the whole process, filled by the first query that returns names and used for every
// player after it.
struct DecoderSet {
    AsyncMutex lock;
    std::shared_ptr<QSet<QString>> names = std::make_shared<QSet<QString>>();
};

DecoderSet& decoderSet() {
    static DecoderSet decoders;
    return decoders;
}

} // namespace

QCoro::Task<std::shared_ptr<const QSet<QString>>> queryDecoders(qint64 handle) {
    DecoderSet& decoders = decoderSet();
    // The lease is held across the query, so callers arriving together wait here and then find the
    // set filled instead of asking again.
    const AsyncMutex::Lease lease = co_await decoders.lock.lock();
    if (decoders.names->isEmpty()) {
        const std::optional<QStringList> names = co_await queryDecoderNamesOffWorker(handle);
        // No answer gives a null pointer and leaves the set empty, so the next call asks again.
        // Null differs from an empty set: create goes on after null but throws when the set lacks
        // h264.
        if (!names)
            co_return std::shared_ptr<const QSet<QString>>();
        for (const QString& name : *names)
            decoders.names->insert(name);
    }
    std::shared_ptr<const QSet<QString>> shared = decoders.names;
    co_return shared;
}

VideoUnsupportedError::VideoUnsupportedError()
    : KestroError(QStringLiteral("[VideoController] is not available. Please use "
                                 "velune_libs_***_video instead of velune_libs_***_audio.")) {}

VideoOutputTimeoutError::VideoOutputTimeoutError(std::chrono::milliseconds limit)
    : KestroError(QStringLiteral("[VideoController] the video output gave no texture within %1 ms")
                      .arg(limit.count())) {}

NativeVideoController::NativeVideoController(Player& player,
                                             VideoControllerConfiguration configuration)
    : PlatformVideoController(player, std::move(configuration)) {}

NativeVideoController::~NativeVideoController() = default;

// Hands out a shared pointer, so the controller stays alive through the caller's work even if its
// map entry is erased meanwhile.
std::shared_ptr<NativeVideoController> NativeVideoController::forHandle(qint64 handle) {
    const auto found = controllers().find(handle);
    return found == controllers().end() ? nullptr : found->second;
}

// One handler serves all controllers, so only the first call installs it; handlePluginCall then
// picks the controller by handle.
void NativeVideoController::ensureChannel() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    channel().setAppMethodCallHandler([](const MethodCall& call, MethodResult result) {
        try {
            handlePluginCall(call.method, call.arguments);
        } catch (...) {
            debugConsole(QStringLiteral("velune_video: %1: %2")
                             .arg(call.method, describeException(std::current_exception())));
        }
        // Reached after a caught exception as well, so the plug-in gets a success reply even for a
        // call that failed here or has an unknown method.
        result.success();
    });
}

void NativeVideoController::handlePluginCall(const QString& method, const QVariant& arguments) {
    // Arguments of another type become an empty map, so the lookups below find nothing and no
    // controller is touched.
    const QVariantMap map =
        arguments.metaType().id() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap{};
    if (method == QLatin1String("VideoOutput.Resize")) {
        const std::optional<qint64> handle = integerArgument(map, "handle");
        const std::optional<qint64> id = integerArgument(map, "id");
        const QVariant rectValue = map.value(QStringLiteral("rect"));
        if (!handle || !id || rectValue.metaType().id() != QMetaType::QVariantMap)
            return;
        const QVariantMap rect = rectValue.toMap();
        const auto left = numberArgument(rect, "left");
        const auto top = numberArgument(rect, "top");
        const auto width = numberArgument(rect, "width");
        const auto height = numberArgument(rect, "height");
        // A rectangle with one side missing is dropped as a whole, leaving the controller with its
        // previous rectangle and id.
        if (!left || !top || !width || !height)
            return;
        if (const auto controller = forHandle(*handle))
            controller->onResize(*id, QRectF(*left, *top, *width, *height));
    } else if (method == QLatin1String("VideoOutput.Error")) {
        const QString message = map.value(QStringLiteral("message")).toString();
        debugConsole(QStringLiteral("velune_video: VideoOutput.Error: ") + message);
        if (const std::optional<qint64> handle = integerArgument(map, "handle")) {
            if (const auto controller = forHandle(*handle))
                controller->onError(message);
        }
    }
}

void NativeVideoController::onResize(std::optional<qint64> id, QRectF rect) {
    // The rectangle goes in before the id, because idChanged ends the wait in create and makes the
    // view-model lay out again; both should find the new rectangle in place.
    setRect(rect);
    setId(id);
}

void NativeVideoController::onError(const QString& message) {
    // The same message in a row is signalled once; the debug console still gets each one from
    // handlePluginCall.
    if (outputError_ == message)
        return;
    outputError_ = message;
    emit outputErrorChanged();
}

QCoro::Task<std::shared_ptr<NativeVideoController>>
NativeVideoController::create(Player& player, VideoControllerConfiguration configuration,
                              std::chrono::milliseconds timeLimit) {
    // Fills in a missing hwdec, so that it can be dereferenced without a check when the properties
    // are built below.
    configuration = configuration.copyWith(
        configuration.hwdec ? configuration.hwdec : std::optional<QString>(kDefaultHwdec));
    const qint64 handle = co_await player.handle();
    // A controller already registered for this handle is returned as it is; the configuration and
    // time limit given now have no effect on it.
    if (std::shared_ptr<NativeVideoController> existing = forHandle(handle))
        co_return existing;
    const std::shared_ptr<const QSet<QString>> decoders = co_await queryDecoders(handle);
    if (decoders && !decoders->contains(QStringLiteral("h264")))
        throw VideoUnsupportedError();

    std::shared_ptr<NativeVideoController> controller(
        new NativeVideoController(player, configuration));
    // The controller owns this subscription, so a strong pointer in its callback would be a cycle
    // that keeps both alive. The lock gives handleVideoParams a strong one for as long as it runs.
    const std::weak_ptr<NativeVideoController> weak = controller;
    controller->videoParamsSubscription_ =
        player.stream().videoParams.listen([weak](const VideoParams& params) {
            if (std::shared_ptr<NativeVideoController> target = weak.lock())
                spawn(handleVideoParams(target, params), QStringLiteral("NativeVideoController"));
        });
    // Ties the output's end to the player's release. This capture holds the controller too,
    // besides the map entry.
    if (auto* native = dynamic_cast<NativePlayer*>(&player.platform()))
        native->addReleaseCallback([controller]() { return disposeController(controller); });
    // Must be registered before the plug-in is asked for an output: the first VideoOutput.Resize
    // finds the controller through this map, and without it the wait for a texture would run into
    // the time limit.
    controllers()[handle] = controller;

    VideoMpvEntries outputProperties{{QStringLiteral("vo"), *configuration.vo},
                                     {QStringLiteral("hwdec"), *configuration.hwdec},
                                     {QStringLiteral("vid"), QStringLiteral("auto")}};
    co_await controller->setProperties(std::move(outputProperties));

    SharedFuture<void>::Promise firstTexture;
    NativeVideoController* target = controller.get();
    // Connected before the request goes out, so an id that arrives ahead of the plug-in's reply is
    // not missed. The path is Resize, onResize, setId, idChanged, then the promise that
    // createOutput waits for.
    const QMetaObject::Connection listener =
        connect(target, &PlatformVideoController::idChanged, target, [target, firstTexture]() {
            if (const std::optional<qint64> id = target->id()) {
                debugConsole(QStringLiteral("NativeVideoController: Texture ID: ") +
                             QString::number(*id));
                SharedFuture<void>::Promise waiter = firstTexture;
                waiter.complete();
            }
        });
    ensureChannel();
    try {
        QCoro::Task<> created =
            createOutput(handle, configuration.enableHardwareAcceleration, firstTexture.future());
        // One limit covers both the plug-in's reply and the first texture.
        co_await withTimeout(std::move(created), timeLimit);
    } catch (const TimeoutError&) {
        disconnect(listener);
        throw VideoOutputTimeoutError(timeLimit);
    } catch (...) {
        disconnect(listener);
        throw;
    }
    disconnect(listener);
    co_return controller;
}

QCoro::Task<>
NativeVideoController::handleVideoParams(std::shared_ptr<NativeVideoController> controller,
                                         VideoParams params) {
    // Handles one change at a time, so each compares itself with the size left by the one before,
    // even though there are waits in between.
    const AsyncMutex::Lease lease = co_await controller->lock_.lock();
    // Changes queued behind the lock when the output went away have nothing left to resize.
    if (controller->isDisposed())
        co_return;
    if (!params.dw || *params.dw == 0 || !params.dh || *params.dh == 0)
        co_return;
    const qint64 handle = co_await controller->player().handle();
    // A quarter turn swaps the sides: 1920 x 1080 with rotate 90 becomes 1080 x 1920, while 0 and
    // 180 keep them.
    const bool upright = params.rotate && (*params.rotate == 0 || *params.rotate == 180);
    const int width = upright ? *params.dw : *params.dh;
    const int height = upright ? *params.dh : *params.dw;
    std::optional<VideoOutputPixels> previous;
    if (controller->lastVideoWidth_ && controller->lastVideoHeight_)
        previous = VideoOutputPixels{*controller->lastVideoWidth_, *controller->lastVideoHeight_};
    // Kept even when a fixed size is set or nothing is sent, because setSize goes back to these
    // values when the fixed size is dropped. `previous` has to be copied before this.
    controller->lastVideoWidth_ = width;
    controller->lastVideoHeight_ = height;
    const std::optional<VideoOutputPixels> target = outputSizeForVideo(
        previous, VideoOutputPixels::fixedFrom(controller->fixedWidth_, controller->fixedHeight_),
        VideoOutputPixels{width, height});
    if (target)
        co_await controller->sendSetSize(handle, target->width, target->height);
}

QCoro::Task<> NativeVideoController::setSize(std::optional<int> width, std::optional<int> height) {
    // Holds the controller through the waits below, since its release may drop the other
    // references meanwhile.
    const std::shared_ptr<NativeVideoController> self = shared_from_this();
    const qint64 handle = co_await player().handle();
    if (width == fixedWidth_ && height == fixedHeight_)
        co_return;
    co_await setProperty();
    // Half a size counts as none, so 640 without a height drops the fixed size. With a last video
    // of 1920 x 1080 that is what gets sent; before any video both sides go out as null.
    if (!width || !height) {
        fixedWidth_.reset();
        fixedHeight_.reset();
        co_await sendSetSize(handle, lastVideoWidth_, lastVideoHeight_);
    } else {
        fixedWidth_ = width;
        fixedHeight_ = height;
        co_await sendSetSize(handle, width, height);
    }
}

QCoro::Task<> NativeVideoController::sendSetSize(qint64 handle, std::optional<int> width,
                                                 std::optional<int> height) {
    const QVariantMap arguments{{QStringLiteral("handle"), QString::number(handle)},
                                {QStringLiteral("width"), sizeText(width)},
                                {QStringLiteral("height"), sizeText(height)}};
    co_await channel().invokeMethod(QStringLiteral("VideoOutputManager.SetSize"), arguments);
}

// Failures inside the try, a timeout included, are printed and become nullopt, so callers need no
// handler of their own for them.
QCoro::Task<std::optional<VideoRenderStats>> NativeVideoController::renderStats() {
    const std::shared_ptr<NativeVideoController> self = shared_from_this();
    try {
        const qint64 handle = co_await player().handle();
        const QVariantMap arguments{{QStringLiteral("handle"), QString::number(handle)}};
        QCoro::Task<QVariant> call =
            channel().invokeMethod(QStringLiteral("VideoOutputManager.RenderStats"), arguments);
        const QVariant reply = co_await withTimeout(std::move(call), kRenderStatsTimeLimit);
        co_return VideoRenderStats::fromMap(reply);
    } catch (...) {
        debugConsole(QStringLiteral("velune_video: renderStats: ") +
                     describeException(std::current_exception()));
    }
    co_return std::nullopt;
}

// Chosen at first use and kept: the configuration's own io if it has one, otherwise one that works
// on the player.
VideoMpvIo& NativeVideoController::io() {
    if (!io_)
        io_ = configuration().io ? configuration().io : VideoMpvIo::nativePlayer(player());
    return *io_;
}

QCoro::Task<> NativeVideoController::setProperties(VideoMpvEntries entries) {
    const std::shared_ptr<NativeVideoController> self = shared_from_this();
    co_await io().setAll(std::move(entries));
}

// Writes one fixed entry; setSize runs it before it sends a size.
QCoro::Task<> NativeVideoController::setProperty() {
    VideoMpvEntries margins{{QStringLiteral("sub-use-margins"), QStringLiteral("no")}};
    co_await setProperties(std::move(margins));
}

// The parameter keeps the controller alive until disposal ends, although disposeOutput erases the
// map's reference halfway through.
QCoro::Task<>
NativeVideoController::disposeController(std::shared_ptr<NativeVideoController> controller) {
    co_await controller->disposeOutput();
}

QCoro::Task<> NativeVideoController::disposeOutput() {
    // Comes first so that size changes still queued behind the lock see isDisposed and stop; then
    // the subscription ends and no new ones arrive.
    dispose();
    videoParamsSubscription_.reset();
    const qint64 handle = co_await player().handle();
    // The entry is erased only if it is this very controller, so another one registered under the
    // same handle stays. After that, late calls from the plug-in for this output no longer reach
    // it.
    if (const auto found = controllers().find(handle);
        found != controllers().end() && found->second.get() == this)
        controllers().erase(found);
    const QVariantMap arguments{{QStringLiteral("handle"), QString::number(handle)}};
    co_await channel().invokeMethod(QStringLiteral("VideoOutputManager.Dispose"), arguments);
}

} // namespace kestro::velune
