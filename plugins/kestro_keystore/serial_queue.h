#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestro::keystore {

// One worker thread that runs submitted tasks one at a time, in submission order.
class SerialQueue {
public:
    // The keystore's queue for the whole process, labelled "app.zelmar.kestro.keystore";
    // created at its first use and never stopped.
    static SerialQueue& keystore();

    static constexpr const char* kLabel = "app.zelmar.kestro.keystore";

    void submit(std::function<void()> task);

private:
    SerialQueue();
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::thread worker_;
};

} // namespace kestro::keystore
