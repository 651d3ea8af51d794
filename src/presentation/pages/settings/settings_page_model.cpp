/*
 * Serves the settings page's rows by reading their values from the registry's holders on demand
 * and writing choices back through those same holders. start() funnels the holders' signals into
 * the single changed() signal, at which QML reads the properties again. A toggle negates the
 * holder's current state and spawns the store. A menu or the language dialog runs as a spawned
 * coroutine that opens it, waits for the answer and stores it, so the invoked method itself
 * returns at once. Since no value is cached here, a row only moves when its holder reports the
 * change.
 */
#include "presentation/pages/settings/settings_page_model.h"

#include "core/localization/locale_notifier.h"
#include "core/localization/texts.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "domain/tag/tag_manager.h"
#include "domain/tag/tag_providers.h"
#include "presentation/pages/settings/credential_settings.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/settings/url_opener.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library_providers.h"
#include "presentation/providers/settings_providers.h"
#include "presentation/theme/theme_notifier.h"
#include "presentation/widgets/media/danmaku_switch.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kSettingsPageTag = QStringLiteral("SettingsPage");

// The speed menus sit on the surface colour rather than the menu's usual card colour.
QColor surfaceColor(ProviderContainer& c) {
    // fromRgba keeps the alpha channel, which the QColor constructor for a QRgb would ignore.
    return QColor::fromRgba(c.read(themeProvider).state().themeData.surface);
}

} // namespace

// Connects nothing yet: until start() runs, the getters answer but changed() is not sent for a
// holder's change.
SettingsPageModel::SettingsPageModel(QObject* parent) : QObject(parent) {}

// Looked up afresh on each call instead of being stored, so the model holds no registry pointer of
// its own.
ProviderContainer& SettingsPageModel::container() const {
    return registryOf(this);
}

void SettingsPageModel::start() {
    // A second call would connect the holders again, and one change would then emit changed()
    // twice.
    if (started_)
        return;
    started_ = true;
    ProviderContainer& c = container();
    const auto redraw = [this] { emit changed(); };
    // Passing `this` as the context ends the connections with the model, so the lambda's captured
    // pointer is not used after destruction.
    connect(&c.read(settingsProvider), &NotifierBase::changed, this, redraw);
    connect(&c.read(danmakuEnabledProvider), &NotifierBase::changed, this, redraw);
    connect(&c.read(tagManagerProvider), &NotifierBase::changed, this, redraw);
    // The tables switch before the locale holder publishes, so C++ texts are read anew then.
    connect(&c.read(localeNotifierProvider), &NotifierBase::changed, this, redraw);
    // The vault reports through its own signal, not through NotifierBase::changed as the holders
    // around it do.
    connect(&c.read(credentialVaultProvider), &CredentialVault::statusChanged, this, redraw);
    connect(&c.read(credentialsMigrationNoticePendingProvider), &NotifierBase::changed, this,
            redraw);
    // Bindings may have read their values before the connections stood. This makes them read once
    // more, so a change in between is not missed.
    emit changed();
}

bool SettingsPageModel::resumePlayback() const {
    return container().read(settingsProvider).state().resumePlayback;
}

// The qualification is needed: inside the class the plain name finds this member, which takes no
// argument, and hides the free function.
QString SettingsPageModel::speedText() const {
    return kestro::speedText(container().read(settingsProvider).state().defaultPlaybackSpeed);
}

bool SettingsPageModel::speedBoostEnabled() const {
    return container().read(settingsProvider).state().longPressSpeedBoostEnabled;
}

// Formatted by the same free function as the speed, so a multiplier of 2 also reads "2.0x".
QString SettingsPageModel::multiplierText() const {
    return kestro::speedText(
        container().read(settingsProvider).state().longPressSpeedBoostMultiplier);
}

// This switch has a holder of its own and is not part of the settings state, which is why start()
// follows that holder separately.
bool SettingsPageModel::danmakuEnabled() const {
    return container().read(danmakuEnabledProvider).state();
}

bool SettingsPageModel::autoSkipIntro() const {
    return container().read(settingsProvider).state().autoSkipIntro;
}

bool SettingsPageModel::autoSkipCredits() const {
    return container().read(settingsProvider).state().autoSkipCredits;
}

// The count is narrowed to int for tagCountText. It follows tag edits because start() listens to
// the tag manager.
QString SettingsPageModel::tagsText() const {
    return tagCountText(static_cast<int>(container().read(tagManagerProvider).state().tags.size()));
}

// When the vault has no summary yet, the label is the "checking" text. The vault's statusChanged
// later brings the real one.
QString SettingsPageModel::credentialLabel() const {
    return credentialStorageLabel(container().read(credentialVaultProvider).status().summary());
}

