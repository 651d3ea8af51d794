#include "domain/download/download_failure.h"

#include <QRegularExpression>
#include <QTranslator>
#include <limits>
#include <memory>
#include <vector>

namespace kestro {

namespace {

const char* textIdOf(DownloadFailure failure) {
    switch (failure) {
    case DownloadFailure::rangeMismatch:
        return "download.errors.resumeRejected";
    case DownloadFailure::incomplete:
        return "download.errors.connectionEnded";
    case DownloadFailure::saveFailed:
        return "download.errors.saveFailed";
    case DownloadFailure::noDownloadUrl:
        return "download.errors.noDownloadLink";
    }
    return "download.errors.saveFailed";
}

// The compiled text tables, read once; the installed translators answer only the current one.
const std::vector<std::unique_ptr<QTranslator>>& everyTextTable() {
    static const std::vector<std::unique_ptr<QTranslator>> tables = [] {
        std::vector<std::unique_ptr<QTranslator>> loaded;
        for (const QString& name : {QStringLiteral("kestro_en"), QStringLiteral("kestro_zh")}) {
            auto table = std::make_unique<QTranslator>();
            if (table->load(QStringLiteral(":/i18n/%1.qm").arg(name)))
                loaded.push_back(std::move(table));
        }
        return loaded;
    }();
    return tables;
}

} // namespace

QString nameOf(DownloadFailure failure) {
    switch (failure) {
    case DownloadFailure::rangeMismatch:
        return QStringLiteral("rangeMismatch");
    case DownloadFailure::incomplete:
        return QStringLiteral("incomplete");
    case DownloadFailure::saveFailed:
        return QStringLiteral("saveFailed");
    case DownloadFailure::noDownloadUrl:
        return QStringLiteral("noDownloadUrl");
    }
    return {};
}

QString toString(DownloadFailure failure) {
    return QStringLiteral("DownloadFailure.") + nameOf(failure);
}

QString userMessage(DownloadFailure failure) {
    return qtTrId(textIdOf(failure));
}

QStringList userMessagesInEveryLanguage(DownloadFailure failure) {
    QStringList texts{userMessage(failure)};
    for (const auto& table : everyTextTable()) {
        const QString text = table->translate(nullptr, textIdOf(failure));
        if (!text.isEmpty() && !texts.contains(text))
            texts.append(text);
    }
    return texts;
}

DownloadFailedException::DownloadFailedException(DownloadFailure failure,
                                                 std::optional<QString> detail)
    : KestroError(userMessage(failure)), failure(failure), detail(std::move(detail)) {}

std::optional<HttpContentRange> HttpContentRange::tryParse(const std::optional<QString>& header) {
    if (!header)
        return std::nullopt;
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(*header);
    if (!match.hasMatch())
        return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    const qint64 first = match.captured(1).toLongLong(&firstOk);
    const qint64 last = match.captured(2).toLongLong(&lastOk);
    if (!firstOk || !lastOk || last < first ||
        last - first >= std::numeric_limits<qint64>::max())
        return std::nullopt;
    HttpContentRange range{first, last, std::nullopt};
    if (match.captured(3) != QStringLiteral("*")) {
        bool totalOk = false;
        const qint64 total = match.captured(3).toLongLong(&totalOk);
        if (!totalOk || total <= last)
            return std::nullopt;
        range.total = total;
    }
    return range;
}

std::optional<qint64> totalOfContentRange(const std::optional<QString>& header) {
    if (!header)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(R"(/(\d+))"));
    const QRegularExpressionMatch match = pattern.match(*header);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 total = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

} // namespace kestro
