/*
 * Opens libmpv at run time and forwards calls to it through addresses looked up by name.
 * openMpvLibrary turns a path into a lookup function, MPV keeps that function, and each wrapper
 * asks resolve for its address before making the call. The slots are the only state that changes
 * after construction: each is empty until its first successful lookup and is then reused.
 * missingMpvFunctions stands apart from this path and compares the name table with the symbols
 * read from the library file, so it can run before anything is opened.
 */
#include "mpv/mpv.h"

#include <QFile>
#include <dlfcn.h>

#include "mpv/library_file.h"

namespace kestro::velune {

// The bare name is kept beside the message, so a handler need not parse it out: "mpv_wakeup" gives
// "Failed to lookup symbol 'mpv_wakeup'".
MpvSymbolMissingError::MpvSymbolMissingError(const QString& symbol)
    : KestroError(QStringLiteral("Failed to lookup symbol '%1'").arg(symbol)), symbol_(symbol) {}

MpvSymbolLookup openMpvLibrary(const QString& path) {
    // RTLD_NOW makes unresolved dependencies fail here, where they can be reported, and not in the
    // middle of a later call. RTLD_LOCAL keeps the library's symbols from resolving references in
    // libraries loaded afterwards.
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Read at once, because another dl call may replace the text; it may also be null, which
        // becomes an empty reason.
        const char* reason = ::dlerror();
        throw MpvLibraryOpenError(QStringLiteral("cannot open %1: %2")
                                      .arg(path, QString::fromLocal8Bit(reason ? reason : "")));
    }
    // The handle is captured by value, so copies of the lookup work after this function returns.
    return [library](const char* name) { return ::dlsym(library, name); };
}

QStringList missingMpvFunctions(const QString& path) {
    // Read from the file rather than loaded: a check at start-up must not map libmpv's
    // dependency tree.
    std::optional<QSet<QByteArray>> defined;
    // When no file is found, `defined` stays empty, which is different from a library that was
    // read and defines nothing we need.
    if (const std::optional<QString> file = locateLibrary(path))
        defined = definedSymbols(*file);
    QStringList missing;
    for (const char* name : kMpvFunctionNames) {
        // Without a symbol set every name counts as missing, so the result then holds all 30, in
        // table order.
        if (!defined || !defined->contains(QByteArray(name)))
            missing << QLatin1String(name);
    }
    return missing;
}

// An empty lookup is accepted here and only shows at the first call, as a missing symbol.
MPV::MPV(MpvSymbolLookup lookup) : lookup_(std::move(lookup)) {}

std::unique_ptr<MPV> MPV::open(const QString& path) {
    return std::make_unique<MPV>(openMpvLibrary(path));
}

// The enum value indexes both the slots and the names: mpv_free is 1, so it uses slots_[1] and
// kMpvFunctionNames[1]. Reordering one list without the other would call the wrong function
// through the wrong type.
template <typename Function> Function MPV::resolve(MpvFunction function) const {
    std::atomic<void*>& slot = slots_[std::size_t(function)];
    // No lock is taken: threads that find the slot empty together each do the lookup and store
    // what they got, which for one library is the same address.
    void* address = slot.load(std::memory_order_acquire);
    if (!address) {
        const char* name = kMpvFunctionNames[std::size_t(function)];
        // Calling an empty std::function would throw std::bad_function_call, which says nothing
        // about the function wanted.
        address = lookup_ ? lookup_(name) : nullptr;
        if (!address)
            throw MpvSymbolMissingError(QLatin1String(name));
        // Reached only with a real address; a failed lookup leaves the slot empty and is tried
        // again next time.
        slot.store(address, std::memory_order_release);
    }
    return reinterpret_cast<Function>(address);
}

// The slot types come from libmpv's own declarations, so a signature can never drift.
#define KESTRO_MPV_CALL(name) resolve<decltype(&::name)>(MpvFunction::name)

// In the macro, the leading :: picks libmpv's C declaration over the member of the same name. It
// is used only inside decltype, so nothing has to be linked.
const char* MPV::mpv_error_string(int error) const {
    return KESTRO_MPV_CALL(mpv_error_string)(error);
}

void MPV::mpv_free(void* data) const {
    KESTRO_MPV_CALL(mpv_free)(data);
}

mpv_handle* MPV::mpv_create() const {
    return KESTRO_MPV_CALL(mpv_create)();
}

int MPV::mpv_initialize(mpv_handle* handle) const {
    return KESTRO_MPV_CALL(mpv_initialize)(handle);
}

void MPV::mpv_destroy(mpv_handle* handle) const {
    KESTRO_MPV_CALL(mpv_destroy)(handle);
}

void MPV::mpv_terminate_destroy(mpv_handle* handle) const {
    KESTRO_MPV_CALL(mpv_terminate_destroy)(handle);
}

mpv_handle* MPV::mpv_create_weak_client(mpv_handle* handle, const char* name) const {
    return KESTRO_MPV_CALL(mpv_create_weak_client)(handle, name);
}

