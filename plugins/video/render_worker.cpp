/*
 * Draws libmpv's video into textures on a thread of its own and hands them to Qt Quick windows.
 * Three slots rotate: run() draws into the back one and swaps it with the ready one; texture(), on
 * a window's render thread, swaps a new ready one to the front. frameMutex_ guards those swaps,
 * wakeMutex_ the requests other threads leave for the loop. texture() yields nothing before
 * start() or after the loop has ended. The wrappers that windows use sit in a shared table that
 * can outlast the worker.
 */
#include "render_worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGTexture>
#include <QtQuick/qsgtexture_platform.h>
#include <algorithm>
#include <ctime>
#include <utility>

namespace kestro::velune_video {

namespace {

// Shared by all workers and unique per allocated slot. GL may hand out a deleted texture's name
// again, so a wrapper is matched by this number, not by the name.
std::atomic<std::uint64_t> nextGeneration{1};

void* procAddress(void* context, const char* name) {
    return reinterpret_cast<void*>(static_cast<QOpenGLContext*>(context)->getProcAddress(name));
}

// CPU time of the calling thread alone, so both readings of a difference must come from the same
// thread. 2 s and 345678900 ns give 2345678.
qint64 threadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// libmpv leaves its own bindings behind; anything bound later (a pixel-unpack buffer above all,
// which would make the next texture allocation read from it) must start from a clean state.
void resetGlState(QOpenGLExtraFunctions& gl) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindVertexArray(0);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glUseProgram(0);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_SCISSOR_TEST);
}

} // namespace

// The scene graph's wrappers of our textures, per window. Created and deleted on the window's
// render thread only; kept apart from the worker so that they can be deleted after it is gone.
struct RenderWorker::SceneGraphTextures {
    struct Wrapper {
        std::uint64_t generation;
        QSGTexture* texture;
    };
    struct Window {
        QPointer<QQuickWindow> window;
        std::vector<Wrapper> wrappers;
        QMetaObject::Connection invalidated;
    };

    std::mutex mutex;
    // The key is only compared, never dereferenced; the QPointer in the entry tells whether the
    // window still exists.
    std::map<QQuickWindow*, Window> windows;

    // On the window's render thread.
    void release(QQuickWindow* window) {
        std::lock_guard lock(mutex);
        // An absent entry is normal: both a release job and the invalidation signal can ask for
        // the same window, and the later one finds nothing to do.
        const auto found = windows.find(window);
        if (found == windows.end())
            return;
        for (const Wrapper& wrapper : found->second.wrappers)
            delete wrapper.texture;
        // texture() connects anew when it adds the window again, so a connection left here would
        // pile up.
        QObject::disconnect(found->second.invalidated);
        windows.erase(found);
    }
};

namespace {

// Carries a release onto a window's render thread; the window it is scheduled on owns and deletes
// it.
class ReleaseJob : public QRunnable {
public:
    ReleaseJob(std::function<void()> release) : release_(std::move(release)) {}
    void run() override { release_(); }

private:
    std::function<void()> release_;
};

} // namespace

RenderWorker::RenderWorker(const velune::MPV& mpv, mpv_handle* core, QOffscreenSurface* surface,
                           QOpenGLContext* shareContext, void* x11Display, QSize initialSize)
    : mpv_(mpv), core_(core), surface_(surface), shareContext_(shareContext),
      x11Display_(x11Display), initialSize_(initialSize),
      sceneGraph_(std::make_shared<SceneGraphTextures>()) {}

RenderWorker::~RenderWorker() {
    stopAndJoin();
}

void RenderWorker::start(Events events) {
    // Stored before the thread exists, so the worker reads the callbacks without a lock. They are
    // called on the worker's thread.
    events_ = std::move(events);
    started_ = true;
    thread_ = std::thread([this] { run(); });
}

void RenderWorker::requestResize(std::uint64_t request, QSize size) {
    {
        std::lock_guard lock(wakeMutex_);
        resizes_.emplace_back(request, size);
    }
    wake_.notify_one();
}

