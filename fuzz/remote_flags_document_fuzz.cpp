// Feeds arbitrary bytes to the remote flag document reader as one of its targets: it must never
// throw, must answer a document or one reason, warn only about a document it keeps, and read the
// same bytes the same way twice.

#include <cstddef>
#include <cstdint>

#include "domain/remote_flags/remote_flags_document.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const auto& targets = RemoteFlagsTarget::all();
    const RemoteFlagsTarget target = targets[input.choice(targets.size())];
    const QByteArray bytes = input.rest();
    const RemoteFlagsParseResult first = parseRemoteFlags(bytes, target);
    require(first.document.has_value() != first.fatal.has_value());
    require(first.document || first.warnings.isEmpty());
    require(bytes.size() <= kRemoteFlagsMaxBytes || first.fatal.has_value());
    if (first.document)
        require(first.document->rev > 0);
    const RemoteFlagsParseResult again = parseRemoteFlags(bytes, target);
    require(again.document == first.document && again.fatal == first.fatal &&
            again.warnings == first.warnings);
    return 0;
}
