// Feeds arbitrary bytes to the readers of crash traces that another process left behind: the
// tombstone decoder with its renderings, and both readings of an ANR trace. None may throw, crash
// or hang, and each must read the same bytes the same way twice.

#include <cstddef>
#include <cstdint>

#include "domain/diagnostics/anr_reader.h"
#include "domain/diagnostics/tombstone_reader.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const bool asTombstone = input.choice(2) == 0;
    const QByteArray bytes = input.rest();
    if (asTombstone) {
        const TombstoneInfo info = decodeTombstone(bytes);
        require(!info.decodeError || info.decodeError->startsWith(QStringLiteral("tombstone: ")));
        const QString text = info.toDebuggerdText();
        const std::optional<QString> summary = info.topFrameSummary();
        require(info.topFrame().has_value() == summary.has_value());
        require(decodeTombstone(bytes) == info && info.toDebuggerdText() == text);
        return 0;
    }
    const QString trace = QString::fromUtf8(bytes);
    const std::optional<QString> mainThread = summarizeAnrMainThread(trace);
    const std::optional<QString> topFrame = anrTopNativeFrame(trace);
    require(summarizeAnrMainThread(trace) == mainThread && anrTopNativeFrame(trace) == topFrame);
    return 0;
}
