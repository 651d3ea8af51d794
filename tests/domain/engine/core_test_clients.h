#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "domain/engine/bare_core.h"
#include "support/run_task.h"

namespace kestro::test {

// A client of the test's own on the core, destroyed by the test or, at the latest, when the
// core shuts down.
class TestClient {
public:
    TestClient(BareCore& core, const char* name) : core_(core) {
        auto client = std::make_shared<std::atomic<mpv_handle*>>(nullptr);
        const velune::MPV* mpv = &core.mpv();
        client->store(core.clients().createWeakClient(name, [client, mpv] {
            if (mpv_handle* h = client->exchange(nullptr))
                mpv->mpv_destroy(h);
        }));
        client_ = client;
    }
    ~TestClient() { destroy(); }
    mpv_handle* get() const { return client_->load(); }
    void destroy() {
        if (mpv_handle* h = client_->exchange(nullptr))
            core_.mpv().mpv_destroy(h);
    }
    // The id of the next hook event, turning the UI loop meanwhile. Read at once: the event's
    // data lives only until the client's next wait.
    std::optional<quint64> waitForHook(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::optional<quint64> found;
        processEventsUntil(
            [&] {
                for (mpv_event* e = core_.mpv().mpv_wait_event(get(), 0);
                     e->event_id != MPV_EVENT_NONE; e = core_.mpv().mpv_wait_event(get(), 0)) {
                    if (e->event_id == MPV_EVENT_HOOK) {
                        found = static_cast<const mpv_event_hook*>(e->data)->id;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return found;
    }

private:
    BareCore& core_;
    std::shared_ptr<std::atomic<mpv_handle*>> client_;
};

// Renders into memory, as a video output would, so that libass draws the subtitle.
class SoftwareRender {
public:
    explicit SoftwareRender(const BareCore& core) : mpv_(core.mpv()) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        created_ = mpv_.mpv_render_context_create(&context_, core.handle(), params) >= 0;
        pixels_.resize(kStride * kSize[1]);
    }
    ~SoftwareRender() {
        if (created_)
            mpv_.mpv_render_context_free(context_);
    }
    bool created() const { return created_; }
    void renderIfDue() {
        if (!(mpv_.mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME))
            return;
        int size[2] = {kSize[0], kSize[1]};
        std::size_t stride = kStride;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, pixels_.data()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_.mpv_render_context_render(context_, params);
    }

private:
    static constexpr int kSize[2] = {320, 240};
    static constexpr std::size_t kStride = 320 * 4;
    const velune::MPV& mpv_;
    mpv_render_context* context_ = nullptr;
    bool created_ = false;
    std::vector<unsigned char> pixels_;
};

} // namespace kestro::test
