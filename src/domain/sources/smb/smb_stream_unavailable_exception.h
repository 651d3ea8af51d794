#pragma once

#include <QString>
#include <exception>

#include "core/localization/app_locale.h"
#include "toolkit/kestro_error.h"

namespace kestro {

enum class SmbStreamFailure { streamSetupFailed, unsupportedPlatform };

// An SMB file cannot be streamed. Its what() is the user message in the language current when
// it was thrown.
class SmbStreamUnavailableException : public KestroError {
public:
    explicit SmbStreamUnavailableException(SmbStreamFailure reason,
                                           std::exception_ptr cause = nullptr);

    SmbStreamFailure reason() const { return reason_; }
    // What made stream set-up fail; null when nothing did.
    std::exception_ptr cause() const { return cause_; }

    // The message in English for the English tables, in Chinese for any other. The four texts
    // belong to this type, not to the text tables.
    QString userMessage(AppLocale tables) const;
    // The message in the current language.
    QString toString() const;

private:
    SmbStreamFailure reason_;
    std::exception_ptr cause_;
};

} // namespace kestro
