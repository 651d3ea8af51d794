/*
 * Sends real key presses to the settings page and checks the outcome on screen (focus, texts,
 * visible rows), in the stored preferences, and on disk and in the database. A test first prepares
 * whatever the page reads when it opens, then opens the page, focuses a row, taps keys and waits
 * with processEventsUntil until the result can be seen. Dialogs are tracked through the route
 * count: two routes are the home and the settings page, a third is a dialog on top. Preferences
 * outlive restart(), which is how the tests tell a stored value from one merely shown.
 */
#include <QDateTime>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlExpression>
#include <QRegularExpression>
#include <sys/mount.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "core/localization/locale_notifier.h"
#include "core/logging/file_log_service.h"
#include "data/database/app_meta_store.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/engine_log_settings.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/database_providers.h"
#include "domain/history/history_providers.h"
#include "domain/tag/tag_manager.h"
#include "domain/tag/tag_providers.h"
#include "domain/thumbnail/network_thumbnail_service.h"
#include "domain/thumbnail/smb_thumbnail_service.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "presentation/providers/library/library_fakes.h"
#include "support/settings_scene.h"
#include "presentation/providers/settings_providers.h"
#include "support/x_keyboard.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace kestro::test {
namespace {

using json = nlohmann::ordered_json;

// The rows of the page from top to bottom, as a user walks them with the arrows.
const QStringList kRows = {
    "settingsResumePlayback", "settingsPlaybackSpeed",     "settingsSpeedBoost",
    "settingsSpeedBoostMultiplier", "settingsDanmaku",     "settingsDanmakuServers",
    "settingsAutoSkipIntro",
    "settingsAutoSkipCredits", "settingsManageTags",       "settingsCache",
    "settingsCredentialStorage", "settingsResetCredentials", "settingsLogs",
    "settingsLanguage",        "settingsAbout",            "settingsFeedback",
    "settingsLicenses",        "settingsPrivacy",
};

// The page driven through the X server's own keys on a display of its own.
class SettingsPageTest : public SettingsFixture {
protected:
    // Opens the page before taking the keyboard, so that the keys tapped afterwards reach it.
    // Returns the page item, which walk() needs for its search for bad texts.
    QQuickItem* start() {
        QQuickItem* page = openSettings();
        takeKeyboard();
        return page;
    }
    // Opens the row's question and leaves it by its Cancel button, then by the back key:
    // each time only the page stays.
    void dismissEachWay(const QString& row, const QString& dialog, const QString& cancel) {
        // The button goes first, the back key second. Both passes start from the row again because
        // the first one has closed the dialog.
        for (const bool byButton : {true, false}) {
            focus(row);
            tap(XK_Return);
            // A failed ASSERT returns from this helper only; the calling test carries on with its
            // next line.
            ASSERT_TRUE(shows(dialog));
            ASSERT_TRUE(focusedOn(cancel)) << "Cancel is focused first";
            if (byButton)
                choose();
            else
                tap(XK_Escape);
            // Back to two routes means that the dialog is gone and the page under it is still
            // open.
            ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));
        }
    }
    // Expects every row of kRows to be visible: a hidden one, such as the multiplier with the
    // boost off, is passed over by the arrows and breaks the order. Leaves the page in the given
    // language.
    void walk(QQuickItem* page, AppLocale locale);
};

// Down through every row and back up, one focus each, in order; no text shows empty or as its
// id.
void SettingsPageTest::walk(QQuickItem* page, AppLocale locale) {
    // The language change runs to its end first, then the page gets 50 ms to redraw its texts
    // before they are judged.
    runTask(container().read(localeNotifierProvider).setLocale(locale));
    processEventsFor(50ms);
    // Scrolls the list back to its top, so that the walk begins at the same place whatever was
    // focused before.
    item("settingsList")->setProperty("contentY", 0);
    focus("settingsResumePlayback");
    ASSERT_TRUE(focusedOn(kRows.first()));
    // Starts at 1 because row 0 already has the focus: the 18 rows take 17 presses of Down.
    for (qsizetype i = 1; i < kRows.size(); ++i) {
        tap(XK_Down);
        ASSERT_TRUE(focusedOn(kRows.at(i))) << "down " << i;
    }
    // The last row holds the focus here, so the way back starts one above it, at index 16, and
    // ends on row 0. The index has to be signed: the loop ends when it drops to -1.
    for (qsizetype i = kRows.size() - 2; i >= 0; --i) {
        tap(XK_Up);
        ASSERT_TRUE(focusedOn(kRows.at(i))) << "up " << i;
    }
    // Searches the texts once per language, after the whole walk; the locale in the message tells
    // which pass failed.
    EXPECT_EQ(badTexts(page), QStringList{}) << toWire(locale).toStdString();
}

