/*
 * Carries one video output from creation to its end, all on the UI thread. The worker's events
 * arrive through post as queued calls and drive the state from creating to ready and at last to
 * ended. Each call's answer is kept until the matching event settles it. A running worker is only
 * asked to stop; the freeing waits for onEnded, which also settles the answers still open.
 */
#include "video_output.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

#include "mpv/core_clients.h"
#include "render_worker.h"
#include "toolkit/texture_registry.h"

namespace kestro::velune_video {

namespace {

// Hands work from the render thread to the output on the UI loop; dropped once the output or
// the application is gone.
void post(const QPointer<VideoOutput>& target, std::function<void(VideoOutput&)> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [target, work]() {
            // Tested on the UI loop, where the output also lives, so it cannot go away between the
            // test and the work.
            if (target)
                work(*target);
        },
        Qt::QueuedConnection);
}

} // namespace

// timingsAtEnd_ starts as the map of an untouched RenderTimings, so stats has one to return even
// if no worker was ever made.
VideoOutput::VideoOutput(qint64 handle, Reports reports)
    : handle_(handle), reports_(std::move(reports)), timingsAtEnd_(RenderTimings().toMap()) {
    creationTimer_.setSingleShot(true);
}

// Blocks until the render thread has ended. The texture is unregistered first, as
// releaseSceneGraphTextures requires, and the join comes before surface_ goes, because the thread
// uses it. After onEnded these steps find nothing left to undo.
VideoOutput::~VideoOutput() {
    if (textureId_)
        TextureRegistry::instance().unregisterTexture(textureId_);
    if (worker_) {
        worker_->stopAndJoin();
        worker_->releaseSceneGraphTextures();
    }
    if (const auto clients = clients_.lock(); clients && workerId_)
        clients->removeWorker(workerId_);
}

void VideoOutput::create(const velune::MPV& mpv, std::shared_ptr<velune::CoreClients> clients,
                         QSize initialSize, bool hardwareInterop,
                         std::chrono::milliseconds timeLimit, Answer answer) {
    createAnswer_ = std::move(answer);
    state_ = State::creating;
    QOpenGLContext* shareContext = QOpenGLContext::globalShareContext();
    if (!shareContext) {
        failCreation(QStringLiteral("no OpenGL context to share with (Qt::AA_ShareOpenGLContexts "
                                    "is not set)"));
        return;
    }
    surface_ = std::make_unique<QOffscreenSurface>();
    surface_->setFormat(shareContext->format());
    surface_->create();
    if (!surface_->isValid()) {
        failCreation(QStringLiteral("cannot create an offscreen OpenGL surface"));
        return;
    }
    void* display = nullptr;
    if (hardwareInterop) {
        // Null on a platform other than X11, such as Wayland; display then stays null, which the
        // worker accepts.
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            display = x11->display();
    }
    worker_ = std::make_shared<RenderWorker>(mpv, clients->core(), surface_.get(), shareContext,
                                             display, initialSize);
    // The core's shutdown stops the render thread, which frees the render context there,
    // before the core is destroyed.
    const std::weak_ptr<RenderWorker> weakWorker = worker_;
    if (!clients->addWorker(
            [weakWorker]() {
                if (const std::shared_ptr<RenderWorker> worker = weakWorker.lock())
                    worker->stopAndJoin();
            },
            &workerId_)) {
        // This worker was never started and would send no ended event; without it failCreation
        // goes straight to onEnded.
        worker_.reset();
        failCreation(QStringLiteral("the player's engine is shutting down"));
        return;
    }
    clients_ = clients;
    textureId_ = TextureRegistry::instance().registerTexture(worker_.get());
    worker_->setTextureId(textureId_);

    const QPointer<VideoOutput> self(this);
    worker_->start(RenderWorker::Events{
        [self](QSize size) { post(self, [size](VideoOutput& output) { output.onReady(size); }); },
        [self](QString message) {
            post(self, [message](VideoOutput& output) { output.onFailed(message); });
        },
        [self](std::uint64_t request, QSize size) {
            post(self, [request, size](VideoOutput& output) { output.onResized(request, size); });
        },
        [self]() { post(self, [](VideoOutput& output) { output.onEnded(); }); },
    });
    connect(&creationTimer_, &QTimer::timeout, this, [this, timeLimit]() {
        if (state_ == State::creating)
            failCreation(QStringLiteral("the video output was not created within %1 ms")
                             .arg(timeLimit.count()));
    });
    creationTimer_.start(timeLimit);
}

