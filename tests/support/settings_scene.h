#pragma once

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "domain/playback/player_media_item.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "presentation/pages/settings/url_opener.h"
#include "presentation/pages/source_setup/media_server_form_registry.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "router/app_router.h"
#include "router/route_pages.h"
#include "router/snack_bar_queue.h"
#include "support/app_player_session.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "support/x_keyboard.h"
#include "toolkit/state/scoped_instance.h"

#include <X11/keysym.h>

namespace kestro::test {

using namespace std::chrono_literals;

// The settings page in the app's root view over the app's real registry: a preferences file
// and a library file of the test's own, the vault over the keystore plug-in (its file
// fallback: no Secret Service answers), the comment servers over both when asked, the built
// pages, scripted view timers and a link opener that records instead of starting a browser.
class SettingsFixture : public TempDirTest {
protected:
    SettingsFixture() { build(); }
    // With the comment servers' slots filled too, for the tests of their page.
    explicit SettingsFixture(bool withCommentServers) : withCommentServers_(withCommentServers) {
        build();
    }

    // A second registry over the same files, as a restart of the app would make.
    void restart() {
        app.reset();
        parts.reset();
        build();
    }

    QString prefsPath() const { return temp.filePath(QStringLiteral("prefs.json")); }
    // What the preferences file holds once every write has landed.
    nlohmann::ordered_json storedPrefs() {
        runTask(store->settle());
        QFile file(prefsPath());
        if (!file.open(QIODevice::ReadOnly))
            return nlohmann::ordered_json::object();
        return nlohmann::ordered_json::parse(file.readAll().toStdString());
    }

    ProviderContainer& container() { return app->container(); }

    // Gives the window the X server's keyboard, as a window manager would on a click.
    bool takeKeyboard() {
        if (!keyboard.usable()) {
            ADD_FAILURE() << "no X server with the XTEST extension";
            return false;
        }
        keyboard.focus(app->window());
        return processEventsUntil([&] { return QGuiApplication::focusWindow() == &app->window(); });
    }
    // A key typed through the X server; its events arrive on the window's connection.
    void tap(unsigned long keysym) {
        keyboard.key(keysym, true);
        keyboard.key(keysym, false);
        processEventsUntil([] { return false; }, 60ms);
    }
    // Taps `keysym` until the named item has the focus. A question settles its focus before it
    // takes an arrow, and on a loaded machine that can come after the first tap.
    bool movedTo(unsigned long keysym, const QString& objectName) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            tap(keysym);
            if (processEventsUntil([&] { return app->focused() == objectName.toStdString(); },
                                   1s))
                return true;
        }
        ADD_FAILURE() << "focus on " << app->focused() << ", not " << objectName.toStdString();
        return false;
    }
    // Waits until the named item has the focus; a test failure names where it is otherwise.
    bool focusedOn(const QString& objectName) {
        const bool reached =
            processEventsUntil([&] { return app->focused() == objectName.toStdString(); }, 2s);
        if (!reached)
            ADD_FAILURE() << "focus on " << app->focused() << ", not " << objectName.toStdString();
        return reached;
    }
    // Past a button's guard after it took the focus, then select.
    void choose() {
        timers.advance(500ms);
        tap(XK_Return);
    }
    // Text typed key by key through the X server.
    void type(const char* text) {
        keyboard.type(text);
        processEventsUntil([] { return false; }, 60ms);
    }

    QQuickItem* openSettings() {
        app->router().goToSettings();
        QQuickItem* page = nullptr;
        if (!processEventsUntil([&] {
                page = item("settingsPage");
                return page != nullptr && page->isVisible();
            })) {
            ADD_FAILURE() << "no settings page";
            return nullptr;
        }
        processEventsFor(50ms);
        return page;
    }
    QQuickItem* item(const QString& objectName) {
        return findVisualItem(app->window().contentItem(), objectName);
    }
    // Moves the keyboard focus to the named item, as a pointer tap would.
    void focus(const QString& objectName) {
        if (QQuickItem* found = item(objectName))
            found->forceActiveFocus();
        else
            ADD_FAILURE() << "no item " << objectName.toStdString();
    }
    bool shows(const QString& objectName) {
        const bool shown = processEventsUntil([&] {
            QQuickItem* found = item(objectName);
            return found && found->isVisible();
        });
        if (!shown)
            ADD_FAILURE() << "not shown: " << objectName.toStdString();
        return shown;
    }
    QString textOf(const QString& objectName, const char* property = "text") {
        QQuickItem* found = item(objectName);
        return found ? found->property(property).toString() : QStringLiteral("<none>");
    }
    QString subtitleOf(const QString& row) { return textOf(row, "subtitle"); }
    SnackBarRequest snack() { return app->router().snackBars().current(); }
    bool showsSnack(const QString& text) {
        const bool shown = processEventsUntil([&] { return snack().text == text; });
        if (!shown)
            ADD_FAILURE() << "snack bar: " << snack().text.toStdString();
        return shown;
    }
    // Every text the page shows, with the item's name when it is empty or reads as a text id.
    QStringList badTexts(QQuickItem* root) {
        QStringList bad;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (!at->isVisible())
                return;
            if (at->metaObject()->indexOfProperty("text") >= 0 &&
                QString::fromLatin1(at->metaObject()->className()).startsWith("QQuickText")) {
                const QString text = at->property("text").toString();
                static const QRegularExpression id(QStringLiteral("^[a-z]+(\\.[A-Za-z]+)+$"));
                if (text.trimmed().isEmpty() || id.match(text).hasMatch())
                    bad << (at->parentItem() ? at->parentItem()->objectName() : QString()) + ":" + text;
            }
            for (QQuickItem* child : at->childItems())
                walk(child);
        };
        walk(root);
        return bad;
    }
    QStringList routeNames() {
        QStringList names;
        for (AppRoute* route : app->router().routes())
            names << route->name();
        return names;
    }

    XKeyboard keyboard;
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    std::vector<QUrl> opened;
    bool openerAnswers = true;
    ScopedInstance<UrlOpener> opener{UrlOpener(isOpenableLink, [this](const QUrl& url) {
        opened.push_back(url);
        return openerAnswers;
    })};
    ScopedInstance<DeviceLanguagesSource> languages{
        DeviceLanguagesSource{[] { return QStringList{QStringLiteral("en-US")}; }}};
    // The session bus whose Secret Service the keystore asks; none answers without one.
    std::optional<QByteArray> busAddress;
    PreferencesStore* store = nullptr;
    // The keystore and library the app's registry reads; they outlive it.
    std::optional<MediaServerFormRegistry> parts;
    std::optional<AppViewFixture> app;