// The remote's keys from the home page: its gear reached by the arrows, select (XK_Select, which
// the X server's map binds to no key of its own here) opening the settings, the walk in both
// languages, and the back key (XF86XK_Back) returning to the home with the gear focused again.
TEST_F(SettingsPageTest, FromTheHomeGearTheArrowsWalkEveryRowInBothLanguagesAndBackCloses) {
    // Gives the home an empty watch history. It is provided before the route is opened, so the
    // home finds it on its first read.
    container().provide(continueWatchingProvider,
                        std::make_shared<ValueNotifier<std::vector<HistoryItem>>>());
    app->router().go("/");
    ASSERT_TRUE(shows("homeSettingsButton"));
    ASSERT_TRUE(takeKeyboard());
    processEventsFor(100ms);
    // Up to three Ups, then up to three Rights, ending as soon as the gear has the focus. Running
    // out of presses is not an error here; the assertion after the loop reports it.
    for (int i = 0; i < 6 && app->focused() != "homeSettingsButton"; ++i)
        tap(i < 3 ? XK_Up : XK_Right);
    ASSERT_TRUE(focusedOn("homeSettingsButton"));
    timers.advance(500ms);
    tap(XK_Select);
    QQuickItem* page = nullptr;
    // The wait also fills in page for the walk below. While the page does not exist, item() gives
    // null and the visibility is not asked for.
    ASSERT_TRUE(processEventsUntil([&] { return (page = item("settingsPage")) && page->isVisible(); }))
        << "select on the gear";
    ASSERT_TRUE(focusedOn("settingsResumePlayback"));
    // Chinese has to come last: the texts checked right after the loop are read in the language
    // the last walk left behind.
    for (const AppLocale locale : {AppLocale::en, AppLocale::zh})
        walk(page, locale);
    EXPECT_EQ(textOf("settingsTitle"), "设置");
    EXPECT_EQ(subtitleOf("settingsManageTags"), "0 标签");
    EXPECT_EQ(subtitleOf("settingsAbout"), "1.0.0 版本");
    EXPECT_EQ(item("settingsCheckUpdates"), nullptr) << "nothing shows the Update section on this build";

    // Select toggles the focused row as Return does.
    focus("settingsResumePlayback");
    tap(XK_Select);
    // The switch starts on, so a single toggle has to store false.
    EXPECT_TRUE(processEventsUntil([&] { return storedPrefs()["resume_playback"] == false; }));
    tap(XF86XK_Back);
    EXPECT_TRUE(processEventsUntil([&] { return item("settingsPage") == nullptr; }));
    // Closing the page has to hand the focus back to the control that opened it.
    EXPECT_TRUE(focusedOn("homeSettingsButton"));
}

// Made before the app's view, so that its first question finds a TV.
struct SettingsTVDevice {
    // Lasts as long as the fixture, so the facts cover the whole test and not just the start of
    // the app.
    ScopedInstance<DeviceFacts> facts{DeviceFacts{.isTV = true}};
};
// The order of the bases matters. C++ constructs them from left to right, so the TV facts stand
// before SettingsPageTest builds the app, and destroys them in reverse, so they outlast it.
class SettingsOnTVTest : public SettingsTVDevice, public SettingsPageTest {};

TEST_F(SettingsOnTVTest, TheWalkIsTheSameOnATV) {
    QQuickItem* page = start();
    ASSERT_TRUE(page);
    // The same kRows serve here, so a row added or left out on a TV alone would fail the walk.
    walk(page, AppLocale::en);
    tap(XF86XK_Back);
    EXPECT_TRUE(processEventsUntil([&] { return item("settingsPage") == nullptr; }));
}

TEST_F(SettingsPageTest, TheFirstRowHoldsTheFocusAndTheBoostShowsItsMultiplierRow) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(focusedOn("settingsResumePlayback"));
    EXPECT_TRUE(item("settingsSpeedBoostMultiplier")->isVisible());
    EXPECT_EQ(subtitleOf("settingsSpeedBoostMultiplier"), "2.0x");
    // Two presses: from resume playback over playback speed to the speed boost.
    tap(XK_Down);
    tap(XK_Down);
    ASSERT_TRUE(focusedOn("settingsSpeedBoost"));
    tap(XK_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !item("settingsSpeedBoostMultiplier")->isVisible(); }));
    tap(XK_Down);
    EXPECT_TRUE(focusedOn("settingsDanmaku")) << "the hidden row is passed over";
    // Up from the danmaku row has to skip the hidden row as well, otherwise Return would not reach
    // the boost switch.
    tap(XK_Up);
    tap(XK_Return);
    EXPECT_TRUE(processEventsUntil([&] { return item("settingsSpeedBoostMultiplier")->isVisible(); }));
    // Hiding the row must not lose its value: it comes back with the same 2.0x.
    EXPECT_EQ(subtitleOf("settingsSpeedBoostMultiplier"), "2.0x");
}

// Ties a row's item name to its key in the preferences file and to the value it shows while
// nothing is stored.
struct SwitchCase {
    const char* row;
    const char* key;
    bool initial;
};

TEST_F(SettingsPageTest, SelectTogglesEachSwitchAndTheFileHoldsIt) {
    ASSERT_TRUE(start());
    const SwitchCase cases[] = {
        {"settingsResumePlayback", "resume_playback", true},
        {"settingsSpeedBoost", "long_press_speed_boost_enabled", true},
        {"settingsAutoSkipIntro", "auto_skip_intro", false},
        {"settingsAutoSkipCredits", "auto_skip_credits", false},
    };
    // Flips every switch once and leaves it flipped. Afterwards resume playback and the boost are
    // off and both skips are on, which the checks after the restart build on.
    for (const SwitchCase& c : cases) {
        focus(c.row);
        ASSERT_TRUE(focusedOn(c.row));
        EXPECT_EQ(item(c.row)->property("switchValue").toBool(), c.initial) << c.row;
        tap(XK_Return);
        ASSERT_TRUE(processEventsUntil([&] { return item(c.row)->property("switchValue").toBool() != c.initial; }))
            << c.row;
        // Read without another wait, so the value must already be in the file when the switch
        // shows it.
        EXPECT_EQ(storedPrefs()[c.key], !c.initial) << c.row;
        EXPECT_TRUE(focusedOn(c.row)) << "the switch takes no focus";
    }
    // Turns this one back on, so that the restart finds a stored true here beside the stored false
    // of the boost.
    focus("settingsResumePlayback");
    tap(XK_Return);
    EXPECT_TRUE(processEventsUntil([&] { return item("settingsResumePlayback")->property("switchValue").toBool(); }));
    EXPECT_EQ(storedPrefs()["resume_playback"], true) << "a second select stores the first value again";

    // A new registry over the same file shows what was stored.
    restart();
    // openSettings() is enough here, as no key is pressed after the restart.
    ASSERT_TRUE(openSettings());
    EXPECT_TRUE(item("settingsResumePlayback")->property("switchValue").toBool());
    EXPECT_FALSE(item("settingsSpeedBoost")->property("switchValue").toBool());
    // The multiplier row takes its visibility from the stored boost already when the page opens,
    // not just at a toggle.
    EXPECT_FALSE(item("settingsSpeedBoostMultiplier")->isVisible());
    EXPECT_TRUE(item("settingsAutoSkipIntro")->property("switchValue").toBool());
    EXPECT_EQ(subtitleOf("settingsAutoSkipCredits"), "Automatically skip to next episode");
}

