#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "core/localization/app_locale.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class PreferencesStore;

struct LocaleState {
    // The language the interface shows.
    AppLocale locale = AppLocaleUtils::baseLocale;
    // The choice is to follow the device's language.
    bool followsSystem = false;

    bool operator==(const LocaleState&) const = default;
};

// One entry of the language dialog. The names read the same in both languages.
struct LocaleChoice {
    QString displayName;
    QString flag;
    AppLocale locale;

    bool operator==(const LocaleChoice&) const = default;
};

// The user's choice of interface language. It alone writes "app_locale"; each choice is
// stored first, and only a stored choice switches the tables and is published.
class LocaleNotifier : public Notifier<LocaleState> {
public:
    // The first state follows the stored choice without switching anything.
    explicit LocaleNotifier(PreferencesStore& store, QObject* parent = nullptr);

    // Stores the locale's tag, makes it current and stops following the device. A failed
    // write is the caller's error: nothing switches.
    QCoro::Task<> setLocale(AppLocale locale);
    // Stores "system" and makes the device's language of this moment current. Later device
    // changes are not followed until the next start.
    QCoro::Task<> useSystemLocale();

    // English, then Simplified Chinese.
    static QList<LocaleChoice> availableLocales();

private:
    PreferencesStore& store_;
};

// The app's one locale notifier, over the preferences store of the registry.
extern const Provider<LocaleNotifier> localeNotifierProvider;

} // namespace kestro
