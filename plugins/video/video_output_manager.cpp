/*
 * Turns the app's method calls into work on video outputs, kept in a map by core handle. The
 * window calls are dealt with first; the others need the right prefix and a positive handle before
 * the output is looked up. Create opens libmpv on first use, checks that the handle names a live
 * core and stores a new output, whose reports go back to the app through sendToApp. An output
 * leaves the map after its ended signal, when a new one replaces it after its end, or when the
 * application quits.
 */
#include "video_output_manager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWindow>

#include "mpv/core_clients.h"
#include "mpv/mpv.h"
#include "mpv/native_library.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/method_channel.h"
#include "video_output.h"

namespace kestro::velune_video {

namespace {

// "handle" as the app writes it: the core's address in decimal text.
std::optional<qint64> handleOf(const QVariantMap& arguments) {
    // Decimal only: "94210" gives 94210, while "0x1f", "null", "0" and an empty text give none.
    bool ok = false;
    const qint64 handle = arguments.value(QStringLiteral("handle")).toString().toLongLong(&ok);
    if (!ok || handle <= 0)
        return std::nullopt;
    return handle;
}

// A size text of SetSize or of Create's configuration: a positive decimal, else none ("null").
std::optional<int> sizeOf(const QVariantMap& arguments, const char* key) {
    // "1920" gives 1920; "null", "0", "-5" and "1920.5" give none, and so does "3000000000", which
    // does not fit an int.
    bool ok = false;
    const int value = arguments.value(QLatin1String(key)).toString().toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

// The focused window wins. Without one, as when another application has the focus, the first
// visible top-level window is taken; null if none is visible.
QWindow* applicationWindow() {
    if (QWindow* focused = QGuiApplication::focusWindow())
        return focused;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

// Clearing the map runs each output's destructor, which waits for its render thread to end.
VideoOutputManager::VideoOutputManager(BinaryMessenger& messenger) : messenger_(messenger) {
    // Outputs still live when the application quits are freed while it exists: their surfaces
    // and OpenGL contexts cannot outlive it.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this]() { outputs_.clear(); });
}

// Defined here because the header only declares VideoOutput and MPV, and the unique_ptr members
// need the full types to delete them. outputs_ is declared after mpv_ and so destroyed first,
// which matters because the workers keep a reference to the MPV object.
VideoOutputManager::~VideoOutputManager() = default;

const velune::MPV* VideoOutputManager::mpv(QString* error) {
    // Opened once and then kept. After an exception mpv_ stays null and error holds the reason, so
    // the next Create tries again.
    if (mpv_)
        return mpv_.get();
    try {
        // The same search and the same library as the binding's: one libmpv per process.
        velune::NativeLibrary::ensureInitialized();
        mpv_ = velune::MPV::open(velune::NativeLibrary::path());
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
    }
    return mpv_.get();
}

void VideoOutputManager::sendToApp(const QString& method, const QVariantMap& arguments) {
    // The app answers with nothing; there is nothing to wait for.
    messenger_.sendToApp(QString::fromLatin1(kChannelName), MethodCall{method, arguments});
}

void VideoOutputManager::handle(const MethodCall& call, MethodResult result) {
    const QVariantMap arguments = call.arguments.toMap();
    const QString& method = call.method;
    if (method == QLatin1String("Utils.EnterNativeFullscreen") ||
        method == QLatin1String("Utils.ExitNativeFullscreen")) {
        QWindow* window = applicationWindow();
        if (!window) {
            result.error(QStringLiteral("no_window"), QStringLiteral("no window to switch"));
            return;
        }
        // Only the full-screen flag changes: a maximised window comes back maximised.
        if (method == QLatin1String("Utils.EnterNativeFullscreen"))
            window->setWindowStates(window->windowStates() | Qt::WindowFullScreen);
        else
            window->setWindowStates(window->windowStates() & ~Qt::WindowFullScreen);
        result.success();
        return;
    }
    if (!method.startsWith(QLatin1String("VideoOutputManager."))) {
        result.notImplemented();
        return;
    }
    const std::optional<qint64> handle = handleOf(arguments);
    if (!handle) {
        result.error(QStringLiteral("bad_handle"), QStringLiteral("no handle given"));
        return;
    }
    const auto found = outputs_.find(*handle);
    VideoOutput* output = found == outputs_.end() ? nullptr : found->second.get();

    // Holds its own copy of result, because SetSize and Dispose may be answered from a later
    // event, after this call has returned.
    const auto answer = [result](std::optional<QString> error) {
        if (error)
            result.error(QStringLiteral("video_output"), *error);
        else
            result.success();
    };
    if (method == QLatin1String("VideoOutputManager.Create")) {
        // An ended output can still be in the map until its queued removal runs; it counts as
        // none, and create replaces it.
        if (output && !output->hasEnded()) {
            // The app asked again: the output stays, and its size is told again.
            if (output->isReady())
                sendToApp(QStringLiteral("VideoOutput.Resize"),
                          {{QStringLiteral("handle"), *handle},
                           {QStringLiteral("rect"),
                            QVariantMap{{QStringLiteral("left"), 0},
                                        {QStringLiteral("top"), 0},
                                        {QStringLiteral("width"), output->size().width()},
                                        {QStringLiteral("height"), output->size().height()}}},
                           {QStringLiteral("id"), qint64(output->textureId())}});
            result.success();
            return;
        }
        create(*handle, arguments.value(QStringLiteral("configuration")).toMap(), result);
    } else if (method == QLatin1String("VideoOutputManager.SetSize")) {
        if (!output) {
            result.error(QStringLiteral("unknown_handle"), QStringLiteral("no video output"));
            return;
        }
        const auto width = sizeOf(arguments, "width");
        const auto height = sizeOf(arguments, "height");
        // Without a known size the texture keeps its own.
        if (!width || !height) {
            result.success();
            return;
        }
        output->setSize(QSize(*width, *height), answer);
    } else if (method == QLatin1String("VideoOutputManager.Dispose")) {
        // Nothing is held under this handle, so there is nothing to free: disposing again is a
        // success, not an error.
        if (!output) {
            result.success();
            return;
        }
        output->dispose(answer);
    } else if (method == QLatin1String("VideoOutputManager.RenderStats")) {
        if (!output) {
            result.error(QStringLiteral("unknown_handle"), QStringLiteral("no video output"));
            return;
        }
        result.success(output->stats());
    } else {
        result.notImplemented();
    }
}

void VideoOutputManager::create(qint64 handle, const QVariantMap& configuration,
                                MethodResult result) {
    QString error;
    const velune::MPV* table = mpv(&error);
    // Only a live core of this process is ever touched; any other number is refused.
    std::shared_ptr<velune::CoreClients> clients =
        table ? velune::CoreClients::of(reinterpret_cast<mpv_handle*>(quintptr(handle))) : nullptr;
    // Null either because libmpv could not be opened, when error has the text, or because no live
    // core was found. The failure goes out both as a VideoOutput.Error and as the answer to this
    // call.
    if (!clients) {
        const QString message =
            table ? QStringLiteral("no libmpv core at handle %1").arg(handle) : error;
        sendToApp(QStringLiteral("VideoOutput.Error"),
                  {{QStringLiteral("handle"), handle}, {QStringLiteral("message"), message}});
        result.error(QStringLiteral("video_output"), message);
        return;
    }
    // Each side falls back to 1 by itself: width "1280" with no height starts as 1280 x 1.
    const QSize initialSize(sizeOf(configuration, "width").value_or(1),
                            sizeOf(configuration, "height").value_or(1));
    const bool hardwareInterop =
        configuration.value(QStringLiteral("enableHardwareAcceleration"), true).toBool();

    // The reports may hold a plain this: an output is let go from outputs_ only once it has ended,
    // and is otherwise destroyed with the map entry.
    VideoOutput::Reports reports{
        [this](qint64 handle, QSize size, std::int64_t textureId) {
            sendToApp(
                QStringLiteral("VideoOutput.Resize"),
                {{QStringLiteral("handle"), handle},
                 {QStringLiteral("rect"), QVariantMap{{QStringLiteral("left"), 0},
                                                      {QStringLiteral("top"), 0},
                                                      {QStringLiteral("width"), size.width()},
                                                      {QStringLiteral("height"), size.height()}}},
                 {QStringLiteral("id"), qint64(textureId)}});
        },
        [this](qint64 handle, QString message) {
            sendToApp(QStringLiteral("VideoOutput.Error"),
                      {{QStringLiteral("handle"), handle}, {QStringLiteral("message"), message}});
        },
    };
    auto output = std::make_unique<VideoOutput>(handle, std::move(reports));
    VideoOutput* raw = output.get();
    // A replaced output that ended is dropped here; one that ends later leaves the map then
    // (the call is dropped with the output if that goes first).
    outputs_[handle] = std::move(output);
    // Queued, since creation can fail at once and emit ended from inside raw->create below; the
    // removal then waits for the event loop.
    connect(
        raw, &VideoOutput::ended, raw,
        [this, handle, raw]() {
            const auto found = outputs_.find(handle);
            if (found == outputs_.end() || found->second.get() != raw)
                return;
            // The output is the receiver of this very call, so it is left to deleteLater and not
            // destroyed while the call runs. Without the release, erase would delete it here.
            found->second.release()->deleteLater();
            outputs_.erase(found);
        },
        Qt::QueuedConnection);
    // table cannot be null here, because clients is looked up only with a table. The time limit
    // answers the call after 5000 ms if neither ready nor a failure came first.
    raw->create(*table, std::move(clients), initialSize, hardwareInterop, kCreationTimeLimit,
                [result](std::optional<QString> error) {
                    if (error)
                        result.error(QStringLiteral("video_output"), *error);
                    else
                        result.success();
                });
}

} // namespace kestro::velune_video
