#include "domain/subtitle/subtitle_effects.h"

namespace kestro {

namespace {

// The engine's list option splits on ",", so commas inside a pattern are escaped.
QString dropList() {
    const QString moving = QStringLiteral(R"(\{[^}]*\\(move|org|i?clip|p[1-9]))");
    const QString signs =
        QStringLiteral(R"(^(\{[^}]*\})*\{[^}]*\\pos[^}]*\}(\{[^}]*\})*([^{}](\{[^}]*\})*){0,6}$)");
    QString escapedSigns = signs;
    escapedSigns.replace(QLatin1Char(','), QStringLiteral("\\,"));
    QString escapedMoving = moving;
    escapedMoving.replace(QLatin1Char(','), QStringLiteral("\\,"));
    return escapedMoving + QLatin1Char(',') + escapedSigns;
}

} // namespace

const QString kSimplifiedAssDropList = dropList();

const std::vector<EngineOptionWrite>& simplifiedAssFilterOn() {
    static const std::vector<EngineOptionWrite> writes{
        {QStringLiteral("sub-filter-regex-plain"), QStringLiteral("no")},
        {QStringLiteral("sub-filter-regex"), kSimplifiedAssDropList},
        {QStringLiteral("sub-filter-regex-enable"), QStringLiteral("yes")},
    };
    return writes;
}

std::optional<QString> mpvSubAssOverrideArg(const std::optional<QString>& engineDefault,
                                            bool simplify, bool stripInForce) {
    if (simplify)
        return QStringLiteral("strip");
    if (!stripInForce)
        return std::nullopt;
    if (engineDefault &&
        (*engineDefault == QLatin1String("yes") || *engineDefault == QLatin1String("scale") ||
         *engineDefault == QLatin1String("force")))
        return *engineDefault;
    return QStringLiteral("scale");
}

std::vector<EngineOptionWrite> subtitleEffectsWrites(const std::optional<QString>& engineDefault,
                                                     bool simplify, bool wasSimplified) {
    const std::optional<QString> arg = mpvSubAssOverrideArg(engineDefault, simplify, wasSimplified);
    if (!arg)
        return {};
    std::vector<EngineOptionWrite> writes;
    if (simplify)
        writes = simplifiedAssFilterOn();
    writes.push_back({QStringLiteral("sub-ass-override"), *arg});
    return writes;
}

bool assFilterMayBeOnAfter(bool before, int code, const QString& value) {
    if (value == QLatin1String("yes"))
        return true;
    if (code == 0)
        return false;
    // libmpv's own error codes: the write was refused and changed nothing.
    if (code >= -20 && code <= -1)
        return before;
    return true;
}

} // namespace kestro
