#pragma once

#include <functional>
#include <utility>

namespace kestro {

// A live subscription to a stream of values. Destroying it ends the subscription; the stream
// then calls its listeners no more.
class Subscription {
public:
    explicit Subscription(std::function<void()> cancel = {}) : cancel_(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    virtual ~Subscription() {
        if (cancel_) cancel_();
    }

private:
    std::function<void()> cancel_;
};

} // namespace kestro
