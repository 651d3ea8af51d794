#include "core/localization/app_locale.h"

#include <QRegularExpression>

namespace kestro {

QString toWire(AppLocale locale) {
    switch (locale) {
    case AppLocale::en:
        return QStringLiteral("en");
    case AppLocale::zh:
        return QStringLiteral("zh");
    }
    return QStringLiteral("en");
}

std::optional<AppLocale> appLocaleFromWire(const QString& tag) {
    for (AppLocale locale : AppLocaleUtils::supportedLocales) {
        if (toWire(locale) == tag)
            return locale;
    }
    return std::nullopt;
}

std::optional<AppLocale> fixedLocaleOf(const std::optional<QString>& stored) {
    if (!stored || *stored == kSystemLocaleChoice)
        return std::nullopt;
    return appLocaleFromWire(*stored).value_or(AppLocaleUtils::baseLocale);
}

namespace AppLocaleUtils {

AppLocale parseLanguageTag(const QString& tag) {
    // language, then an optional script and an optional region, joined by "-" or "_"
    static const QRegularExpression pattern(QStringLiteral(
        "^([A-Za-z]{2,8})(?:[-_]([A-Za-z]{4}))?(?:[-_]([A-Za-z]{2}|[0-9]{3}))?(?:[-_].*)?$"));
    const auto match = pattern.match(tag.trimmed());
    if (!match.hasMatch())
        return baseLocale;
    const QString language = match.captured(1).toLower();
    // A supported locale has neither script nor region, so an exact match and a language
    // match pick the same locale: the first whose language code is the device's.
    for (AppLocale locale : supportedLocales) {
        if (toWire(locale) == language)
            return locale;
    }
    return baseLocale;
}

AppLocale fromDeviceLanguages(const QStringList& preferred) {
    if (preferred.isEmpty())
        return baseLocale;
    return parseLanguageTag(preferred.first());
}

} // namespace AppLocaleUtils

} // namespace kestro