// With a running thread the end comes later, through its ended event. With no worker, or one that
// has ended, onEnded runs at once, inside the caller.
void VideoOutput::failCreation(const QString& message) {
    reports_.error(handle_, message);
    answerCreation(message);
    if (worker_ && !worker_->hasEnded()) {
        state_ = State::stopping;
        worker_->requestStop();
    } else {
        onEnded();
    }
}

void VideoOutput::answerCreation(std::optional<QString> error) {
    creationTimer_.stop();
    // The answer is moved out before it is called, so a second call finds it empty and creation is
    // answered only once.
    if (Answer answer = std::exchange(createAnswer_, {}))
        answer(std::move(error));
}

// After a timeout or a dispose the state is already stopping, and a late ready is dropped. The
// state changes before the answer, so a setSize made from the answer is accepted.
void VideoOutput::onReady(QSize size) {
    if (state_ != State::creating)
        return;
    state_ = State::ready;
    size_ = size;
    reports_.resize(handle_, size_, textureId_);
    answerCreation(std::nullopt);
}

void VideoOutput::onFailed(const QString& message) {
    if (state_ == State::creating)
        failCreation(message);
    else
        reports_.error(handle_, message);
}

void VideoOutput::setSize(QSize size, Answer answer) {
    if (state_ != State::ready) {
        answer(QStringLiteral("the video output is not ready"));
        return;
    }
    // Overlapping calls keep their own answers: the first waits under 1, the second under 2.
    const std::uint64_t request = nextResize_++;
    resizeAnswers_.emplace(request, std::move(answer));
    worker_->requestResize(request, size);
}

void VideoOutput::onResized(std::uint64_t request, QSize size) {
    const auto found = resizeAnswers_.find(request);
    if (found == resizeAnswers_.end())
        return;
    Answer answer = std::move(found->second);
    resizeAnswers_.erase(found);
    // A resize to the present size is answered without another Resize report.
    if (size != size_) {
        size_ = size;
        reports_.resize(handle_, size_, textureId_);
    }
    answer(std::nullopt);
}

void VideoOutput::dispose(Answer answer) {
    if (state_ == State::ended || !worker_) {
        answer(std::nullopt);
        return;
    }
    // A repeated dispose joins the list; onEnded answers them all.
    disposeAnswers_.push_back(std::move(answer));
    if (state_ == State::creating)
        answerCreation(QStringLiteral("the video output was disposed"));
    state_ = State::stopping;
    worker_->requestStop();
}

void VideoOutput::onEnded() {
    // Can be reached twice: failCreation may run this directly while the thread's own ended event
    // is still queued.
    if (state_ == State::ended)
        return;
    if (state_ == State::creating)
        answerCreation(QStringLiteral("the video output ended"));
    state_ = State::ended;
    creationTimer_.stop();
    if (textureId_) {
        TextureRegistry::instance().unregisterTexture(std::exchange(textureId_, 0));
    }
    if (worker_) {
        // The thread has made its last call; joining it takes no time.
        worker_->stopAndJoin();
        worker_->releaseSceneGraphTextures();
        // The timings are copied before the worker goes; the surface follows it, since it must
        // outlive the render thread.
        timingsAtEnd_ = worker_->stats();
        worker_.reset();
    }
    surface_.reset();
    if (const auto clients = clients_.lock(); clients && workerId_)
        clients->removeWorker(std::exchange(workerId_, 0));
    // The member is emptied first, so an answer that calls back into the output cannot change the
    // container being walked.
    for (auto& [request, answer] : std::exchange(resizeAnswers_, {}))
        answer(QStringLiteral("the video output ended"));
    for (Answer& answer : std::exchange(disposeAnswers_, {}))
        answer(std::nullopt);
    emit ended();
}

QVariantMap VideoOutput::stats() const {
    return worker_ ? worker_->stats() : timingsAtEnd_;
}

} // namespace kestro::velune_video
