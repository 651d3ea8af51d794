#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "toolkit/subscription.h"

namespace kestro::velune {

// An observable value that remembers its disposal, so that a late writer (a change applied
// after a frame, when the view may have gone) is skipped instead of reaching dead listeners.
// Listeners hear of a value unequal to the current one. Used on one thread.
template <typename T> class DisposeSafeNotifier {
public:
    using Listener = std::function<void(const T&)>;

    explicit DisposeSafeNotifier(T value) : core_(std::make_shared<Core>(std::move(value))) {}
    DisposeSafeNotifier(const DisposeSafeNotifier&) = delete;
    DisposeSafeNotifier& operator=(const DisposeSafeNotifier&) = delete;

    const T& value() const { return core_->value; }
    bool isDisposed() const { return core_->disposed; }

    // False once disposed: nothing is stored or told then.
    bool set(T value) {
        if (core_->disposed)
            return false;
        if (core_->value == value)
            return true;
        core_->value = std::move(value);
        const std::shared_ptr<Core> core = core_;
        const auto listeners = core->listeners;
        for (const auto& [id, listener] : listeners) {
            if (core->disposed)
                break;
            listener(core->value);
        }
        return true;
    }

    [[nodiscard]] std::unique_ptr<Subscription> listen(Listener listener) {
        if (core_->disposed)
            return std::make_unique<Subscription>();
        const unsigned long long id = core_->nextId++;
        core_->listeners.emplace(id, std::move(listener));
        return std::make_unique<Subscription>([weak = std::weak_ptr<Core>(core_), id] {
            if (const std::shared_ptr<Core> core = weak.lock())
                core->listeners.erase(id);
        });
    }

    void dispose() {
        core_->disposed = true;
        core_->listeners.clear();
    }

private:
    struct Core {
        explicit Core(T initial) : value(std::move(initial)) {}
        T value;
        bool disposed = false;
        unsigned long long nextId = 0;
        std::map<unsigned long long, Listener> listeners;
    };
    std::shared_ptr<Core> core_;
};

} // namespace kestro::velune
