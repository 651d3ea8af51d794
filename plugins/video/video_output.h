#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QOffscreenSurface;

namespace kestro::velune {
class CoreClients;
class MPV;
} // namespace kestro::velune

namespace kestro::velune_video {

class RenderWorker;

// One video output from Create to Dispose, independent of any view: a render worker on the
// core, its texture in the texture registry, and the answers owed to the calls about it.
// Registered as a worker of the core, so that the core's shutdown frees the render context
// first. Lives and is used on the UI thread.
class VideoOutput : public QObject {
    Q_OBJECT
public:
    // Called once per call: with nothing on success, with the error message on failure.
    using Answer = std::function<void(std::optional<QString> error)>;
    // How the output reports to the app ("VideoOutput.Resize" / "VideoOutput.Error").
    struct Reports {
        std::function<void(qint64 handle, QSize size, std::int64_t textureId)> resize;
        std::function<void(qint64 handle, QString message)> error;
    };

    VideoOutput(qint64 handle, Reports reports);
    ~VideoOutput() override;

    qint64 handle() const { return handle_; }
    std::int64_t textureId() const { return textureId_; }
    bool isReady() const { return state_ == State::ready; }
    bool hasEnded() const { return state_ == State::ended; }
    QSize size() const { return size_; }

    // Builds the render context; answers once it exists and the first Resize was sent, or with
    // the failure, at the latest after `timeLimit`.
    void create(const velune::MPV& mpv, std::shared_ptr<velune::CoreClients> clients,
                QSize initialSize, bool hardwareInterop, std::chrono::milliseconds timeLimit,
                Answer answer);
    // Allocates textures of the new size and answers once they exist, without waiting for a
    // window to draw.
    void setSize(QSize size, Answer answer);
    // Frees the render context on its thread and answers once it is freed.
    void dispose(Answer answer);
    QVariantMap stats() const;

signals:
    // The render thread has ended and everything of it is freed.
    void ended();

private:
    enum class State { idle, creating, ready, stopping, ended };

    void onReady(QSize size);
    void onFailed(const QString& message);
    void onResized(std::uint64_t request, QSize size);
    void onEnded();
    void failCreation(const QString& message);
    void answerCreation(std::optional<QString> error);

    qint64 handle_;
    Reports reports_;
    State state_ = State::idle;
    QSize size_;
    std::int64_t textureId_ = 0;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::shared_ptr<RenderWorker> worker_;
    std::weak_ptr<velune::CoreClients> clients_;
    int workerId_ = 0;
    Answer createAnswer_;
    QTimer creationTimer_;
    std::uint64_t nextResize_ = 1;
    std::map<std::uint64_t, Answer> resizeAnswers_;
    std::vector<Answer> disposeAnswers_;
    QVariantMap timingsAtEnd_;
};

} // namespace kestro::velune_video