TEST_F(SettingsPageTest, DanmakuOnAnEnglishSystemAsksFirst) {
    ASSERT_TRUE(start());
    EXPECT_EQ(subtitleOf("settingsDanmaku"), "Danmaku Off") << "off by default on an English system";
    focus("settingsDanmaku");
    tap(XK_Return);
    // Return leads to a question here, not to a toggle: the third route is that dialog.
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 3; })) << "the language notice";
    processEventsFor(100ms);
    tap(XK_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));
    EXPECT_EQ(subtitleOf("settingsDanmaku"), "Danmaku Off");
    // Asks whether the key exists, not for its value: declining must write nothing, not even
    // false.
    EXPECT_FALSE(storedPrefs().contains("danmaku_enabled"));

    // Enable switches them on and stores that the notice was accepted.
    focus("settingsDanmaku");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("exitConfirmCancel"));
    // The question settles its focus on the view's timers: an arrow before that is taken back.
    timers.advance(500ms);
    ASSERT_TRUE(movedTo(XK_Right, "exitConfirmConfirm"));
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsDanmaku") == "Danmaku On"; }));
    // Both keys are there as soon as the row reads On; the acceptance is stored beside the
    // setting.
    EXPECT_EQ(storedPrefs()["danmaku_enabled"], true);
    EXPECT_EQ(storedPrefs()["danmaku_lang_notice_ack"], true);
    EXPECT_TRUE(focusedOn("settingsDanmaku"));
}

TEST_F(SettingsPageTest, TheSpeedMenusMarkTheStoredValueAndStoreTheChoice) {
    // Stored before the restart, so that the new app reads 1.3 as a value from the file and not as
    // a choice made in the menu.
    runTask(store->setDouble("default_playback_speed", 1.3));
    restart();
    ASSERT_TRUE(start());
    EXPECT_EQ(subtitleOf("settingsPlaybackSpeed"), "1.3x");
    focus("settingsPlaybackSpeed");
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 3; }));
    processEventsFor(100ms);
    const std::string first = app->focused();
    EXPECT_NE(first, "<none>");
    tap(XK_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));
    EXPECT_EQ(storedPrefs()["default_playback_speed"], 1.3) << "dismissed: nothing changes";

    // 1.5 is the fifth entry.
    focus("settingsPlaybackSpeed");
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 3; }));
    processEventsFor(100ms);
    // One press fewer than the entry's place: from the first entry, four Downs lead to the fifth.
    // An entry added or dropped before 1.5 changes this count.
    for (int i = 0; i < 4; ++i)
        tap(XK_Down);
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsPlaybackSpeed") == "1.5x"; }))
        << subtitleOf("settingsPlaybackSpeed").toStdString();
    EXPECT_EQ(storedPrefs()["default_playback_speed"], 1.5);
}

TEST_F(SettingsPageTest, TheLanguageDialogRedrawsThePageAndStoresTheChoice) {
    // Three tags give the page a text with a number in it, so the switch of language can be seen
    // to redraw "3 tags" as "3 标签" with the count kept.
    TagManager& tags = container().read(tagManagerProvider);
    for (const char* name : {"a", "b", "c"})
        runTask(tags.createTag(name, "#FF0000"));
    ASSERT_TRUE(start());
    EXPECT_EQ(subtitleOf("settingsManageTags"), "3 tags");
    EXPECT_EQ(subtitleOf("settingsLanguage"), "System Default");
    focus("settingsLanguage");
    tap(XK_Return);
    ASSERT_TRUE(shows("languageDialog"));
    ASSERT_TRUE(focusedOn("languageSystem")) << "following the system: its row is checked and focused";
    // One language lies between the system row and Chinese, hence two presses, and two again on
    // the way back up.
    tap(XK_Down);
    tap(XK_Down);
    ASSERT_TRUE(focusedOn("language_zh"));
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return textOf("settingsTitle") == "设置"; }));
    // The page has stayed open since the choice, so these texts show that the rows follow the
    // language without being built again.
    EXPECT_EQ(subtitleOf("settingsManageTags"), "3 标签");
    EXPECT_EQ(subtitleOf("settingsLanguage"), "简体中文");
    EXPECT_EQ(subtitleOf("settingsAbout"), "1.0.0 版本");
    EXPECT_EQ(storedPrefs()["app_locale"], "zh");

    focus("settingsLanguage");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("language_zh")) << "the current language is focused";
    tap(XK_Up);
    tap(XK_Up);
    ASSERT_TRUE(focusedOn("languageSystem"));
    choose();
    // Following the system is stored as a word of its own; the key is not removed.
    ASSERT_TRUE(processEventsUntil([&] { return storedPrefs()["app_locale"] == "system"; }));
    EXPECT_TRUE(processEventsUntil([&] { return textOf("settingsTitle") == "Settings"; }));
}

