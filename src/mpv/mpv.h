#pragma once

// libmpv's own header gives the C records, format codes and event ids; its functions are never
// linked: every one is looked up by name in the library opened at run time.
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit/kestro_error.h"

namespace kestro::velune {

// The libmpv client functions Kestro calls, in the order of the table below.
enum class MpvFunction {
    mpv_error_string,
    mpv_free,
    mpv_create,
    mpv_initialize,
    mpv_destroy,
    mpv_terminate_destroy,
    mpv_create_weak_client,
    mpv_free_node_contents,
    mpv_set_option_string,
    mpv_command_node,
    mpv_command_async,
    mpv_set_property,
    mpv_set_property_string,
    mpv_set_property_async,
    mpv_get_property,
    mpv_get_property_string,
    mpv_observe_property,
    mpv_request_event,
    mpv_request_log_messages,
    mpv_wait_event,
    mpv_set_wakeup_callback,
    mpv_hook_add,
    mpv_hook_continue,
    mpv_wakeup,
    mpv_render_context_create,
    mpv_render_context_set_update_callback,
    mpv_render_context_update,
    mpv_render_context_render,
    mpv_render_context_report_swap,
    mpv_render_context_free,
};

inline constexpr std::size_t kMpvFunctionCount = 30;

// The exact C names, indexed by MpvFunction.
inline constexpr std::array<const char*, kMpvFunctionCount> kMpvFunctionNames = {
    "mpv_error_string",
    "mpv_free",
    "mpv_create",
    "mpv_initialize",
    "mpv_destroy",
    "mpv_terminate_destroy",
    "mpv_create_weak_client",
    "mpv_free_node_contents",
    "mpv_set_option_string",
    "mpv_command_node",
    "mpv_command_async",
    "mpv_set_property",
    "mpv_set_property_string",
    "mpv_set_property_async",
    "mpv_get_property",
    "mpv_get_property_string",
    "mpv_observe_property",
    "mpv_request_event",
    "mpv_request_log_messages",
    "mpv_wait_event",
    "mpv_set_wakeup_callback",
    "mpv_hook_add",
    "mpv_hook_continue",
    "mpv_wakeup",
    "mpv_render_context_create",
    "mpv_render_context_set_update_callback",
    "mpv_render_context_update",
    "mpv_render_context_render",
    "mpv_render_context_report_swap",
    "mpv_render_context_free",
};

// A function the loaded library does not have, found at its first call.
class MpvSymbolMissingError : public KestroError {
public:
    explicit MpvSymbolMissingError(const QString& symbol);
    QString symbol() const { return symbol_; }

private:
    QString symbol_;
};

// The library named by a path cannot be opened (the loader's reason in the message).
class MpvLibraryOpenError : public KestroError {
public:
    using KestroError::KestroError;
};

// Finds a symbol by its C name; null when the library has none.
using MpvSymbolLookup = std::function<void*(const char* name)>;

// Opens the library under exactly this string with the platform's loader. The library is never
// closed: libmpv's threads may outlive any one user. Throws MpvLibraryOpenError.
MpvSymbolLookup openMpvLibrary(const QString& path);

// The functions of `kMpvFunctionNames` that the library under `path` lacks (all of them when it
// cannot be found), read from its file without loading it.
QStringList missingMpvFunctions(const QString& path);

// Typed access to libmpv's client functions over an opened library. Each function is looked up
// at its first call and kept; creating the table looks up nothing, so a library without some
// function still serves every other one. Arguments and results are libmpv's own: strings are
// NUL-terminated UTF-8 owned by the caller, negative ints are mpv error codes, null stays null.
// Safe to call from any thread.
class MPV {
public:
    explicit MPV(MpvSymbolLookup lookup);
    // Over the library under exactly this string (opened again, which costs nothing when it is
    // already loaded). Throws MpvLibraryOpenError.
    static std::unique_ptr<MPV> open(const QString& path);

    MPV(const MPV&) = delete;
    MPV& operator=(const MPV&) = delete;

    // Each throws MpvSymbolMissingError when the library lacks the function, at every call.
    const char* mpv_error_string(int error) const;
    void mpv_free(void* data) const;
    mpv_handle* mpv_create() const;
    int mpv_initialize(mpv_handle* handle) const;
    void mpv_destroy(mpv_handle* handle) const;
    void mpv_terminate_destroy(mpv_handle* handle) const;
    mpv_handle* mpv_create_weak_client(mpv_handle* handle, const char* name) const;
    void mpv_free_node_contents(mpv_node* node) const;
    int mpv_set_option_string(mpv_handle* handle, const char* name, const char* value) const;
    int mpv_command_node(mpv_handle* handle, mpv_node* args, mpv_node* result) const;
    // `args` is a null-terminated argument vector.
    int mpv_command_async(mpv_handle* handle, std::uint64_t replyId, const char** args) const;
    // Always in node format.
    int mpv_set_property(mpv_handle* handle, const char* name, mpv_node* data) const;
    int mpv_set_property_string(mpv_handle* handle, const char* name, const char* value) const;
    int mpv_set_property_async(mpv_handle* handle, std::uint64_t replyId, const char* name,
                               mpv_format format, void* data) const;
    int mpv_get_property(mpv_handle* handle, const char* name, mpv_format format, void* data) const;
    // Null when the property has no value; release a result with mpv_free.
    char* mpv_get_property_string(mpv_handle* handle, const char* name) const;
    int mpv_observe_property(mpv_handle* handle, std::uint64_t replyId, const char* name,
                             mpv_format format) const;
    int mpv_request_event(mpv_handle* handle, mpv_event_id event, int enable) const;
    int mpv_request_log_messages(mpv_handle* handle, const char* minimumLevel) const;
    mpv_event* mpv_wait_event(mpv_handle* handle, double timeoutSeconds) const;
    void mpv_set_wakeup_callback(mpv_handle* handle, void (*callback)(void*), void* context) const;
    // Reply id 0 and priority 0.
    int mpv_hook_add(mpv_handle* handle, const char* name) const;
    int mpv_hook_continue(mpv_handle* handle, std::uint64_t hookId) const;
    // Makes a waiting mpv_wait_event on this handle return (workers use it to stop).
    void mpv_wakeup(mpv_handle* handle) const;

    // The render interface the video output draws with; a context belongs to the core handle.
    int mpv_render_context_create(mpv_render_context** context, mpv_handle* handle,
                                  mpv_render_param* params) const;
    void mpv_render_context_set_update_callback(mpv_render_context* context,
                                                mpv_render_update_fn callback,
                                                void* callbackContext) const;
    std::uint64_t mpv_render_context_update(mpv_render_context* context) const;
    int mpv_render_context_render(mpv_render_context* context, mpv_render_param* params) const;
    void mpv_render_context_report_swap(mpv_render_context* context) const;
    void mpv_render_context_free(mpv_render_context* context) const;

private:
    template <typename Function> Function resolve(MpvFunction function) const;

    MpvSymbolLookup lookup_;
    mutable std::array<std::atomic<void*>, kMpvFunctionCount> slots_{};
};

} // namespace kestro::velune
