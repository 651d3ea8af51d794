// Feeds arbitrary video and sibling names to sidecar matching and the language tables: they must
// never crash, never hang, and keep the shape of their results.

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

#include "domain/media/language_codes.h"
#include "domain/media/sidecar_matching.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList fields = fuzz::fieldsOf(data, size);
    const QString videoName = fields.value(0);
    const QString videoStem = fileStem(videoName);
    const QStringList siblings = fields.mid(1);

    for (const QString& name : siblings) {
        const auto tail = sidecarTail(name, videoStem);
        const auto tag = sidecarLanguageTag(name, videoStem);
        const bool partial = sidecarIsPartial(name, videoStem);
        // A tag or a partial mark needs a non-empty tail.
        require(!tag || (tail && !tail->isEmpty() && !tag->isEmpty()));
        require(!partial || (tail && !tail->isEmpty()));

        const auto canonical = canonicalLanguageCode(name);
        if (canonical) {
            static const QRegularExpression code(QStringLiteral("^[a-z]{2,3}$"));
            require(code.match(*canonical).hasMatch());
        }
        isKnownLanguageCode(name);
    }

    const QStringList sidecars = subtitleSidecarsToLoad(videoName, siblings);
    for (const QString& name : sidecars)
        require(siblings.contains(name) && sidecarTail(name, videoStem).has_value());
    require(withoutVobSubData(siblings).size() <= siblings.size());
    return 0;
}
