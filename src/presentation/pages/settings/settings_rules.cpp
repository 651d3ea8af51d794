/*
 * Turns settings values into the texts, menu entries and links that the settings screens show. The
 * functions keep no state between calls and take their input as arguments, apart from the build's
 * support address, the list of available locales and the local time zone. Translated texts are
 * looked up at each call, so a result is in the language of that moment and callers must ask again
 * after a switch. Input outside the expected set mostly falls through to a plain form, such as the
 * wire tag, the server's id or the unparsed time.
 */
#include "presentation/pages/settings/settings_rules.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

#include "core/localization/locale_notifier.h"
#include "core/localization/texts.h"
#include "domain/danmaku/danmaku_server_repository.h"

namespace kestro {
namespace {

// `current` need not be in the list: 1.004 marks the 1.0 entry, while 1.1 marks none. The lists
// used here are at least 0.25 apart, so the tolerance can mark one entry at most.
QList<TVMenuEntry> entriesWithin(const QList<double>& values, double current, bool normalLabel) {
    QList<TVMenuEntry> entries;
    for (const double value : values) {
        TVMenuEntry entry;
        entry.value = value;
        // Exact comparison holds here because the values are literals and 1.0 has an exact binary
        // form.
        entry.label = normalLabel && value == 1.0 ? trId("settings.playbackSpeed.normal")
                                                  : speedText(value);
        entry.selected = std::abs(value - current) < 0.01;
        entries.append(entry);
    }
    return entries;
}

// Pads to two places with zeros, 7 to "07". A longer number is not cut.
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString speedText(double value) {
    // QString::number ignores the system locale, so the decimal separator is a dot everywhere and
    // the test below can rely on it.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers come out bare, so 2 becomes "2" and then "2.0". The test for "e" leaves
    // exponent forms alone: "1e+20" must not turn into "1e+20.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

QList<TVMenuEntry> speedMenuEntries(double current) {
    return entriesWithin({0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0}, current, true);
}

// The list starts above 1.0, so there is no normal entry to label.
QList<TVMenuEntry> multiplierMenuEntries(double current) {
    return entriesWithin({1.5, 2.0, 2.5, 3.0}, current, false);
}

// toLower follows Unicode and not the system locale, and leaves Chinese characters as they are.
QString tagCountText(int count) {
    return QString::number(count) + QLatin1Char(' ') + trId("tag.title").toLower();
}

QString languageRowText(const LocaleState& state) {
    // Must come first: the state also carries a resolved locale while it follows the system, and
    // the loop would show that one's name.
    if (state.followsSystem)
        return trId("settings.language.systemDefault");
    for (const LocaleChoice& choice : LocaleNotifier::availableLocales()) {
        if (choice.locale == state.locale)
            return choice.displayName;
    }
    // A locale missing from the list still gets a readable row, its wire tag.
    return toWire(state.locale);
}

// The base is trimmed first, so one made of blanks counts as missing.
std::optional<QUrl> privacyPolicyUrl(const QString& baseUrl, AppLocale locale) {
    QString base = baseUrl.trimmed();
    if (base.isEmpty())
        return std::nullopt;
    // The paths below begin with a slash. Removing all trailing ones keeps the join at a single
    // slash, whether the base ended in none, one or two.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = locale == AppLocale::zh ? QStringLiteral("/kestro/zh/privacy/")
                                                 : QStringLiteral("/kestro/privacy/");
    return QUrl(base + path);
}

std::optional<QUrl> feedbackUrl(const QString& email) {
    const QString address = email.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    QUrl url;
    // Set by parts, not parsed from a joined string: setPath takes the address as decoded text and
    // QUrl does any escaping.
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    return url;
}

// The macro must expand to a quoted string literal, since QStringLiteral builds the text at
// compile time.
QString supportEmail() {
    return QStringLiteral(KESTRO_SUPPORT_EMAIL);
}

// Collects up to two parts, protection first and health second, and joins what there is. A
// file-kept key with lost secrets gives both, a strongbox key in good health gives only "hardware
// backed", and good health without a protection leaves the list empty.
QString credentialStorageLabel(const std::optional<VaultSummary>& summary) {
    if (!summary)
        return trId("credentials.settings.checking");
    QStringList parts;
    if (summary->protection) {
        // Lists the kinds without a default, so a compiler that warns about unhandled enumerators
        // can point here when one is added.
        switch (*summary->protection) {
        case KeyProtection::androidStrongbox:
        case KeyProtection::androidTee:
            parts << trId("credentials.settings.hardwareBacked");
            break;
        case KeyProtection::appleKeychain:
        case KeyProtection::macosKeychain:
        case KeyProtection::linuxSecretService:
            parts << trId("credentials.settings.systemSecureStorage");
            break;
        case KeyProtection::androidSoftware:
            parts << trId("credentials.settings.softwareProtected");
            break;
        case KeyProtection::androidFile:
        case KeyProtection::macosFile:
        case KeyProtection::linuxFile:
            parts << trId("credentials.settings.appPrivateFile");
            break;
        }
    }
    switch (summary->state) {
    case VaultSummaryState::checking:
        parts << trId("credentials.settings.checking");
        break;
    case VaultSummaryState::empty:
        parts << trId("credentials.settings.notInUse");
        break;
    // Good health adds no words of its own; the protection then stands alone.
    case VaultSummaryState::ok:
        break;
    case VaultSummaryState::unavailable:
        parts << trId("credentials.settings.temporarilyUnavailable");
        break;
    case VaultSummaryState::lost:
        parts << trId("credentials.settings.someNeedReentry");
        break;
    }
    if (parts.isEmpty())
        return trId("credentials.settings.enabled");
    return parts.join(QStringLiteral(" · "));
}

// Coarser than the label: only the three file kinds count as an app file. The default takes the
// others, androidSoftware included, and a newly added kind would land there too.
QString credentialStorageKeySentence(const std::optional<VaultSummary>& summary) {
    if (!summary || !summary->protection)
        return trId("credentials.settings.keyNotYetMade");
    switch (*summary->protection) {
    case KeyProtection::androidFile:
    case KeyProtection::macosFile:
    case KeyProtection::linuxFile:
        return trId("credentials.settings.keyInAppFile");
    default:
        return trId("credentials.settings.keyInSecureStorage");
    }
}

QString updateCheckAgeText(const QString& iso, Timestamp now) {
    // The form with milliseconds is tried first, then the one without, before the text is given up
    // as no time.
    QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(iso, Qt::ISODate);
    if (!when.isValid())
        return iso;
    // Microseconds become milliseconds, and the difference becomes whole seconds. A time in the
    // future gives a negative number, which the first test catches as "just now".
    const qint64 seconds = (now.microsSinceEpoch / 1000 - when.toMSecsSinceEpoch()) / 1000;
    if (seconds < 60)
        return trId("time.justNow");
    if (seconds < 3600)
        return trId("time.minutesAgo", {QString::number(seconds / 60)});
    // Days are tested before hours, so what remains lies between 3600 and 86399 seconds, 1 to 23
    // hours. Divisions round down: 5400 seconds read as 1 hour, 172799 as 1 day.
    if (seconds >= 86400)
        return trId("time.daysAgo", {QString::number(seconds / 86400)});
    return trId("time.hoursAgo", {QString::number(seconds / 3600)});
}

// Only the active state goes on to show numbers, the document's revision and the count of remote
// values.
QString remoteFlagsStatusLabel(const RemoteFlagsStatus& status) {
    switch (status.state) {
    case RemoteFlagsState::unavailable:
        return trId("settings.diagnostics.flagsNotUsed");
    case RemoteFlagsState::disabled:
        return trId("settings.diagnostics.flagsNotEnabled");
    case RemoteFlagsState::noDocument:
        return trId("settings.diagnostics.flagsNoFile");
    case RemoteFlagsState::active:
        break;
    }
    return trId("settings.diagnostics.flagsStatus",
                {QString::number(status.rev), QString::number(status.remoteCount)});
}

QString formatDateTimeShort(qint64 ms) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate date = at.date();
    const QTime time = at.time();
    return twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day()) + QLatin1Char(' ') +
           twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute()) +
           QLatin1Char(':') + twoDigits(time.second());
}