TEST_F(SettingsPageTest, LinksWithoutTheirBuildSettingSayTheyCannotOpen) {
    ASSERT_TRUE(start());
    for (const char* row : {"settingsPrivacy", "settingsFeedback"}) {
        // Both rows show the same text. Without hiding the bar first, the one left by the first
        // row would satisfy the check for the second.
        app->router().snackBars().hideCurrent();
        focus(row);
        tap(XK_Return);
        EXPECT_TRUE(showsSnack("Could not open feedback page")) << row;
        EXPECT_TRUE(snack().floating);
    }
    EXPECT_TRUE(opened.empty()) << "nothing was handed on";
}


// ---- storage

class SettingsStorageTest : public SettingsPageTest {
protected:
    // The thumbnails subsystem's network cache and a file-share queue that counts its clears.
    SettingsStorageTest() {
        // Both services are provided before the test body opens the page. fileShareQueue already
        // exists here, since member initializers run before the constructor's body, and the test
        // and the container share the one object, so its clears can be counted from outside.
        container().provide(networkThumbnailServiceProvider, std::make_shared<NetworkThumbnailService>());
        container().provide<SmbThumbnailService>(smbThumbnailServiceProvider, fileShareQueue);
    }
    QString thumbs() const { return xdg.appCacheDir() + "/thumbnails"; }
    QString network() const { return xdg.appCacheDir() + "/network_thumbnails"; }
    QString heroes() const { return xdg.appCacheDir() + "/hero_screenshots"; }
    AppDatabase& db() { return container().read(databaseProvider); }
    // Keeps three results apart: a text is the stored value, nullopt is a NULL column, and "<no
    // row>" means that the row itself is missing, so a deleted row cannot pass for a cleared
    // column.
    std::optional<QString> column(const QString& id, const char* name) {
        const std::optional<MediaRefRow> row = runTask(db().mediaRefDao().getMediaRefById(id));
        if (!row)
            return QStringLiteral("<no row>");
        // Compares the characters, not the pointers. A name other than "thumbnail" reads the hero
        // column.
        return std::string_view(name) == "thumbnail" ? row->thumbnail : row->heroThumbnail;
    }
    // Two cached thumbnails of 1024 and 512 bytes, a subfolder, a hero image and the row that
    // names them; a network thumbnail of 2048 bytes and a subfolder beside them.
    void fillCache() {
        // mkpath creates the parents too, so this one call makes both the thumbnails folder and
        // its subfolder.
        ASSERT_TRUE(QDir().mkpath(thumbs() + "/keep"));
        ASSERT_TRUE(QDir().mkpath(network() + "/keep"));
        // writeFile is given names relative to the temporary folder, so the absolute cache path is
        // converted first.
        temp.writeFile(QDir(temp.path()).relativeFilePath(network() + "/net_a.jpg"), QByteArray(2048, 'n'));
        ASSERT_TRUE(QDir().mkpath(heroes()));
        temp.writeFile(QDir(temp.path()).relativeFilePath(thumbs() + "/thumb_a.jpg"), QByteArray(1024, 'a'));
        temp.writeFile(QDir(temp.path()).relativeFilePath(thumbs() + "/thumb_b.jpg"), QByteArray(512, 'b'));
        temp.writeFile(QDir(temp.path()).relativeFilePath(thumbs() + "/keep/inner.jpg"), "i");
        temp.writeFile(QDir(temp.path()).relativeFilePath(heroes() + "/hero_a.jpg"), "h");
        // The row has to exist before the two columns are set, because an UPDATE that matches no
        // row changes nothing and reports no error.
        runTask(db().mediaRefDao().ensureMediaRef("s1:/a.mkv", "s1", "/a.mkv", "A"));
        runTask(db().run([](DbConnection& c) {
            c.execute("UPDATE media_refs SET thumbnail = 'thumbnails/thumb_a.jpg' WHERE id = 's1:/a.mkv'");
        }));
        runTask(db().mediaRefDao().updateHeroThumbnail("s1:/a.mkv", "hero_screenshots/hero_a.jpg"));
    }
    // Lists subfolders along with files, sorted by name, so that the results can be compared with
    // fixed lists and "keep" shows up in them.
    QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::shared_ptr<FakeSmbThumbnailService> fileShareQueue = std::make_shared<FakeSmbThumbnailService>();
};

TEST_F(SettingsStorageTest, ClearingEmptiesBothFoldersAndForgetsTheThumbnailColumnOnly) {
    fillCache();
    ASSERT_TRUE(start());
    // Adds up both folders: 1024 + 512 + 2048 = 3584 bytes, and 3584 / 1024 = 3.5. The hero image
    // and the file inside "keep" are one byte each and could not show in this figure.
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsCache") == "Thumbnails: 3.5 KB"; }))
        << subtitleOf("settingsCache").toStdString();

    // Cancel and Escape change nothing.
    dismissEachWay("settingsCache", "clearCacheDialog", "clearCacheCancel");
    // Checked before the real clear: had a dismissed question deleted anything, the later checks
    // could not tell.
    EXPECT_EQ(filesIn(thumbs()), (QStringList{"keep", "thumb_a.jpg", "thumb_b.jpg"}));
    EXPECT_EQ(filesIn(network()), (QStringList{"keep", "net_a.jpg"}));
    EXPECT_EQ(column("s1:/a.mkv", "thumbnail"), "thumbnails/thumb_a.jpg");
    EXPECT_EQ(fileShareQueue->clears, 0);

    focus("settingsCache");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("clearCacheCancel"));
    // The question settles its focus on the view's timers: an arrow before that is taken back.
    timers.advance(500ms);
    ASSERT_TRUE(movedTo(XK_Right, "clearCacheConfirm"));
    choose();
    ASSERT_TRUE(showsSnack("Cache cleared successfully"));
    EXPECT_EQ(snack().tone, SnackBarTone::success);
    EXPECT_EQ(filesIn(thumbs()), QStringList{"keep"}) << "subfolders are not entered";
    EXPECT_EQ(filesIn(thumbs() + "/keep"), QStringList{"inner.jpg"});
    EXPECT_EQ(filesIn(network()), QStringList{"keep"}) << "the network cache is emptied too";
    EXPECT_EQ(fileShareQueue->clears, 1) << "the file-share queue may make its thumbnails again";
    EXPECT_EQ(filesIn(heroes()), QStringList{"hero_a.jpg"});
    // nullopt stands for an emptied column in a row that is still there; a lost row would read
    // "<no row>".
    EXPECT_EQ(column("s1:/a.mkv", "thumbnail"), std::nullopt);
    EXPECT_EQ(column("s1:/a.mkv", "hero_thumbnail"), "hero_screenshots/hero_a.jpg");
    // The row measures again after the clear. It reads 0 B although keep/inner.jpg is still there
    // with its one byte, so files in subfolders are not counted.
    EXPECT_TRUE(processEventsUntil([&] { return subtitleOf("settingsCache") == "Thumbnails: 0 B"; }));
}

