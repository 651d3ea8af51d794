#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mpv/mpv.h"
#include "render_timings.h"
#include "toolkit/texture_registry.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;
class QQuickWindow;
class QSGTexture;

namespace kestro::velune_video {

// One output's libmpv render context on a thread of its own: an OpenGL context shared with
// Qt Quick's, three textures of the output size (one being drawn, one finished, one on screen),
// libmpv drawing into the free one whenever it has a new frame. The scene graph takes the
// newest finished texture without ever waiting for a render. Every member is thread-safe unless
// it says otherwise.
class RenderWorker final : public TextureSource {
public:
    // Called on the render thread; they may only hand work to another thread.
    struct Events {
        // The render context exists and the first texture of this size is allocated.
        std::function<void(QSize size)> ready;
        // Creation failed; `ended` follows.
        std::function<void(QString message)> failed;
        // A resize asked for with this request number is done.
        std::function<void(std::uint64_t request, QSize size)> resized;
        // Everything of the render thread is freed; the last call.
        std::function<void()> ended;
    };

    // `surface` and `shareContext` belong to the UI thread and must outlive the worker's thread;
    // `x11Display` is handed to libmpv for hardware-decoding interop (may be null).
    RenderWorker(const velune::MPV& mpv, mpv_handle* core, QOffscreenSurface* surface,
                 QOpenGLContext* shareContext, void* x11Display, QSize initialSize);
    // Stops and joins the render thread; never call it on that thread.
    ~RenderWorker() override;

    // The id under which the texture is registered; set before start().
    void setTextureId(std::int64_t id) { textureId_ = id; }
    void start(Events events);
    void requestResize(std::uint64_t request, QSize size);
    // Asks the render thread to free everything and end; returns at once.
    void requestStop();
    // requestStop, then waits until the thread has ended. Not on the render thread.
    void stopAndJoin();
    bool hasEnded() const { return ended_.load(); }

    QVariantMap stats() const;

    // Scene graph side (its render thread, the window's context current).
    QSGTexture* texture(QQuickWindow* window) override;
    QSize textureSize() const override;
    // Hands the scene graph's wrappers of our textures back to each window's render thread to
    // be deleted there. UI thread, once the texture is no longer registered.
    void releaseSceneGraphTextures();

private:
    struct Slot {
        unsigned int texture = 0;
        unsigned int framebuffer = 0;
        QSize size;
        // Unique per allocation, so that a wrapper of a freed texture is never taken for the
        // texture that reuses its name.
        std::uint64_t generation = 0;
    };
    struct SceneGraphTextures;

    static void onUpdate(void* worker);
    void run();
    bool allocate(QOpenGLExtraFunctions& gl, QSize size);
    void freeSlots(QOpenGLExtraFunctions& gl);
    void render(QOpenGLExtraFunctions& gl);

    const velune::MPV& mpv_;
    mpv_handle* core_;
    QOffscreenSurface* surface_;
    QOpenGLContext* shareContext_;
    void* x11Display_;
    QSize initialSize_;
    std::int64_t textureId_ = 0;
    Events events_;
    std::thread thread_;
    std::mutex joinMutex_;

    // Wake-ups of the render thread. Never held while calling into libmpv: libmpv calls
    // onUpdate from its own threads, possibly while one of our libmpv calls waits for them.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool updatePending_ = false;
    std::vector<std::pair<std::uint64_t, QSize>> resizes_;

    // The textures as the scene graph sees them.
    mutable std::mutex frameMutex_;
    Slot slots_[3];
    int front_ = 0;
    int ready_ = 1;
    int back_ = 2;
    bool readyIsNew_ = false;
    std::atomic<bool> started_ = false;
    std::atomic<bool> ended_ = false;
    std::shared_ptr<SceneGraphTextures> sceneGraph_;

    mutable std::mutex statsMutex_;
    RenderTimings timings_;

    // Render thread only.
    mpv_render_context* renderContext_ = nullptr;
};

} // namespace kestro::velune_video
