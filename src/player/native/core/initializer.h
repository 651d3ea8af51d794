#pragma once

#include "player/native/core/initializer_native_callable.h"

namespace kestro::velune {

// The process's one maker of libmpv handles, over the libmpv that Velune::ensureInitialized
// found. Used on the UI thread only.
class Initializer {
public:
    // Made at first use; VeluneNotInitializedError before libmpv was found.
    static Initializer& instance();

    const MPV& mpv() const { return callable_->mpv(); }

    // A new handle with the options written before initialisation and its events delivered to
    // `handler` on the UI loop (see InitializerNativeCallable::create).
    mpv_handle* create(MpvEventHandler handler, const MpvOptions& options) {
        return callable_->create(std::move(handler), options);
    }
    // Stops the handle's events; destroying it stays with the caller.
    void dispose(mpv_handle* handle) { callable_->dispose(handle); }

private:
    explicit Initializer(InitializerNativeCallable* callable) : callable_(callable) {}
    InitializerNativeCallable* callable_;
};

} // namespace kestro::velune