TEST_F(SettingsStorageTest, AFolderThatCannotBeEmptiedReportsInRedAndSkipsTheRows) {
    fillCache();
    ASSERT_TRUE(start());
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsCache") == "Thumbnails: 3.5 KB"; }));
    // A read-only mount of the folder: deleting inside it fails even for root.
    // A read-only bind mount of the folder over itself, so that deleting inside it fails even
    // for root (CI runs as root); taken down again however the test ends.
    const QByteArray mounted = QFile::encodeName(thumbs());
    // Mounting needs root, so other users skip the test rather than fail it.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount the folder read-only";
    // The bind comes first because it turns the folder into a mount of its own, which can then be
    // made read-only without touching the rest of the disk. The files were written before this,
    // while that was still possible.
    ASSERT_EQ(mount(mounted.constData(), mounted.constData(), nullptr, MS_BIND, nullptr), 0);
    // A shared_ptr calls its deleter even when it holds null, so this unmounts at every way out of
    // the test. It stands between the two mounts: a failed bind leaves nothing to undo, while a
    // failed remount still has to be undone. The path is captured by value.
    const std::shared_ptr<void> unmount(nullptr, [mounted](void*) { umount(mounted.constData()); });
    // Linux ignores the read-only flag on the first bind call, so it takes this second call, a
    // remount, to set it.
    ASSERT_EQ(mount(nullptr, mounted.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    focus("settingsCache");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("clearCacheCancel"));
    // The question settles its focus on the view's timers: an arrow before that is taken back.
    timers.advance(500ms);
    ASSERT_TRUE(movedTo(XK_Right, "clearCacheConfirm"));
    choose();
    // Compares just the beginning, as the rest of the message is the reason for the failure.
    const bool failed = processEventsUntil([&] { return snack().text.startsWith("Failed to clear cache: "); });
    ASSERT_TRUE(failed) << snack().text.toStdString();
    EXPECT_EQ(snack().tone, SnackBarTone::error);
    EXPECT_EQ(column("s1:/a.mkv", "thumbnail"), "thumbnails/thumb_a.jpg") << "later steps skipped";
    // This folder is not under the read-only mount and could have been emptied. Its untouched
    // files show that the clear stopped at the first failure.
    EXPECT_EQ(filesIn(network()), (QStringList{"keep", "net_a.jpg"}));
    EXPECT_EQ(fileShareQueue->clears, 0);
}

TEST_F(SettingsStorageTest, LeavingThePageMidClearShowsNoBar) {
    fillCache();
    ASSERT_TRUE(start());
    // A save holds the cache lock, so the clear waits behind it while the page goes.
    ThumbnailService& service = container().read(thumbnailServiceProvider);
    // The lease keeps the lock for as long as it exists; held.reset() below gives it back.
    std::optional<AsyncMutex::Lease> held = runTask(service.cacheLock().lock());
    focus("settingsCache");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("clearCacheCancel"));
    // The question settles its focus on the view's timers: an arrow before that is taken back.
    timers.advance(500ms);
    ASSERT_TRUE(movedTo(XK_Right, "clearCacheConfirm"));
    choose();
    // The question closes at once, although the clear it started is still waiting for the lock.
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));
    app->router().pop();
    ASSERT_TRUE(processEventsUntil([&] { return item("settingsPage") == nullptr; }));
    // The three entries are the two thumbnails and the "keep" subfolder.
    EXPECT_EQ(filesIn(thumbs()).size(), 3u) << "nothing deleted while a save holds the lock";
    held.reset();
    // The column is emptied after the thumbnails folder, so once it reads NULL the files can be
    // checked without another wait.
    ASSERT_TRUE(processEventsUntil([&] { return column("s1:/a.mkv", "thumbnail") == std::nullopt; }));
    EXPECT_EQ(filesIn(thumbs()), QStringList{"keep"}) << "the clear still completes";
    // Gives a late bar time to appear; checked at once, its absence would prove little.
    processEventsFor(100ms);
    EXPECT_FALSE(app->router().snackBars().isShowing());
}

// ---- credentials

