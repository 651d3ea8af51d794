#include "core/startup/build_number.h"

#include <limits>

#include "core/formatting/integer_text.h"

namespace kestro {

// Defined in the source the build generates, so that a new number recompiles only that file.
extern const char kBuildNumberText[];

std::optional<int> parseBuildNumber(const QString& text) {
    const qsizetype digitsFrom = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (text.size() <= digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    const std::optional<qint64> value = parseInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

int appBuildNumber() {
    static const int number = parseBuildNumber(QString::fromUtf8(kBuildNumberText)).value_or(-1);
    return number;
}

} // namespace kestro
