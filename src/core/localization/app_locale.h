#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kestro {

// The interface languages, English first: it is the base locale.
enum class AppLocale { en, zh };

// The language tag of a locale: its language code alone ("en", "zh").
QString toWire(AppLocale locale);
// Exact tag match only; "zh-CN" is not a tag of ours.
std::optional<AppLocale> appLocaleFromWire(const QString& tag);

// The preference that holds the interface language: absent or "system" follows the device,
// otherwise a locale's tag.
inline const QString kAppLocalePreference = QStringLiteral("app_locale");
inline const QString kSystemLocaleChoice = QStringLiteral("system");

// The locale a stored choice fixes, or nothing when it follows the device (absent or
// "system"). Only an exact tag names a locale; any other value fixes English.
std::optional<AppLocale> fixedLocaleOf(const std::optional<QString>& stored);

namespace AppLocaleUtils {
inline constexpr AppLocale baseLocale = AppLocale::en;
inline constexpr AppLocale supportedLocales[] = {AppLocale::en, AppLocale::zh};

// Resolves a language tag ("zh-Hant-TW", "zh_CN", "fr") to a supported locale: a language of
// "zh" gives Chinese, every other language, or a tag that does not parse, English.
AppLocale parseLanguageTag(const QString& tag);
// The device's language from its preferred languages, most preferred first.
AppLocale fromDeviceLanguages(const QStringList& preferred);
} // namespace AppLocaleUtils

} // namespace kestro