TEST_F(SettingsPageTest, CredentialRowsReadTheVaultAndTheResetAsksFirst) {
    ASSERT_TRUE(start());
    EXPECT_EQ(subtitleOf("settingsCredentialStorage"), "Not in use yet")
        << "a vault without a key yet";
    EXPECT_EQ(item("credentials-migrated-dot"), nullptr) << "no migration: no dot";

    focus("settingsCredentialStorage");
    tap(XK_Return);
    ASSERT_TRUE(shows("credentialStorageDialog"));
    EXPECT_EQ(textOf("credentialStorageCurrent"), "Currently: Not in use yet");
    // Without a migration the dialog shows the state of the storage but no notice.
    EXPECT_FALSE(item("credentialStorageNotice")->isVisible());
    ASSERT_TRUE(focusedOn("credentialStorageClose"));
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));

    // Cancel, Escape: nothing is reset and no bar shows.
    dismissEachWay("settingsResetCredentials", "resetCredentialsDialog", "resetCredentialsCancel");
    // Waits a moment so that a bar raised by a dismissed question would be seen by the next check.
    processEventsFor(50ms);
    EXPECT_FALSE(app->router().snackBars().isShowing());
    focus("settingsResetCredentials");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("resetCredentialsCancel"));
    // The question settles its focus on the view's timers: an arrow before that is taken back.
    timers.advance(500ms);
    // Cancel holds the focus at first, so a reset takes a deliberate move to the right and then a
    // choice.
    ASSERT_TRUE(movedTo(XK_Right, "resetCredentialsConfirm"));
    choose();
    ASSERT_TRUE(showsSnack("Saved credentials reset. Sources will ask for their password or sign-in again."));
    EXPECT_EQ(snack().tone, SnackBarTone::success);
}

TEST_F(SettingsPageTest, TheMigrationNoticeIsReadOnceTheDialogFits) {
    AppDatabase& db = container().read(databaseProvider);
    // Written before the page opens, so that the dot is there from the start.
    runTask(AppMetaStore(db).write(AppMetaStore::kCredentialsMigratedAt, "2026-03-07T09:00:00.000Z"));
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows("credentials-migrated-dot"));
    focus("settingsCredentialStorage");
    tap(XK_Return);
    ASSERT_TRUE(shows("credentialStorageNotice"));
    // The acknowledgement stores the time of the migration itself, not a plain true, so the value
    // expected here is the very text written above.
    EXPECT_TRUE(processEventsUntil([&] { return storedPrefs()["credentials_migration_notice_ack"] == "2026-03-07T09:00:00.000Z"; }))
        << "the whole body fits: opening it acknowledges";
    tap(XK_Escape);
    // The dot goes without the page being opened again, once the notice counts as read.
    EXPECT_TRUE(processEventsUntil([&] { return item("credentials-migrated-dot") == nullptr; }));

    restart();
    ASSERT_TRUE(openSettings());
    processEventsFor(100ms);
    // The acknowledgement is read back from the preferences; the migration time is still in the
    // database.
    EXPECT_EQ(item("credentials-migrated-dot"), nullptr) << "no dot after a restart";
}

TEST_F(SettingsPageTest, ALongerNoticeCountsAsReadOnlyAtItsEnd) {
    AppDatabase& db = container().read(databaseProvider);
    runTask(AppMetaStore(db).write(AppMetaStore::kCredentialsMigratedAt, "2026-03-07T09:00:00.000Z"));
    // Makes the window low enough that the notice no longer fits. This has to happen before the
    // dialog opens, because a body that fits counts as read straight away.
    app->window().resize(1024, 420);
    // The X server answers a resize later, so the test waits for the new height before it goes on.
    ASSERT_TRUE(processEventsUntil([&] { return app->window().height() == 420; }));
    ASSERT_TRUE(start());
    focus("settingsCredentialStorage");
    tap(XK_Return);
    ASSERT_TRUE(shows("credentialStorageNotice"));
    QQuickItem* flick = findVisualItem(item("credentialStorageBody"), "remoteScrollableBodyFlickable");
    ASSERT_TRUE(flick);
    // Leaves time for an acknowledgement that comes too early to reach the file, so that the check
    // for its absence means something.
    processEventsFor(300ms);
    const qreal contentHeight = flick->property("contentHeight").toReal();
    // A precondition of the test: if the body fitted, there would be no end to scroll to.
    ASSERT_GT(contentHeight, flick->height()) << "the body does not fit";
    EXPECT_FALSE(storedPrefs().contains("credentials_migration_notice_ack"));
    EXPECT_TRUE(item("credentials-migrated-dot"));

    // The furthest scroll position is the content height less the visible height: a content of 600
    // in a view of 250 ends at 350.
    flick->setProperty("contentY", contentHeight - flick->height());
    EXPECT_TRUE(processEventsUntil([&] {
        return storedPrefs()["credentials_migration_notice_ack"] == "2026-03-07T09:00:00.000Z";
    })) << "scrolled to its end";
    tap(XK_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return item("credentials-migrated-dot") == nullptr; }));
}

// ---- logs and diagnostics

