/*
 * Turns a download failure into its texts: a name for logs, the user's text in the current
 * language, and that text in the compiled languages whose tables load. The message functions share
 * one mapping from failure to text id, so a new failure needs an entry there as well as in the
 * name mapping.
 */
#include "domain/download/download_failure.h"

#include <QTranslator>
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
    // Reached only by a value outside the enumeration; the save text then stands in, so the caller
    // still gets a valid id.
    return "download.errors.saveFailed";
}

// The compiled text tables, read once; the installed translators answer only the current one.
const std::vector<std::unique_ptr<QTranslator>>& everyTextTable() {
    // Filled on the first call and kept until the program ends. A table that fails to load is left
    // out, and the others still answer.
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
        // The current language's text is already first in the list, so its own table would repeat
        // it; a table without the id answers an empty text.
        if (!text.isEmpty() && !texts.contains(text))
            texts.append(text);
    }
    return texts;
}

// The message is translated here, so a later change of language leaves an existing exception's
// text as it was.
DownloadFailedException::DownloadFailedException(DownloadFailure failure,
                                                 std::optional<QString> detail)
    : KestroError(userMessage(failure)), failure(failure), detail(std::move(detail)) {}

} // namespace kestro
