/*
 * Builds the user-facing text for an SMB file that cannot be streamed from a reason and a
 * language. The base class receives the text once, at construction, while userMessage and toString
 * build it anew, so toString follows a later change of language and the stored message does not.
 */
#include "domain/sources/smb/smb_stream_unavailable_exception.h"

#include "core/localization/locale_settings.h"

namespace kestro {

namespace {

QString messageOf(SmbStreamFailure reason, AppLocale tables) {
    // Anything but English gets the Chinese text.
    const bool english = tables == AppLocale::en;
    switch (reason) {
    case SmbStreamFailure::unsupportedPlatform:
        return english ? QStringLiteral("Opening files from network shares (SMB) isn't "
                                        "supported on this platform.")
                       : QStringLiteral("当前平台不支持打开网络共享（SMB）中的文件。");
    case SmbStreamFailure::streamSetupFailed:
        // Leaves the switch for the general text below, which also serves a value outside the
        // enumeration, so each path returns a message.
        break;
    }
    return english ? QStringLiteral("Couldn't prepare this network share for playback. Please try "
                                    "again.")
                   : QStringLiteral("无法为该网络共享准备播放通道，请重试。");
}

AppLocale currentTables() {
    return LocaleSettings::instance().currentLocale();
}

} // namespace

SmbStreamUnavailableException::SmbStreamUnavailableException(SmbStreamFailure reason,
                                                             std::exception_ptr cause)
    : KestroError(messageOf(reason, currentTables())), reason_(reason), cause_(std::move(cause)) {}

QString SmbStreamUnavailableException::userMessage(AppLocale tables) const {
    return messageOf(reason_, tables);
}

QString SmbStreamUnavailableException::toString() const {
    return messageOf(reason_, currentTables());
}

} // namespace kestro