TEST_F(SettingsPageTest, TheLogRowMeasuresAndItsOptionsOpenTheViewerAndDiagnostics) {
    ASSERT_TRUE(start());
    // The size is measured in the background. Until it is known the row has "Calculating" in its
    // text, so the prefix alone would not do.
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsLogs").startsWith("Size: ") &&
                                                 !subtitleOf("settingsLogs").contains("Calculating"); }))
        << subtitleOf("settingsLogs").toStdString();
    focus("settingsLogs");
    tap(XK_Return);
    ASSERT_TRUE(shows("logOptionsDialog"));
    ASSERT_TRUE(focusedOn("logOptionsView"));
    EXPECT_EQ(subtitleOf("logOptionsExport"), "Save logs to the app's log exports folder")
        << "exports go to the log exports folder here";
    choose();
    ASSERT_TRUE(shows("logViewerText"));
    EXPECT_FALSE(textOf("logViewerText").isEmpty());
    tap(XK_Escape);
    // One back key leaves two routes, so the options dialog does not come back from under the
    // viewer.
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));

    // Export: the notice names the whole path of the written file.
    focus("settingsLogs");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("logOptionsView"));
    tap(XK_Down);
    ASSERT_TRUE(focusedOn("logOptionsExport"));
    choose();
    // Writing the export gets a longer limit of ten seconds.
    ASSERT_TRUE(processEventsUntil([&] { return snack().text.startsWith("Logs exported to:\n"); }, 10s))
        << snack().text.toStdString();
    // Takes everything after the first line break: "Logs exported to:\n/a/b" gives "/a/b".
    const QString exported = snack().text.section('\n', 1);
    EXPECT_TRUE(QFileInfo(exported).isAbsolute() && QFileInfo::exists(exported)) << exported.toStdString();
    EXPECT_EQ(snack().tone, SnackBarTone::success);
    // Clears the bar away, so that the next step's check sees a bar of its own.
    app->router().snackBars().hideCurrent();

    // Copy: the clipboard holds the recent lines.
    focus("settingsLogs");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("logOptionsView"));
    tap(XK_Down);
    tap(XK_Down);
    ASSERT_TRUE(focusedOn("logOptionsCopy"));
    choose();
    ASSERT_TRUE(showsSnack("Logs copied to clipboard"));
    // The expected text comes from the log service, since the lines written during the test cannot
    // be listed here.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), runTask(fileLog().readRecentLogs()));
    app->router().snackBars().hideCurrent();

    focus("settingsLogs");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("logOptionsView"));
    // The options run view, export, copy, clear, diagnostics, so four presses from the first reach
    // the last.
    for (int i = 0; i < 4; ++i)
        tap(XK_Down);
    ASSERT_TRUE(focusedOn("logOptionsDiagnostics"));
    choose();
    ASSERT_TRUE(shows("diagnosticsDialog"));
    ASSERT_TRUE(focusedOn("diagnosticsEngineLog"));
    for (const char* row : {"diagnosticsCrashRecords", "diagnosticsShare", "diagnosticsCredentials",
                            "diagnosticsRemoteSwitches"}) {
        tap(XK_Down);
        EXPECT_TRUE(focusedOn(row));
    }
    EXPECT_EQ(subtitleOf("diagnosticsRemoteSwitches"), "Not enabled in this build");
    EXPECT_EQ(subtitleOf("diagnosticsCredentials"), "Not in use yet");

    // The engine log switch: on at once, stored, and still on when the dialog opens again.
    focus("diagnosticsEngineLog");
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return storedPrefs()["diagnostics_engine_log_enabled"] == true; }));
    EXPECT_TRUE(item("diagnosticsEngineLogSwitch")->property("value").toBool());
    // Closed and opened again below, so that the second look at the switch reads kept state and
    // not the item just toggled.
    tap(XK_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));

    focus("settingsLogs");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("logOptionsView"));
    for (int i = 0; i < 4; ++i)
        tap(XK_Down);
    choose();
    ASSERT_TRUE(shows("diagnosticsEngineLogSwitch"));
    EXPECT_TRUE(item("diagnosticsEngineLogSwitch")->property("value").toBool());

    // No records on this machine.
    tap(XK_Down);
    ASSERT_TRUE(focusedOn("diagnosticsCrashRecords"));
    choose();
    ASSERT_TRUE(shows("crashRecordsEmpty"));
    EXPECT_EQ(textOf("crashRecordsEmpty"), "No crash records yet");
    // The settings object is one for the whole process and outlives this test, so the engine log
    // is switched off again for the tests after it.
    EngineLogSettings::instance().enabled = false;
}

TEST_F(SettingsPageTest, AnEmptyLogFolderReadsZeroAndTheClearAsksFirst) {
    // Asked for the log folder itself, so that the file below lands where the page looks.
    const FileLogLocations places = runTask(FileLogLocations::forPlatform());
    ASSERT_TRUE(start());
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsLogs") == "Size: 0 B"; }))
        << subtitleOf("settingsLogs").toStdString();
    focus("settingsLogs");
    tap(XK_Return);
    ASSERT_TRUE(focusedOn("logOptionsView"));
    choose();
    ASSERT_TRUE(shows("logViewerText"));
    // With no log the viewer still opens and says so, rather than showing an empty text.
    EXPECT_EQ(textOf("logViewerText"), "No logs available");
    tap(XK_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));

    // A log of 1536 bytes: the page measures it again when it opens.
    const QString log = QDir(places.logDirectory).filePath("kestro_log.txt");
    temp.writeFile(QDir(temp.path()).relativeFilePath(log), QByteArray(1536, 'l'));
    // The page is closed and opened anew because the open one would keep its "Size: 0 B". Then
    // 1536 / 1024 gives 1.5 KB.
    app->router().pop();
    ASSERT_TRUE(processEventsUntil([&] { return item("settingsPage") == nullptr; }));
    ASSERT_TRUE(start());
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsLogs") == "Size: 1.5 KB"; }))
        << subtitleOf("settingsLogs").toStdString();
    // Ends with the question open and Cancel focused, so that the caller picks the way out. Three
    // Downs lead from view over export and copy to clear. A failed ASSERT in here leaves the
    // lambda, not the test.
    const auto askToClear = [&] {
        focus("settingsLogs");
        tap(XK_Return);
        ASSERT_TRUE(focusedOn("logOptionsView"));
        for (int i = 0; i < 3; ++i)
            tap(XK_Down);
        ASSERT_TRUE(focusedOn("logOptionsClear"));
        choose();
        ASSERT_TRUE(shows("clearLogsDialog"));
        ASSERT_TRUE(focusedOn("clearLogsCancel")) << "Cancel is focused first";
    };
    for (const bool byButton : {true, false}) {
        askToClear();
        // Cancel has the focus already, so choosing without an arrow presses it.
        if (byButton)
            choose();
        else
            tap(XK_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));
        // Gives a clear started by mistake the time to reach the file before its size is read.
        processEventsFor(100ms);
        // A new QFileInfo for each check reads the size from the disk again instead of a
        // remembered one.
        EXPECT_EQ(QFileInfo(log).size(), 1536) << (byButton ? "Cancel" : "Escape") << " keeps the log";
        EXPECT_EQ(subtitleOf("settingsLogs"), "Size: 1.5 KB");
    }
    askToClear();
    timers.advance(500ms);
    ASSERT_TRUE(movedTo(XK_Right, "clearLogsConfirm"));
    choose();
    ASSERT_TRUE(showsSnack("Logs cleared"));
    EXPECT_EQ(snack().tone, SnackBarTone::success);
    // Asks for a changed size, not for zero, so it holds whether the file is removed, emptied or
    // already written to again.
    EXPECT_NE(QFileInfo(log).size(), 1536) << "the old lines are gone";
    EXPECT_NE(subtitleOf("settingsLogs"), "Size: 1.5 KB") << "measured again after the clear";
}


