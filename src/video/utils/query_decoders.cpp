/*
 * Offers two reads of an mpv core, a property's text and the decoder names, as optional results.
 * Each packs its arguments into a request, passes it to the process-wide MpvReadWorkers and waits
 * under the deadline for its kind.
 */
#include "video/utils/query_decoders.h"

#include "video/utils/mpv_read_workers.h"

namespace kestro {

QCoro::Task<std::optional<QString>> readMpvPropertyOffWorker(qint64 handle, QString name) {
    MpvReadRequest request{MpvReadKind::string, handle, std::move(name)};
    QCoro::Task<MpvReadResult> asked =
        MpvReadWorkers::instance().ask(std::move(request), MpvReadWorkers::kTextDeadline);
    const MpvReadResult result = co_await std::move(asked);
    // A time-out or failed read answers std::monostate, which falls through to nullopt.
    if (const auto* text = std::get_if<QString>(&result))
        co_return *text;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QStringList>> queryDecoderNamesOffWorker(qint64 handle) {
    MpvReadRequest request{MpvReadKind::decoders, handle, QString()};
    QCoro::Task<MpvReadResult> asked =
        MpvReadWorkers::instance().ask(std::move(request), MpvReadWorkers::kDecoderDeadline);
    const MpvReadResult result = co_await std::move(asked);
    // An empty list still counts as an answer.
    if (const auto* names = std::get_if<QStringList>(&result))
        co_return *names;
    co_return std::nullopt;
}

} // namespace kestro
