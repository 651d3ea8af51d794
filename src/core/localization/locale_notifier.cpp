/*
 * Keeps the chosen interface language in the preferences store, in LocaleSettings and in the
 * published state. A choice passes through them in that order, so a write that throws leaves the
 * tables and the state as they were. The first state is worked out from the store alone, and the
 * provider builds the notifier over the registry's store.
 */
#include "core/localization/locale_notifier.h"

#include <QPointer>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"

namespace kestro {

namespace {

LocaleState initialState(const PreferencesStore& store) {
    const auto fixed = fixedLocaleOf(store.getString(kAppLocalePreference));
    if (!fixed)
        return {AppLocaleUtils::fromDeviceLanguages(LocaleSettings::deviceLanguages()), true};
    return {*fixed, false};
}

} // namespace

LocaleNotifier::LocaleNotifier(PreferencesStore& store, QObject* parent)
    : Notifier<LocaleState>(initialState(store), parent), store_(store) {}

QCoro::Task<> LocaleNotifier::setLocale(AppLocale locale) {
    // The notifier can be destroyed while the write is pending; after the await, no member may be
    // touched until this pointer is checked.
    QPointer<LocaleNotifier> self(this);
    co_await store_.setString(kAppLocalePreference, toWire(locale));
    if (!self)
        co_return;
    LocaleSettings::instance().setLocale(locale);
    publish({locale, false});
}

QCoro::Task<> LocaleNotifier::useSystemLocale() {
    QPointer<LocaleNotifier> self(this);
    co_await store_.setString(kAppLocalePreference, kSystemLocaleChoice);
    if (!self)
        co_return;
    const AppLocale device = AppLocaleUtils::fromDeviceLanguages(LocaleSettings::deviceLanguages());
    // Using setLocale() instead of useDeviceLocale() leaves followsDevice() false.
    LocaleSettings::instance().setLocale(device);
    publish({device, true});
}

QList<LocaleChoice> LocaleNotifier::availableLocales() {
    return {
        {QStringLiteral("English"), QStringLiteral("🇺🇸"), AppLocale::en},
        {QStringLiteral("简体中文"), QStringLiteral("🇨🇳"), AppLocale::zh},
    };
}

const Provider<LocaleNotifier> localeNotifierProvider{
    "localeNotifierProvider", [](ProviderContainer& container) {
        return std::make_shared<LocaleNotifier>(container.read(sharedPreferencesProvider));
    }};

} // namespace kestro
