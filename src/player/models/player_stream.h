#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "player/models/player_log.h"
#include "player/models/player_state.h"
#include "toolkit/subscription.h"

namespace kestro::velune {

// One broadcast channel of a player's state field, without buffering: a value added while
// nobody listens is lost. Closing tells every listener it is done; nothing is added after.
// Used on the UI thread only.
template <typename T> class StreamController {
public:
    using OnData = std::function<void(const T&)>;
    using OnDone = std::function<void()>;

    void add(const T& value) {
        if (core_->closed)
            return;
        std::vector<quint64> ids;
        for (const auto& entry : core_->listeners)
            ids.push_back(entry.first);
        const std::shared_ptr<Core> core = core_;
        for (const quint64 id : ids) {
            const auto it = core->listeners.find(id);
            if (core->closed || it == core->listeners.end())
                continue;
            Listener& listener = it->second;
            if (listener.distinct) {
                if (listener.last && *listener.last == value)
                    continue;
                listener.last = value;
            }
            const OnData onData = listener.onData;
            onData(value);
        }
    }

    void close() {
        if (core_->closed)
            return;
        core_->closed = true;
        std::map<quint64, Listener> listeners = std::exchange(core_->listeners, {});
        for (auto& [id, listener] : listeners) {
            if (listener.onDone)
                listener.onDone();
        }
    }

    bool isClosed() const { return core_->closed; }

    // A distinct listener gets its first value and after that only values unequal to the last
    // one it got. Listening to a closed channel reports done at once.
    std::unique_ptr<Subscription> listen(OnData onData, OnDone onDone, bool distinct) {
        if (core_->closed) {
            if (onDone)
                onDone();
            return std::make_unique<Subscription>();
        }
        const quint64 id = core_->nextId++;
        core_->listeners.emplace(id, Listener{std::move(onData), std::move(onDone), distinct, {}});
        return std::make_unique<Subscription>([weak = std::weak_ptr<Core>(core_), id] {
            if (const std::shared_ptr<Core> core = weak.lock())
                core->listeners.erase(id);
        });
    }

private:
    struct Listener {
        OnData onData;
        OnDone onDone;
        bool distinct;
        std::optional<T> last;
    };
    struct Core {
        std::map<quint64, Listener> listeners;
        quint64 nextId = 0;
        bool closed = false;
    };
    std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

// One subscribable member of PlayerStream over its channel: distinct or plain.
template <typename T> class StateStream {
public:
    StateStream(StreamController<T>& controller, bool distinct)
        : controller_(&controller), distinct_(distinct) {}

    [[nodiscard]] std::unique_ptr<Subscription>
    listen(typename StreamController<T>::OnData onData,
           typename StreamController<T>::OnDone onDone = {}) const {
        return controller_->listen(std::move(onData), std::move(onDone), distinct_);
    }

private:
    StreamController<T>* controller_;
    bool distinct_;
};

// One channel per field of PlayerState, in the state's order (log and error beside it).
struct PlayerStreamControllers {
    StreamController<Playlist> playlist;
    StreamController<bool> playing;
    StreamController<bool> completed;
    StreamController<std::chrono::microseconds> position;
    StreamController<std::chrono::microseconds> duration;
    StreamController<double> volume;
    StreamController<double> rate;
    StreamController<double> pitch;
    StreamController<bool> buffering;
    StreamController<double> bufferingPercentage;
    StreamController<std::chrono::microseconds> buffer;
    StreamController<PlaylistMode> playlistMode;
    StreamController<bool> shuffle;
    StreamController<PlayerLog> log;
    StreamController<QString> error;
    StreamController<AudioParams> audioParams;
    StreamController<VideoParams> videoParams;
    StreamController<std::optional<double>> audioBitrate;
    StreamController<AudioDevice> audioDevice;
    StreamController<std::vector<AudioDevice>> audioDevices;
    StreamController<Track> track;
    StreamController<Tracks> tracks;
    StreamController<std::optional<int>> width;
    StreamController<std::optional<int>> height;
    StreamController<std::array<QString, 2>> subtitle;

    // Every channel in order, except that log and error close last.
    void closeAll();
};

// What listeners of a player subscribe to. Every member but videoParams, log and error is
// distinct per listener; those three pass every value (each log entry is new).
struct PlayerStream {
    explicit PlayerStream(PlayerStreamControllers& c);

    StateStream<Playlist> playlist;
    StateStream<bool> playing;
    StateStream<bool> completed;
    StateStream<std::chrono::microseconds> position;
    StateStream<std::chrono::microseconds> duration;
    StateStream<double> volume;
    StateStream<double> rate;
    StateStream<bool> buffering;
    StateStream<std::chrono::microseconds> buffer;
    StateStream<VideoParams> videoParams;
    StateStream<std::optional<double>> audioBitrate;
    StateStream<Track> track;
    StateStream<Tracks> tracks;
    StateStream<std::optional<int>> width;
    StateStream<std::optional<int>> height;
    StateStream<std::array<QString, 2>> subtitle;
    StateStream<PlayerLog> log;
    StateStream<QString> error;
};

} // namespace kestro::velune
