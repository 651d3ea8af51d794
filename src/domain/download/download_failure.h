#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/network/http_content_range.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// Why a transfer failed, in a way the user is told about.
enum class DownloadFailure { rangeMismatch, incomplete, saveFailed, noDownloadUrl };

QString toString(DownloadFailure failure); // "DownloadFailure.rangeMismatch"
QString nameOf(DownloadFailure failure);   // "rangeMismatch"
// The user's text in the current language (the "download.errors" texts).
QString userMessage(DownloadFailure failure);
// The failure's text in every language of the text tables: a stored error written in another
// language than the current one still names its failure.
QStringList userMessagesInEveryLanguage(DownloadFailure failure);

// A failure the user is told about; its message is the user's text in the current language,
// the detail an English text for the debug console.
class DownloadFailedException : public KestroError {
public:
    explicit DownloadFailedException(DownloadFailure failure,
                                     std::optional<QString> detail = std::nullopt);
    DownloadFailure failure;
    std::optional<QString> detail;
};

// A built or rebuilt path that would not lie below the downloads root, or a folder that could
// not be made.
class DownloadPathError : public KestroError {
public:
    using KestroError::KestroError;
};

} // namespace kestro
