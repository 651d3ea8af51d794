/*
 * Forwards calls to one libmpv handle and turns what comes back into Qt values. create() opens the
 * library and the handle together; options then go in before initialize(), and properties,
 * commands and event waits follow it. The handle pointer doubles as the alive flag:
 * terminateDestroy() clears it, and the other calls test it first. Text and event fields are
 * copied out before a method returns, since libmpv owns the originals.
 */
#include "domain/thumbnail/engine/headless_mpv.h"

#include <mpv/client.h>

#include "mpv/mpv.h"

namespace kestro {

using velune::MPV;
using velune::MpvNodeResult;
using velune::MpvNodeTree;

std::optional<QString> mpvText(const char* text) {
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

// The text usually ends in a newline, hence the trimming: prefix "vd", level "warn" and text "slow
// frame\n" give "[vd] warn: slow frame". A missing part shows as empty.
std::optional<QString> HeadlessMpvEvent::logLine() const {
    if (id != MPV_EVENT_LOG_MESSAGE)
        return std::nullopt;
    QString text = logText.value_or(QString());
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    // The three texts go in with one arg() call, so a "%1" inside a log text is not taken for a
    // placeholder.
    return QStringLiteral("[%1] %2: %3")
        .arg(logPrefix.value_or(QString()), logLevel.value_or(QString()), text);
}

QString HeadlessMpvEvent::toString() const {
    if (id == MPV_EVENT_END_FILE)
        return QStringLiteral("END_FILE(reason=%1, error=%2)")
            .arg(endFileReason ? QString::number(*endFileReason) : QStringLiteral("null"),
                 endFileError ? QString::number(*endFileError) : QStringLiteral("null"));
    // logLine() surely has a value here, as it tests for this same id.
    if (id == MPV_EVENT_LOG_MESSAGE)
        return QStringLiteral("LOG(%1)").arg(*logLine());
    return QStringLiteral("EVENT(%1)").arg(id);
}

// Both ways of failing to load the library end in nullptr; any other exception passes through to
// the caller.
std::unique_ptr<HeadlessMpv> HeadlessMpv::create(const QString& libraryPath) {
    try {
        std::unique_ptr<MPV> mpv = MPV::open(libraryPath);
        mpv_handle* handle = mpv->mpv_create();
        if (!handle)
            return nullptr;
        return std::unique_ptr<HeadlessMpv>(new HeadlessMpv(std::move(mpv), handle));
    } catch (const velune::MpvLibraryOpenError&) {
        return nullptr; // no engine here: the worker answers engineUnavailable
    } catch (const velune::MpvSymbolMissingError&) {
        return nullptr; // as above
    }
}

HeadlessMpv::HeadlessMpv(std::unique_ptr<MPV> mpv, mpv_handle* handle)
    : mpv_(std::move(mpv)), handle_(handle) {}

// The body runs before the members are destroyed, so the handle ends while mpv_ still exists to
// make the call.
HeadlessMpv::~HeadlessMpv() {
    terminateDestroy();
}

int HeadlessMpv::setOption(const QString& name, const QString& value) {
    if (!handle_)
        return kGone;
    return mpv_->mpv_set_option_string(handle_, name.toUtf8().constData(),
                                       value.toUtf8().constData());
}

int HeadlessMpv::initialize() {
    return handle_ ? mpv_->mpv_initialize(handle_) : kGone;
}

int HeadlessMpv::requestLogMessages(const QString& level) {
    return handle_ ? mpv_->mpv_request_log_messages(handle_, level.toUtf8().constData()) : kGone;
}

int HeadlessMpv::setProperty(const QString& name, const QString& value) {
    if (!handle_)
        return kGone;
    return mpv_->mpv_set_property_string(handle_, name.toUtf8().constData(),
                                         value.toUtf8().constData());
}

// Passes the values as a node array, so a value holding a comma stays one entry and needs no
// escaping as it would in a joined string.
int HeadlessMpv::setPropertyStringList(const QString& name, const QStringList& values) {
    if (!handle_)
        return kGone;
    const QByteArray key = name.toUtf8();
    return velune::withStringArrayNode(
        values, [&](mpv_node* node) { return mpv_->mpv_set_property(handle_, key.constData(), node); });
}

std::optional<QString> HeadlessMpv::getProperty(const QString& name) {
    if (!handle_)
        return std::nullopt;
    // libmpv allocates this string for the caller: it is copied first and then given back through
    // mpv_free, never through the C++ allocator. Null, as for an unavailable property, gives none
    // and nothing to free.
    char* text = mpv_->mpv_get_property_string(handle_, name.toUtf8().constData());
    std::optional<QString> value = mpvText(text);
    if (text)
        mpv_->mpv_free(text);
    return value;
}

std::optional<velune::MpvValue> HeadlessMpv::getPropertyNode(const QString& name) {
    if (!handle_)
        return std::nullopt;
    MpvNodeResult result(*mpv_);
    const int code =
        mpv_->mpv_get_property(handle_, name.toUtf8().constData(), MPV_FORMAT_NODE, result.node());
    // A negative code is a libmpv error, and the node then holds no value to read.
    if (code < 0)
        return std::nullopt;
    return result.value();
}

namespace {

// libmpv finds the command of a node map by its "name" entry; the others are named arguments.
MpvArgs withName(const QString& name, const MpvArgs& args) {
    MpvArgs entries;
    entries.reserve(args.size() + 1);
    entries.emplace_back(QStringLiteral("name"), name);
    entries.insert(entries.end(), args.begin(), args.end());
    return entries;
}

} // namespace

int HeadlessMpv::command(const QString& name, const MpvArgs& args) {
    if (!handle_)
        return kGone;
    return velune::withStringMapNode(withName(name, args), [&](mpv_node* node) {
        // The null result pointer tells libmpv that the command's return data is not wanted.
        return mpv_->mpv_command_node(handle_, node, nullptr);
    });
}

MpvCommandResult HeadlessMpv::commandWithResult(const QString& name, const MpvArgs& args) {
    if (!handle_)
        return {kGone, std::nullopt};
    return velune::withStringMapNode(withName(name, args), [&](mpv_node* node) {
        MpvNodeResult result(*mpv_);
        const int code = mpv_->mpv_command_node(handle_, node, result.node());
        if (code < 0)
            return MpvCommandResult{code, std::nullopt};
        return MpvCommandResult{code, result.value()};
    });
}

// After terminateDestroy() this returns id 0 at once, without waiting out the timeout, so a
// polling loop can't count on it for pacing.
HeadlessMpvEvent HeadlessMpv::waitEvent(double timeoutSeconds) {
    if (!handle_)
        return {};
    // The event and its data stay valid only until the next wait on this handle, so everything
    // kept is copied into out below.
    const mpv_event* event = mpv_->mpv_wait_event(handle_, timeoutSeconds);
    HeadlessMpvEvent out;
    if (!event)
        return out;
    out.id = event->event_id;
    out.error = event->error;
    if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
        out.error = 0;
        if (const auto* log = static_cast<const mpv_event_log_message*>(event->data)) {
            out.logPrefix = mpvText(log->prefix);
            out.logLevel = mpvText(log->level);
            out.logText = mpvText(log->text);
        }
    } else if (event->event_id == MPV_EVENT_END_FILE) {
        if (const auto* end = static_cast<const mpv_event_end_file*>(event->data)) {
            // The reason and error of the ended file come from the event's data, apart from the
            // general error copied above.
            out.endFileReason = end->reason;
            out.endFileError = end->error;
        } else {
            out.error = 0;
        }
    }
    return out;
}

void HeadlessMpv::terminateDestroy() {
    if (!handle_)
        return;
    // The member is cleared before the blocking call, so a second call, such as the destructor's
    // after an explicit one, finds null and does nothing.
    mpv_handle* handle = handle_;
    handle_ = nullptr;
    mpv_->mpv_terminate_destroy(handle);
}

} // namespace kestro
