#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <map>
#include <memory>

namespace kestro {
class BinaryMessenger;
class MethodResult;
struct MethodCall;
} // namespace kestro

namespace kestro::velune {
class MPV;
}

namespace kestro::velune_video {

class VideoOutput;

// Native side of "com.dervanholt/velune_video": one video output per libmpv core handle, made
// by "VideoOutputManager.Create", resized by "SetSize", freed by "Dispose", measured by
// "RenderStats"; the output's size and failures go back to the app as "VideoOutput.Resize" and
// "VideoOutput.Error". "Utils.EnterNativeFullscreen" / "Utils.ExitNativeFullscreen" switch the
// application's window. Handles are taken only when they name a live core. UI thread.
class VideoOutputManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.dervanholt/velune_video";
    // From Create to the first Resize.
    static constexpr std::chrono::milliseconds kCreationTimeLimit{5000};

    explicit VideoOutputManager(BinaryMessenger& messenger);
    ~VideoOutputManager() override;

    void handle(const MethodCall& call, MethodResult result);

private:
    void create(qint64 handle, const QVariantMap& configuration, MethodResult result);
    void sendToApp(const QString& method, const QVariantMap& arguments);
    const velune::MPV* mpv(QString* error);

    BinaryMessenger& messenger_;
    std::unique_ptr<velune::MPV> mpv_;
    std::map<qint64, std::unique_ptr<VideoOutput>> outputs_;
};

} // namespace kestro::velune_video