bool SettingsPageModel::credentialNoticePending() const {
    return container().read(credentialsMigrationNoticePendingProvider).state();
}

QString SettingsPageModel::languageText() const {
    return languageRowText(container().read(localeNotifierProvider).state());
}

// The provider yields the enum itself, not a holder with a state. The property is CONSTANT, so
// changed() does not make QML read it again. With no default label, a compiler that warns about
// unhandled enumerators can point here when a kind is added.
QString SettingsPageModel::updateKind() const {
    switch (container().read(updateSettingsKindProvider)) {
    case UpdateSettingsKind::sparkle:
        return QStringLiteral("sparkle");
    case UpdateSettingsKind::apk:
        return QStringLiteral("apk");
    case UpdateSettingsKind::none:
        break;
    }
    return QStringLiteral("none");
}

// The number is fixed at build time but the text around it is translated, so the property still
// has to follow changed() when the language switches.
QString SettingsPageModel::versionText() const {
    return trId("app.version", {QStringLiteral(KESTRO_VERSION)});
}

// The next value comes from the holder's state at the time of the call, not from what the page
// shows. Nothing is emitted here: the row redraws when the settings holder reports its change.
void SettingsPageModel::toggleResumePlayback() {
    SettingsNotifier& settings = container().read(settingsProvider);
    spawn(settings.setResumePlayback(!settings.state().resumePlayback), kSettingsPageTag);
}

void SettingsPageModel::toggleSpeedBoost() {
    SettingsNotifier& settings = container().read(settingsProvider);
    spawn(settings.setLongPressSpeedBoostEnabled(!settings.state().longPressSpeedBoostEnabled),
          kSettingsPageTag);
}

void SettingsPageModel::toggleAutoSkipIntro() {
    SettingsNotifier& settings = container().read(settingsProvider);
    spawn(settings.setAutoSkipIntro(!settings.state().autoSkipIntro), kSettingsPageTag);
}

void SettingsPageModel::toggleAutoSkipCredits() {
    SettingsNotifier& settings = container().read(settingsProvider);
    spawn(settings.setAutoSkipCredits(!settings.state().autoSkipCredits), kSettingsPageTag);
}

void SettingsPageModel::toggleDanmaku() {
    ProviderContainer& c = container();
    const bool next = !c.read(danmakuEnabledProvider).state();
    // The lambda captures nothing and takes what it needs as parameters, because parameters are
    // copied into the coroutine's frame while captures would die with the temporary lambda at the
    // end of this statement. It also turns the Task<bool> into a Task<> by dropping the result.
    spawn([](ProviderContainer& ref, bool enabled) -> QCoro::Task<> {
        QCoro::Task<bool> switching = setDanmakuEnabled(ref, enabled);
        co_await std::move(switching);
    }(c, next), kSettingsPageTag);
}

void SettingsPageModel::openDanmakuServers() {
    // A plain page on the navigator: the route table has no path for it.
    container().read(routerProvider)
        .pushPage(RouteComponent::ofType(QStringLiteral("DanmakuServersPage")));
}

void SettingsPageModel::openSpeedMenu() {
    spawn(pickSpeed(), kSettingsPageTag);
}

// Everything that needs the model is fetched before the wait. After it only the holder's pointer
// and the answer are used, so the rest of the coroutine does not touch `this` even if the page
// closed while the menu was open.
QCoro::Task<> SettingsPageModel::pickSpeed() {
    ProviderContainer* c = &container();
    SettingsNotifier* settings = &c->read(settingsProvider);
    QList<TVMenuEntry> entries = speedMenuEntries(settings->state().defaultPlaybackSpeed);
    QCoro::Task<std::optional<QVariant>> menu =
        showTVMenu(c->read(routerProvider), std::move(entries),
                   trId("settings.playbackSpeed.dialogTitle"), surfaceColor(*c));
    const std::optional<QVariant> chosen = co_await std::move(menu);
    // No value means the menu closed without a choice, and the stored speed stays as it was.
    if (!chosen)
        co_return;
    // The answer is the chosen entry's `value`, a double put there by speedMenuEntries, so "1.25x"
    // comes back as 1.25 without parsing its label.
    QCoro::Task<> storing = settings->setDefaultPlaybackSpeed(chosen->toDouble());
    co_await std::move(storing);
}

void SettingsPageModel::openMultiplierMenu() {
    spawn(pickMultiplier(), kSettingsPageTag);
}

