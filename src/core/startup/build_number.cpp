#include "core/startup/build_number.h"

#include <QFile>
#include <limits>

#include "core/formatting/integer_text.h"
#include "core/storage/bundled_files.h"

namespace kestro {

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
    // Read from a file the build writes beside the binaries, not compiled in: a new commit then
    // rewrites that file and relinks nothing.
    static const int number = [] {
        QFile file(bundledFilesDirectory() + QStringLiteral("/build-number"));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return parseBuildNumber(QString::fromUtf8(file.readAll())).value_or(-1);
    }();
    return number;
}

} // namespace kestro