// Puts the year before the short form. Both convert the same `ms` to local time, so year and day
// agree around New Year.
QString formatDateTimeFull(qint64 ms) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return QString::number(at.date().year()) + QLatin1Char('-') + formatDateTimeShort(ms);
}

// Names must match in full and in case. A reason in neither list, including an unknown one, is
// "muted".
QString reasonSeverity(const QString& reasonName) {
    static const QStringList errors{QStringLiteral("CRASH_NATIVE"), QStringLiteral("CRASH"),
                                    QStringLiteral("SIGNALED"),
                                    QStringLiteral("INITIALIZATION_FAILURE"),
                                    QStringLiteral("DEPENDENCY_DIED")};
    static const QStringList warnings{QStringLiteral("ANR"), QStringLiteral("LOW_MEMORY"),
                                      QStringLiteral("EXCESSIVE_RESOURCE_USAGE")};
    if (errors.contains(reasonName))
        return QStringLiteral("error");
    if (warnings.contains(reasonName))
        return QStringLiteral("warning");
    return QStringLiteral("muted");
}

QString shareCountdownText(int remainingSeconds) {
    // Clamped before the division, because the remainder of a negative number is negative in C++.
    // Then 125 gives "2:05" and -5 gives "0:00". Minutes are not capped: 3661 gives "61:01".
    const int seconds = std::max(0, remainingSeconds);
    return QString::number(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

// Only a built-in is named by its id; one without a fixed name shows the id itself.
QString danmakuServerTitle(const DanmakuServerEntry& entry) {
    const DanmakuServerRow& server = entry.server;
    if (!server.isBuiltin)
        return server.name;
    // The built-ins' names read the same in every language.
    if (server.id == u"dandanplay")
        return QStringLiteral("弹弹play");
    if (server.id == u"danmu_api")
        return QStringLiteral("弹幕聚合");
    return server.id;
}

QString danmakuServerSubtitle(const DanmakuServerEntry& entry) {
    // Built-ins leave before the status is looked at, so a credential badge can appear only on a
    // user's server.
    if (entry.server.isBuiltin)
        return trId("danmaku.servers.builtIn");
    switch (entry.status) {
    case CredentialStatus::unavailable:
        return entry.server.baseUrl + QStringLiteral(" · ") + trId("credentials.badge.unavailable");
    // Both cases ask the user for the same thing, to enter the value again, so they share one
    // text.
    case CredentialStatus::needsReentry:
    case CredentialStatus::rejectedByServer:
        return entry.server.baseUrl + QStringLiteral(" · ") + trId("credentials.form.needsReentry");
    case CredentialStatus::ok:
    case CredentialStatus::pending:
        break;
    }
    return entry.server.baseUrl;
}

} // namespace kestro