void RenderWorker::requestStop() {
    {
        std::lock_guard lock(wakeMutex_);
        stop_ = true;
    }
    wake_.notify_one();
}

void RenderWorker::stopAndJoin() {
    requestStop();
    // Lets several callers stop the worker: a later one waits here for the first join, then finds
    // the thread no longer joinable.
    std::lock_guard lock(joinMutex_);
    // A thread cannot join itself, hence the comparison of ids.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

// libmpv may call this from any of its threads and forbids calling its API from here, so it only
// leaves a flag for run().
void RenderWorker::onUpdate(void* worker) {
    auto* self = static_cast<RenderWorker*>(worker);
    {
        std::lock_guard lock(self->wakeMutex_);
        self->updatePending_ = true;
    }
    self->wake_.notify_one();
}

QVariantMap RenderWorker::stats() const {
    std::lock_guard lock(statsMutex_);
    return timings_.toMap();
}

void RenderWorker::run() {
    QOpenGLContext context;
    // Sharing makes the textures created here usable in the window's context.
    context.setShareContext(shareContext_);
    context.setFormat(shareContext_->format());
    if (!context.create() || !context.makeCurrent(surface_)) {
        events_.failed(QStringLiteral("cannot create an OpenGL context shared with the window's"));
        // Set before the event, so that a handler of ended already gets null from texture(). A
        // failed start reports failed first, then ended.
        ended_ = true;
        events_.ended();
        return;
    }
    QOpenGLExtraFunctions& gl = *context.extraFunctions();

    QString failure;
    if (!allocate(gl, initialSize_))
        failure = QStringLiteral("cannot allocate the output texture");
    if (failure.isEmpty()) {
        mpv_opengl_init_params glInit{&procAddress, &context};
        char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
        std::vector<mpv_render_param> params{{MPV_RENDER_PARAM_API_TYPE, apiType},
                                             {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit}};
        if (x11Display_)
            params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, x11Display_});
        // libmpv takes no count; this entry ends the list.
        params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});
        try {
            const int code = mpv_.mpv_render_context_create(&renderContext_, core_, params.data());
            if (code < 0) {
                renderContext_ = nullptr;
                failure = QStringLiteral("mpv_render_context_create failed: %1")
                              .arg(QString::fromUtf8(mpv_.mpv_error_string(code)));
            }
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        resetGlState(gl);
    }

    if (failure.isEmpty()) {
        mpv_.mpv_render_context_set_update_callback(renderContext_, &RenderWorker::onUpdate, this);
        events_.ready(slots_[front_].size);
        for (;;) {
            std::unique_lock lock(wakeMutex_);
            wake_.wait(lock, [this] { return stop_ || updatePending_ || !resizes_.empty(); });
            // Stopping goes before all other pending work, which is then dropped.
            if (stop_)
                break;
            // Flag and queue are taken together under the lock, and drawing happens without it, so
            // requests made meanwhile wait for the next round instead of blocking their callers.
            const bool update = std::exchange(updatePending_, false);
            const auto resizes = std::exchange(resizes_, {});
            lock.unlock();

            if (!resizes.empty()) {
                // Only the newest size matters; every request is answered.
                const QSize size = resizes.back().second;
                // Requests 7 for 640x480 and 8 for 1280x720 cause one allocation and one render at
                // 1280x720, and both are told that size. If the allocation fails, the old slots
                // stay and their size is the answer.
                if (size != slots_[back_].size)
                    allocate(gl, size);
                render(gl);
                for (const auto& [request, asked] : resizes)
                    events_.resized(request, slots_[back_].size);
            } else if (update &&
                       (mpv_.mpv_render_context_update(renderContext_) & MPV_RENDER_UPDATE_FRAME)) {
                render(gl);
            }
        }
        // The callback goes first, so that none arrives for a context being freed. Freeing needs
        // the GL context current, so it comes before doneCurrent().
        mpv_.mpv_render_context_set_update_callback(renderContext_, nullptr, nullptr);
        mpv_.mpv_render_context_free(renderContext_);
        renderContext_ = nullptr;
    } else {
        events_.failed(failure);
    }
    freeSlots(gl);
    context.doneCurrent();
    ended_ = true;
    events_.ended();
}