// ---- crash records

TEST_F(SettingsPageTest, CrashRecordsListNewestFirstInTheirColoursAndOpenTheirText) {
    EnvGuard zone;
    // The page shows local times, so the zone is fixed to get the same texts on every machine.
    // tzset makes the C library take up the new value.
    zone.set("TZ", QByteArray("Asia/Shanghai"));
    tzset();
    const QString folder = runTask(DiagnosticsPaths::exitDirectory());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Five past nine in the zone set above, which is eight hours ahead of UTC. A page that
    // formatted the stamp as UTC would show 01:05:03 and fail.
    const qint64 crashed =
        QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3), Qt::LocalTime).toMSecsSinceEpoch();
    const QString decoded = QDir(folder).filePath("exit_2.txt");
    // The decoded trace is a file of its own; the record names it by its whole path in
    // decodedTextPath.
    temp.writeFile(QDir(temp.path()).relativeFilePath(decoded), "backtrace:\n  #00 pc 0001 libfoo.so");
    const auto record = [&](const char* name, const json& body) {
        temp.writeFile(QDir(temp.path()).relativeFilePath(QDir(folder).filePath(name)),
                       QByteArray::fromStdString(body.dump()));
    };
    // Has a time stamp and nothing else, 60,000 ms before the other, so it reads 09:04:03. Being
    // older it must come second, although its file is written first and its name sorts first.
    record("exit_1.json", {{"timestampMs", crashed - 60'000}});
    record("exit_2.json", {{"timestampMs", crashed},
                           {"reasonName", "CRASH_NATIVE"},
                           {"signalName", "SIGSEGV"},
                           {"faultAddressHex", "0xdead"},
                           {"topFrame", "libfoo.so (bar+12)"},
                           {"decodedTextPath", decoded.toStdString()}});
    ASSERT_TRUE(start());
    // Opens the list directly by its route, without going through the log options and the
    // diagnostics dialog.
    app->router().openModal(RouteComponent::ofType(QStringLiteral("CrashRecordsDialog")));
    // Waits for the second row, so that both records are there before their texts are read.
    ASSERT_TRUE(shows("crashRecord_1"));
    EXPECT_EQ(textOf("crashRecord_0", "title"), "CRASH_NATIVE · 03-07 09:05:03");
    EXPECT_EQ(textOf("crashRecord_0", "subtitle"), "SIGSEGV libfoo.so (bar+12)");
    // A record without a reason gets the fallback title OTHER(-1).
    EXPECT_EQ(textOf("crashRecord_1", "title"), "OTHER(-1) · 03-07 09:04:03");
    const auto theme = [&](const char* token) {
        // Evaluates the name in the row's own QML context, where Theme can be resolved, so the
        // test compares with the theme's colour and holds no colour value itself.
        QQmlExpression expression(qmlContext(item("crashRecord_0")), item("crashRecord_0"),
                                  QString::fromLatin1(token));
        return expression.evaluate().value<QColor>();
    };
    EXPECT_EQ(item("crashRecord_0")->property("titleColor").value<QColor>(), theme("Theme.error"));
    EXPECT_EQ(item("crashRecord_1")->property("titleColor").value<QColor>(),
              theme("Theme.textSecondary"));
    ASSERT_TRUE(focusedOn("crashRecord_0"));
    choose();
    ASSERT_TRUE(shows("crashDetailText"));
    // The detail gives the full date, while the title in the list leaves the year out.
    EXPECT_EQ(textOf("crashDetailSummary"), "CRASH_NATIVE · 2026-03-07 09:05:03");
    EXPECT_EQ(textOf("crashDetailSignal"), "SIGSEGV · 0xdead");
    EXPECT_EQ(textOf("crashDetailText"), "backtrace:\n  #00 pc 0001 libfoo.so");
    tap(XK_Escape);
    // A single back key closes the detail and the list together, which is why the list is opened
    // anew below.
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));

    app->router().openModal(RouteComponent::ofType(QStringLiteral("CrashRecordsDialog")));
    ASSERT_TRUE(shows("crashRecord_1"));
    focus("crashRecord_1");
    ASSERT_TRUE(focusedOn("crashRecord_1"));
    choose();
    ASSERT_TRUE(shows("crashDetailRawOnly"));
    // This record names no decoded text, so the detail shows a notice in place of the trace.
    EXPECT_EQ(textOf("crashDetailRawOnly"), "Raw data saved; could not be decoded");
    EXPECT_FALSE(item("crashDetailSignal")->isVisible()) << "neither signal nor address";
    // Takes the process off the test's zone, with tzset once more to make the change count.
    zone.set("TZ", QByteArray("UTC"));
    tzset();
}

} // namespace
} // namespace kestro::test
