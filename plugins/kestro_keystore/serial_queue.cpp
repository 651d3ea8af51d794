#include "serial_queue.h"

#include <pthread.h>

namespace kestro::keystore {

SerialQueue& SerialQueue::keystore() {
    // Never destroyed: a task may still be running when the process exits, and joining it
    // then would hold up the exit.
    static SerialQueue* queue = new SerialQueue();
    return *queue;
}

SerialQueue::SerialQueue() {
    worker_ = std::thread([this] { run(); });
    // Thread names are limited to 15 characters.
    pthread_setname_np(worker_.native_handle(), "kestro.keystore");
    worker_.detach();
}

void SerialQueue::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !tasks_.empty(); });
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

} // namespace kestro::keystore