// Replaces all three slots at once, so they share one size at any time. On failure it deletes the
// new ones and leaves slots_ untouched. Needs the worker's context current.
bool RenderWorker::allocate(QOpenGLExtraFunctions& gl, QSize size) {
    size = size.expandedTo(QSize(1, 1));
    Slot fresh[3];
    bool complete = true;
    for (Slot& slot : fresh) {
        gl.glGenTextures(1, &slot.texture);
        gl.glBindTexture(GL_TEXTURE_2D, slot.texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffers(1, &slot.framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, slot.framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.texture,
                                  0);
        complete =
            complete && gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Black until libmpv draws into it.
        gl.glViewport(0, 0, size.width(), size.height());
        gl.glClearColor(0, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        slot.size = size;
        slot.generation = nextGeneration++;
    }
    resetGlState(gl);
    // The clears must be complete before another context can sample these textures.
    gl.glFinish();
    if (!complete) {
        for (Slot& slot : fresh) {
            gl.glDeleteFramebuffers(1, &slot.framebuffer);
            gl.glDeleteTextures(1, &slot.texture);
        }
        return false;
    }
    Slot old[3];
    {
        std::lock_guard lock(frameMutex_);
        for (int i = 0; i < 3; ++i) {
            old[i] = slots_[i];
            slots_[i] = fresh[i];
        }
        // The new ready slot holds only black, so there is no frame to bring forward until the
        // next render().
        readyIsNew_ = false;
    }
    // The scene graph may still sample an old texture in a frame in flight; GL keeps a deleted
    // texture alive while it is bound there.
    for (Slot& slot : old) {
        if (slot.framebuffer)
            gl.glDeleteFramebuffers(1, &slot.framebuffer);
        if (slot.texture)
            gl.glDeleteTextures(1, &slot.texture);
    }
    return true;
}

// Leaves empty slots behind, for which texture() returns null.
void RenderWorker::freeSlots(QOpenGLExtraFunctions& gl) {
    std::lock_guard lock(frameMutex_);
    for (Slot& slot : slots_) {
        if (slot.framebuffer)
            gl.glDeleteFramebuffers(1, &slot.framebuffer);
        if (slot.texture)
            gl.glDeleteTextures(1, &slot.texture);
        slot = Slot{};
    }
    readyIsNew_ = false;
}

void RenderWorker::render(QOpenGLExtraFunctions& gl) {
    // Read without the lock: only this thread changes back_ or the slots' contents, while
    // texture() swaps just front_ and ready_.
    const Slot target = slots_[back_];
    mpv_opengl_fbo framebuffer{int(target.framebuffer), target.size.width(), target.size.height(),
                               GL_RGBA8};
    // Drawn the OpenGL way round (first row at the bottom), as Qt Quick's OpenGL backend expects
    // of a texture it did not upload itself.
    int flipY = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &framebuffer},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    QElapsedTimer wall;
    wall.start();
    // Both clocks span the glFinish below, so wall time includes the wait for the GPU, while CPU
    // time leaves out any time this thread sleeps and the work of libmpv's other threads.
    const qint64 cpuStart = threadCpuMicroseconds();
    mpv_.mpv_render_context_render(renderContext_, params);
    resetGlState(gl);
    // Finished before the scene graph's context may sample it.
    gl.glFinish();
    const qint64 cpuUs = threadCpuMicroseconds() - cpuStart;
    const qint64 wallUs = wall.nsecsElapsed() / 1000;
    {
        std::lock_guard lock(statsMutex_);
        timings_.add(wallUs, cpuUs);
    }
    {
        std::lock_guard lock(frameMutex_);
        // Say back is 0, ready 1, front 2: now back is 1 and ready 0, and the next texture() makes
        // front 0 and ready 2. If a second render comes first, it replaces the unshown frame and
        // the drawing never waits for a window.
        std::swap(back_, ready_);
        readyIsNew_ = true;
    }
    // Announced after the swap, so whoever reacts finds the new frame.
    TextureRegistry::instance().markFrameAvailable(textureId_);
}

QSGTexture* RenderWorker::texture(QQuickWindow* window) {
    if (!started_ || ended_)
        return nullptr;
    Slot shown;
    std::vector<std::uint64_t> current;
    {
        std::lock_guard lock(frameMutex_);
        // Without a new frame the front slot stays, so a repaint shows the same picture again.
        if (readyIsNew_) {
            std::swap(front_, ready_);
            readyIsNew_ = false;
        }
        shown = slots_[front_];
        for (const Slot& slot : slots_)
            current.push_back(slot.generation);
    }
    if (!shown.texture)
        return nullptr;

    // Taken only after frameMutex_ is released; the two are never held together.
    std::lock_guard lock(sceneGraph_->mutex);
    auto [entry, added] = sceneGraph_->windows.try_emplace(window);
    SceneGraphTextures::Window& perWindow = entry->second;
    if (added) {
        perWindow.window = window;
        // The window's scene graph going away takes its wrappers' resources with it.
        std::weak_ptr<SceneGraphTextures> weak = sceneGraph_;
        // The direct connection runs the release on the emitting render thread, where the wrappers
        // must be deleted. The weak pointer keeps the connection from holding the table alive.
        perWindow.invalidated = QObject::connect(
            window, &QQuickWindow::sceneGraphInvalidated, window,
            [weak, window]() {
                if (const auto sceneGraph = weak.lock())
                    sceneGraph->release(window);
            },
            Qt::DirectConnection);
    }
    // Wrappers of freed textures go now, on the thread they belong to.
    std::erase_if(perWindow.wrappers, [&current](const SceneGraphTextures::Wrapper& wrapper) {
        // Wrappers of the two slots not shown are kept too, since those slots come round again; a
        // window thus holds at most three.
        if (std::find(current.begin(), current.end(), wrapper.generation) != current.end())
            return false;
        delete wrapper.texture;
        return true;
    });
    for (const SceneGraphTextures::Wrapper& wrapper : perWindow.wrappers) {
        if (wrapper.generation == shown.generation)
            return wrapper.texture;
    }
    QSGTexture* wrapper =
        QNativeInterface::QSGOpenGLTexture::fromNative(shown.texture, window, shown.size);
    perWindow.wrappers.push_back({shown.generation, wrapper});
    return wrapper;
}

QSize RenderWorker::textureSize() const {
    std::lock_guard lock(frameMutex_);
    return slots_[front_].size;
}

void RenderWorker::releaseSceneGraphTextures() {
    // Windows are copied out first because a job may run at once on this thread, and release()
    // takes the same mutex.
    std::vector<QPointer<QQuickWindow>> windows;
    {
        std::lock_guard lock(sceneGraph_->mutex);
        for (const auto& [key, perWindow] : sceneGraph_->windows)
            windows.push_back(perWindow.window);
    }
    for (const QPointer<QQuickWindow>& window : windows) {
        if (!window)
            continue;
        // A window that is not exposed drops the job unrun: its wrappers (small, never the
        // textures themselves) then stay until its scene graph is invalidated.
        QQuickWindow* key = window.data();
        // The job holds the table by shared pointer, so it can still run after the worker is
        // destroyed.
        window->scheduleRenderJob(
            new ReleaseJob([sceneGraph = sceneGraph_, key]() { sceneGraph->release(key); }),
            QQuickWindow::NoStage);
    }
}

} // namespace kestro::velune_video