// Works as pickSpeed does, with the same rule of not touching `this` after the wait. Only the
// entries, the title and the setter differ.
QCoro::Task<> SettingsPageModel::pickMultiplier() {
    ProviderContainer* c = &container();
    SettingsNotifier* settings = &c->read(settingsProvider);
    QList<TVMenuEntry> entries =
        multiplierMenuEntries(settings->state().longPressSpeedBoostMultiplier);
    QCoro::Task<std::optional<QVariant>> menu =
        showTVMenu(c->read(routerProvider), std::move(entries),
                   trId("settings.gestureControls.speedBoost.multiplier.dialogTitle"),
                   surfaceColor(*c));
    const std::optional<QVariant> chosen = co_await std::move(menu);
    if (!chosen)
        co_return;
    QCoro::Task<> storing = settings->setLongPressSpeedBoostMultiplier(chosen->toDouble());
    co_await std::move(storing);
}

void SettingsPageModel::openLanguageDialog() {
    spawn(pickLanguage(), kSettingsPageTag);
}

// Opens the language dialog, waits for it to close and stores the answer. As in the menus, the
// model is not used after the wait, only the locale holder.
QCoro::Task<> SettingsPageModel::pickLanguage() {
    ProviderContainer* c = &container();
    LocaleNotifier* locale = &c->read(localeNotifierProvider);
    QVariantList choices;
    for (const LocaleChoice& choice : LocaleNotifier::availableLocales()) {
        // QML gets plain maps. `tag` is the wire form of the locale, the key by which the dialog's
        // answer is turned back into a locale below.
        choices.append(QVariantMap{{QStringLiteral("name"), choice.displayName},
                                   {QStringLiteral("flag"), choice.flag},
                                   {QStringLiteral("tag"), toWire(choice.locale)}});
    }
    // A reference into the holder, read only before the wait: the holder's state may be another
    // one by the time the dialog closes.
    const LocaleState& state = locale->state();
    // While the app follows the system no language is marked, whichever it resolved to.
    const QString current = state.followsSystem ? kSystemLocaleChoice : toWire(state.locale);
    AppRoute* dialog = c->read(routerProvider)
                           .openModal(RouteComponent::ofType(
                               QStringLiteral("LanguageDialog"),
                               {{QStringLiteral("choices"), choices},
                                {QStringLiteral("current"), current}}));
    // Without a route there is no completion to wait for.
    if (!dialog)
        co_return;
    // The future is held as a local, so nothing after the wait reaches through `dialog`, whose
    // route has ended by then.
    const SharedFuture<QVariant> closed = dialog->completion();
    const QVariant answer = co_await closed;
    const QString tag = answer.toString();
    // The system choice is tested first, being a marker and not a locale. An answer that is
    // neither the marker nor a tag appLocaleFromWire accepts stores nothing, and the language
    // stays.
    if (tag == kSystemLocaleChoice) {
        QCoro::Task<> storing = locale->useSystemLocale();
        co_await std::move(storing);
    } else if (const std::optional<AppLocale> chosen = appLocaleFromWire(tag)) {
        QCoro::Task<> storing = locale->setLocale(*chosen);
        co_await std::move(storing);
    }
}

void SettingsPageModel::openTags() {
    container().read(routerProvider).push(QStringLiteral("/tags"));
}

void SettingsPageModel::openCredentialStorage() {
    container().read(routerProvider)
        .openModal(RouteComponent::ofType(QStringLiteral("CredentialStorageDialog")));
}

// The flow is given the registry, not the model, so it does not depend on this page object while
// it waits.
void SettingsPageModel::resetCredentials() {
    spawn(confirmAndResetSavedCredentials(container()), kSettingsPageTag);
}

// The version text is made when the dialog opens and handed over as a value.
void SettingsPageModel::openAbout() {
    container().read(routerProvider)
        .openModal(RouteComponent::ofType(QStringLiteral("AboutDialog"),
                                          {{QStringLiteral("versionText"), versionText()}}));
}

void SettingsPageModel::openLicences() {
    container().read(routerProvider).push(QStringLiteral("/settings/licenses"));
}

// A build whose support address is blank yields no URL, and openLink then shows the failure text
// instead of opening anything.
void SettingsPageModel::openFeedback() {
    openLink(feedbackUrl(supportEmail()));
}

// Uses the locale in effect, which is also set while the app follows the system, so a system in
// Chinese leads to the Chinese page.
void SettingsPageModel::openPrivacyPolicy() {
    openLink(privacyPolicyUrl(privacyBaseUrl(),
                              container().read(localeNotifierProvider).state().locale));
}

void SettingsPageModel::openLink(const std::optional<QUrl>& url) {
    const UrlOpener& opener = UrlOpener::instance();
    // The order matters: `url` must be known to hold a value before it is dereferenced. A missing
    // URL and one the opener declines end in the same snack bar.
    if (url && opener.canOpen(*url)) {
        opener.open(*url);
        return;
    }
    // There is no failure text of the privacy link's own.
    container().read(routerProvider)
        .snackBars()
        .show({.text = trId("settings.feedback.openFailed"), .floating = true});
}

} // namespace kestro