void MPV::mpv_free_node_contents(mpv_node* node) const {
    KESTRO_MPV_CALL(mpv_free_node_contents)(node);
}

int MPV::mpv_set_option_string(mpv_handle* handle, const char* name, const char* value) const {
    return KESTRO_MPV_CALL(mpv_set_option_string)(handle, name, value);
}

int MPV::mpv_command_node(mpv_handle* handle, mpv_node* args, mpv_node* result) const {
    return KESTRO_MPV_CALL(mpv_command_node)(handle, args, result);
}

int MPV::mpv_command_async(mpv_handle* handle, std::uint64_t replyId, const char** args) const {
    return KESTRO_MPV_CALL(mpv_command_async)(handle, replyId, args);
}

// The fixed format matches the type of `data`, so the two cannot disagree here; the asynchronous
// form below leaves that match to its caller.
int MPV::mpv_set_property(mpv_handle* handle, const char* name, mpv_node* data) const {
    return KESTRO_MPV_CALL(mpv_set_property)(handle, name, MPV_FORMAT_NODE, data);
}

int MPV::mpv_set_property_string(mpv_handle* handle, const char* name, const char* value) const {
    return KESTRO_MPV_CALL(mpv_set_property_string)(handle, name, value);
}

int MPV::mpv_set_property_async(mpv_handle* handle, std::uint64_t replyId, const char* name,
                                mpv_format format, void* data) const {
    return KESTRO_MPV_CALL(mpv_set_property_async)(handle, replyId, name, format, data);
}

int MPV::mpv_get_property(mpv_handle* handle, const char* name, mpv_format format,
                          void* data) const {
    return KESTRO_MPV_CALL(mpv_get_property)(handle, name, format, data);
}

char* MPV::mpv_get_property_string(mpv_handle* handle, const char* name) const {
    return KESTRO_MPV_CALL(mpv_get_property_string)(handle, name);
}

int MPV::mpv_observe_property(mpv_handle* handle, std::uint64_t replyId, const char* name,
                              mpv_format format) const {
    return KESTRO_MPV_CALL(mpv_observe_property)(handle, replyId, name, format);
}

int MPV::mpv_request_event(mpv_handle* handle, mpv_event_id event, int enable) const {
    return KESTRO_MPV_CALL(mpv_request_event)(handle, event, enable);
}

int MPV::mpv_request_log_messages(mpv_handle* handle, const char* minimumLevel) const {
    return KESTRO_MPV_CALL(mpv_request_log_messages)(handle, minimumLevel);
}

// The event belongs to libmpv and is valid only until the next wait on the same handle, so copy
// what must last longer.
mpv_event* MPV::mpv_wait_event(mpv_handle* handle, double timeoutSeconds) const {
    return KESTRO_MPV_CALL(mpv_wait_event)(handle, timeoutSeconds);
}

void MPV::mpv_set_wakeup_callback(mpv_handle* handle, void (*callback)(void*),
                                  void* context) const {
    KESTRO_MPV_CALL(mpv_set_wakeup_callback)(handle, callback, context);
}

// As every hook shares reply id 0, hook events have to be told apart by the hook's name.
int MPV::mpv_hook_add(mpv_handle* handle, const char* name) const {
    return KESTRO_MPV_CALL(mpv_hook_add)(handle, 0, name, 0);
}

int MPV::mpv_hook_continue(mpv_handle* handle, std::uint64_t hookId) const {
    return KESTRO_MPV_CALL(mpv_hook_continue)(handle, hookId);
}

void MPV::mpv_wakeup(mpv_handle* handle) const {
    KESTRO_MPV_CALL(mpv_wakeup)(handle);
}

// The new context comes back through `context`; the int result only tells whether that worked.
int MPV::mpv_render_context_create(mpv_render_context** context, mpv_handle* handle,
                                   mpv_render_param* params) const {
    return KESTRO_MPV_CALL(mpv_render_context_create)(context, handle, params);
}

void MPV::mpv_render_context_set_update_callback(mpv_render_context* context,
                                                 mpv_render_update_fn callback,
                                                 void* callbackContext) const {
    KESTRO_MPV_CALL(mpv_render_context_set_update_callback)(context, callback, callbackContext);
}

std::uint64_t MPV::mpv_render_context_update(mpv_render_context* context) const {
    return KESTRO_MPV_CALL(mpv_render_context_update)(context);
}

int MPV::mpv_render_context_render(mpv_render_context* context, mpv_render_param* params) const {
    return KESTRO_MPV_CALL(mpv_render_context_render)(context, params);
}

void MPV::mpv_render_context_report_swap(mpv_render_context* context) const {
    KESTRO_MPV_CALL(mpv_render_context_report_swap)(context);
}

void MPV::mpv_render_context_free(mpv_render_context* context) const {
    KESTRO_MPV_CALL(mpv_render_context_free)(context);
}

#undef KESTRO_MPV_CALL

} // namespace kestro::velune