private:
    bool withCommentServers_ = false;

    void build() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        app.emplace();
        parts.emplace(temp, app->container());
        if (busAddress)
            parts->env.set("DBUS_SESSION_BUS_ADDRESS", *busAddress);
        ProviderContainer& c = app->container();
        c.provide(routerProvider, unowned(app->router()));
        auto prefs = runTask(PreferencesStore::open(prefsPath()));
        store = prefs.get();
        c.provide(sharedPreferencesProvider, std::shared_ptr<PreferencesStore>(std::move(prefs)));
        attachBuiltPages(app->router());
        runTask(c.read(credentialVaultProvider).open().wait());
        if (withCommentServers_)
            installDanmaku(c);
    }
};

// The same with the registry's real player session, for the checks that need a clip playing.
class SettingsPlaybackFixture : public SettingsFixture {
protected:
    // Opens a clip of `length` made by ffmpeg on the player page; true once it has played past
    // half a second. The page's own timers run on the fixture's scripted ones: they go with the
    // wall clock here.
    std::chrono::microseconds position() { return player->notifier().state().position; }
    bool playClip(std::chrono::seconds length) {
        if (!player)
            player.emplace(*app);
        const QString clip = ClipMaker(app->temp().path())
                                 .make(ClipPlan{.duration = length}, QStringLiteral("clip.mkv"));
        app->router().goToPlayer(QVariant::fromValue(PlayerMediaItem(
            clip, QStringLiteral("Clip"), std::nullopt, clip, PlayerMediaItem::Extras{})));
        return processEventsUntil([&] {
            timers.advance(20ms);
            return position() > 500ms;
        }, 20s);
    }

    std::optional<AppPlayerSession> player;
};

} // namespace kestro::test
