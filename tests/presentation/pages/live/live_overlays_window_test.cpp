// The live page's two overlays in the app's root view, hosted as the page hosts them (in a
// Loader, over a page that takes what they leave), worked with key events.
#include <QKeyEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "presentation/pages/live/channel_list_model.h"
#include "presentation/pages/live/source_switcher_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "support/app_view_fixture.h"
#include "support/qml_warnings.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unowned.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Makes a channel with the given number of sources and no group name; the lists built here get
// their group names from the groups instead.
LiveChannel overlayChannel(const QString& name, int lines) {
    LiveChannel channel{name, {}, {}, std::nullopt};
    for (int i = 0; i < lines; ++i)
        channel.sources.push_back(
            {QStringLiteral("http://127.0.0.1:9/%1/%2").arg(name).arg(i), std::nullopt, {}});
    return channel;
}

// Counts the calls of a playlist refresh; each runs until the test lets it end.
struct ScriptedPlaylistRefresh {
    // Goes up when a refresh starts, not when it ends, so a test can count a run that is still
    // waiting.
    int calls = 0;
    // Held by pointer so that finish() can put a fresh promise in its place.
    std::unique_ptr<SharedFuture<void>::Promise> gate =
        std::make_unique<SharedFuture<void>::Promise>();
    // The callback keeps `this`, so the struct has to stay at one address while a switcher may
    // call it. The future is fetched at the time of the call and therefore belongs to the gate
    // then in place.
    LivePlaylistRefresh object{[this] { return run(gate->future()); }};

    // Takes the future by value: the coroutine keeps its own copy while suspended, which finish()
    // replacing the gate cannot disturb.
    QCoro::Task<> run(SharedFuture<void> done) {
        ++calls;
        co_await done;
    }
    // Ends the waiting run first and then sets up a new gate. Without the new one, the next
    // refresh would find its future already complete and end at once.
    void finish() {
        gate->complete();
        gate = std::make_unique<SharedFuture<void>::Promise>();
    }
};

// The overlay's host: a page that takes every key the overlay leaves, counting them, and
// answers Back as the live page does (the channel list first, then closing it).
const QByteArray kOverlayHostPage = R"(
import QtQuick
import Kestro

FocusScope {
    id: page
    objectName: "page"
    focus: true
    property bool open: false
    property Component overlay
    property int keysSeen: 0
    property int backKeys: 0
    readonly property Item shown: loader.item

    Keys.onPressed: (event) => {
        keysSeen++
        if (event.key === Qt.Key_Escape && !event.isAutoRepeat) {
            backKeys++
            if (loader.item && loader.item.handleBack !== undefined && !loader.item.handleBack())
                page.open = false
        }
        event.accepted = true
    }
    Loader {
        id: loader
        focus: true
        anchors.fill: parent
        active: page.open
        sourceComponent: page.overlay
    }
}
)";

// Shared ground for both overlays: an app view with preferences in a temporary folder, scripted
// time, and helpers that send real key events to the window. A test calls host() or its own
// open(), presses keys, and reads the result from the overlay's model, from items found by object
// name, and from the host page's counters. A page counter that stays at 0 shows that the overlay
// consumed the key.
class LiveOverlaysWindowTest : public ::testing::Test {
protected:
    // Everything the overlays look up in the container is provided here, before a test shows its
    // page.
    LiveOverlaysWindowTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        std::unique_ptr<PreferencesStore> opened =
            runTask(PreferencesStore::open(app.temp().filePath(QStringLiteral("prefs.json"))));
        // Taken before ownership moves into the container on the next line; afterwards `opened` is
        // empty. The raw pointer lets tests read and write the same store the overlays use.
        store = opened.get();
        app.container().provide(sharedPreferencesProvider,
                                std::shared_ptr<PreferencesStore>(std::move(opened)));
        // The router belongs to the app fixture, so the container gets a pointer that does not own
        // it.
        app.container().provide(routerProvider, unowned(app.router()));
    }

    // Makes QML warnings collected during a test fail it, so a broken binding shows even when the
    // checks themselves pass.
    void TearDown() override {
        EXPECT_TRUE(warnings.lines().isEmpty())
            << warnings.lines().join(QStringLiteral("\n")).toStdString();
    }

    // Shows the host page with `overlayQml` (a component's body) not yet open.
    QQuickItem* host(const QByteArray& overlayQml) {
        QByteArray page = kOverlayHostPage;
        // Works by text replacement, so the declaration has to appear in the host page exactly in
        // this form. The overlay's QML ends up inside the page's document and can refer to the id
        // `page`.
        page.replace("property Component overlay",
                     "property Component overlay: Component {\n" + overlayQml + "\n}");
        return app.showPage(page);
    }
    // Opens the loader and waits until the overlay exists and has the keyboard focus, because a
    // key sent earlier would go to the page. The result can be null, and callers check it where
    // they need to.
    QQuickItem* openOverlay(QQuickItem* page, const QString& name) {
        page->setProperty("open", true);
        QQuickItem* overlay = nullptr;
        processEventsUntil([&] {
            overlay = page->property("shown").value<QQuickItem*>();
            return overlay && overlay->hasActiveFocus();
        });
        // A function that returns a value cannot use the fatal ASSERT macros, so a failure is
        // recorded here and the null case is guarded on the next line.
        EXPECT_TRUE(overlay && overlay->hasActiveFocus()) << "the overlay took no focus";
        EXPECT_EQ(overlay ? overlay->objectName() : QString(), name);
        settle();
        return overlay;
    }
    // Lets real time pass for events and bindings. Timers started through the scripted ones move
    // with timers.advance() instead, so waiting here does not fire them.
    void settle(std::chrono::milliseconds time = 30ms) { processEventsFor(time); }
    void key(Qt::Key k) {
        QTest::keyClick(&app.window(), k, Qt::NoModifier);
        settle();
    }
    // Sends one click per character and settles once at the end. The characters go through
    // Latin-1, so this helper suits only text within that range.
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(&app.window(), c.toLatin1());
        settle();
    }
    // A held key: the auto-repeated press, without its release.
    void held(Qt::Key k) {
        // The last argument marks the press as auto-repeated. No release follows, which matches a
        // key still held down.
        QTest::simulateEvent(&app.window(), true, k, Qt::NoModifier, QString(), true);
        settle();
    }
    // Counts presses that reached the page, held ones included, whereas backKeys counts only a
    // first press of Escape.
    int keysSeen(QQuickItem* page) { return page->property("keysSeen").toInt(); }

    // Declared first and so destroyed last: it is in place before the app view exists and outlasts
    // it. The clock and timers also come before the app, which depends on them while it is alive.
    QmlWarnings warnings;
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    // Replaces the view timers for the life of the fixture, so delays in the widgets follow the
    // scripted clock.
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    AppViewFixture app;
    PreferencesStore* store = nullptr;
};

// ---- The bottom source switcher ----

const QByteArray kSwitcher = R"(
BottomSourceSwitcher {
    objectName: "switcher"
    onSourceSelected: (index) => currentSourceIndex = index
    onShowStatsToggled: (shown) => showStats = shown
}
)";

// Adds what the switcher needs from a live page: a playlist status, a refresh that can be held
// open, and a host that writes a selected line or a statistics change back to the switcher, as its
// two signal handlers do.
class SourceSwitcherWindowTest : public LiveOverlaysWindowTest {
protected:
    // Opens in two steps, because the switcher exists only after the loader has run, and its
    // channel and line are set on the item itself. openOverlay() then sets `open` once more, which
    // changes nothing, and waits for the focus.
    SourceSwitcherModel* open(const LiveChannel& channel, int current = 0) {
        page = host(kSwitcher);
        if (!page)
            return nullptr;
        page->setProperty("open", true);
        processEventsUntil([&] { return page->property("shown").value<QQuickItem*>(); });
        switcher = page->property("shown").value<QQuickItem*>();
        switcher->setProperty("channel", QVariant::fromValue(channel));
        switcher->setProperty("currentSourceIndex", current);
        openOverlay(page, QStringLiteral("switcher"));
        return switcher->property("switcherModel").value<SourceSwitcherModel*>();
    }
    // Needs open() to have run, since it sets properties on the switcher. Both values are pointers
    // to members of this fixture, so later changes to `status` reach the switcher without setting
    // the property again.
    void attachPlaylist() {
        switcher->setProperty("playlistStatus", QVariant::fromValue<QObject*>(&status));
        switcher->setProperty("refresh", QVariant::fromValue(&refresh.object));
        settle();
    }
    QString text(const QString& objectName) {
        return app.item(objectName)->property("text").toString();
    }

    QQuickItem* page = nullptr;
    QQuickItem* switcher = nullptr;
    ValueNotifier<PlaylistStatus> status;
    ScriptedPlaylistRefresh refresh;
};

TEST_F(SourceSwitcherWindowTest, OneLineChannelTakesLeftAndMovesRightToTheSettingsButton) {
    SourceSwitcherModel* model = open(overlayChannel("One", 1));
    ASSERT_NE(model, nullptr);
    // The item is known here only as a QQuickItem, so the spy has to find the signal by its
    // written signature.
    QSignalSpy selected(switcher, SIGNAL(sourceSelected(int)));
    EXPECT_EQ(model->lineCount(), 1);
    EXPECT_EQ(model->zoneName(), "sources");

    key(Qt::Key_Left);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(keysSeen(page), 0) << "Left on the first line is consumed";
    // Down has no use among the lines and is passed on, unlike Left on the first line, which is
    // kept although it does nothing.
    key(Qt::Key_Down);
    EXPECT_EQ(keysSeen(page), 1) << "Down among the lines is the page's";

    // With one line the first is also the last, so Right goes straight to the settings button and
    // selects nothing.
    key(Qt::Key_Right);
    EXPECT_EQ(model->zoneName(), "settings");
    EXPECT_TRUE(app.item("switcher-settings")->property("keyFocused").toBool());
    EXPECT_EQ(selected.count(), 0);
    key(Qt::Key_Left);
    EXPECT_EQ(model->zoneName(), "sources");
}

TEST_F(SourceSwitcherWindowTest, ArrowsPickNeighbouringLinesAndTheLastOneLeadsToSettings) {
    SourceSwitcherModel* model = open(overlayChannel("Three", 3), 1);
    ASSERT_NE(model, nullptr);
    QSignalSpy selected(switcher, SIGNAL(sourceSelected(int)));
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(model->zoneName(), "settings") << "Right on the last line";
    key(Qt::Key_Left);
    EXPECT_EQ(model->zoneName(), "sources");
    key(Qt::Key_Left);
    // Four key presses give two selections: entering and leaving the settings button does not
    // select the current line again.
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[0][0].toInt(), 2);
    EXPECT_EQ(selected[1][0].toInt(), 1);
    EXPECT_EQ(model->lines()[1].toMap().value("label").toString(), "Line 2");
    EXPECT_EQ(switcher->property("currentSourceIndex").toInt(), 1);
}

TEST_F(SourceSwitcherWindowTest, AStoredSevenChecksNoOptionAndTheKeysStartAtOff) {
    // Written before the switcher opens, so the model finds 7 as the saved timeout from the
    // beginning.
    runTask(store->setInt(SourceSwitcherSettings::autoSwitchTimeoutKey, 7));
    SourceSwitcherModel* model = open(overlayChannel("Two", 2));
    ASSERT_NE(model, nullptr);
    QSignalSpy saved(switcher, SIGNAL(autoSwitchTimeoutChanged(int)));
    EXPECT_EQ(model->timeout(), 7);

    // The first Up leaves the lines for the settings button, and only Return there opens the
    // panel.
    key(Qt::Key_Up);
    EXPECT_EQ(model->zoneName(), "settings");
    EXPECT_FALSE(model->panelOpen()) << "Up does not open the panel";
    key(Qt::Key_Up);
    EXPECT_EQ(model->zoneName(), "settings") << "Up on a closed panel is taken, nothing more";
    key(Qt::Key_Return);
    ASSERT_TRUE(model->panelOpen());
    EXPECT_EQ(model->zoneName(), "timeoutOptions");
    EXPECT_EQ(model->optionIndex(), 0);
    EXPECT_TRUE(app.item("timeout-option-0")->property("keyFocused").toBool());
    // The model keeps the 7 as it is, so no option is checked even though the keys rest on the
    // first. Item names carry the seconds, not the position.
    for (int seconds : SourceSwitcherSettings::kTimeoutOptions)
        EXPECT_FALSE(app.item(QStringLiteral("timeout-option-%1").arg(seconds))
                         ->property("active")
                         .toBool())
            << seconds;

    // No refresh row without an adapter: Up stays on the options.
    EXPECT_FALSE(app.item("switcher-refresh-row")->isVisible());
    key(Qt::Key_Up);
    EXPECT_EQ(model->zoneName(), "timeoutOptions");

    // An option saves, closes the panel and puts the keys on the settings button.
    key(Qt::Key_Right);
    // Two steps from option 0 reach index 2, the 10 second option, which Return then saves.
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toInt(), 10);
    EXPECT_FALSE(model->panelOpen());
    EXPECT_EQ(model->zoneName(), "settings");
    EXPECT_TRUE(app.item("switcher-settings")->property("keyFocused").toBool());
    // Runs the store's settle task to its end before reading the value back.
    runTask(store->settle());
    EXPECT_EQ(store->getInt(SourceSwitcherSettings::autoSwitchTimeoutKey), 10);
    EXPECT_EQ(keysSeen(page), 0);

    // Opened again, the keys start on the saved option, now checked.
    key(Qt::Key_Return);
    EXPECT_EQ(model->optionIndex(), 2);
    EXPECT_TRUE(app.item("timeout-option-10")->property("active").toBool());
    EXPECT_EQ(text("timeout-option-10-text"), "10 sec");
    EXPECT_EQ(text("timeout-option-0-text"), "Off");
}

TEST_F(SourceSwitcherWindowTest, OnlyARefreshStartedHereBlocksAnother) {
    SourceSwitcherModel* model = open(overlayChannel("Two", 2));
    ASSERT_NE(model, nullptr);
    // Gives the panel its refresh row; without this, Up from the options would have nowhere to go.
    attachPlaylist();
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    ASSERT_TRUE(app.item("switcher-refresh-row")->isVisible());
    EXPECT_EQ(text("switcher-freshness"), "Not updated yet");
    key(Qt::Key_Up);
    ASSERT_EQ(model->zoneName(), "refresh");
    EXPECT_EQ(text("refresh-playlist-text"), "Refresh now");

    key(Qt::Key_Return);
    EXPECT_EQ(refresh.calls, 1);
    EXPECT_TRUE(model->refreshing());
    EXPECT_EQ(text("refresh-playlist-text"), "Refreshing…");
    // Still the same zone, with the first run waiting at the gate. Select and the tap, called by
    // name on the model, take separate ways and both have to respect the running refresh.
    key(Qt::Key_Return);
    QMetaObject::invokeMethod(model, "tapRefresh");
    EXPECT_EQ(refresh.calls, 1) << "neither Select nor a tap starts a second refresh";

    refresh.finish();
    // Ending the gate only lets the coroutine continue, so the test waits until the model itself
    // has noticed.
    ASSERT_TRUE(processEventsUntil([&] { return !model->refreshing(); }));
    EXPECT_EQ(text("refresh-playlist-text"), "Refresh now");

    // While only the playlist's status reports a refresh, the button cannot be tapped, but
    // Select still runs one.
    status.set(PlaylistStatus{.isRefreshing = true});
    settle();
    EXPECT_EQ(text("refresh-playlist-text"), "Refreshing…");
    QMetaObject::invokeMethod(model, "tapRefresh");
    EXPECT_EQ(refresh.calls, 1);
    key(Qt::Key_Return);
    EXPECT_EQ(refresh.calls, 2);
    refresh.finish();
    ASSERT_TRUE(processEventsUntil([&] { return !model->refreshing(); }));

    // A failed fetch is said in red, its address without the token.
    status.set(PlaylistStatus{.lastError = QStringLiteral(
                                  "HTTP 403 at http://127.0.0.1:9/list.m3u?token=s3cr3t")});
    settle();
    EXPECT_TRUE(model->statusDetailIsError());
    EXPECT_TRUE(text("switcher-status-detail").startsWith("Refresh failed: HTTP 403"));
    EXPECT_FALSE(text("switcher-status-detail").contains("s3cr3t"));

    // The adapter goes: the refresh row and its zone go with it.
    switcher->setProperty("refresh", QVariant::fromValue<LivePlaylistRefresh*>(nullptr));
    settle();
    EXPECT_FALSE(app.item("switcher-refresh-row")->isVisible());
    EXPECT_EQ(model->zoneName(), "timeoutOptions");
}

TEST_F(SourceSwitcherWindowTest, StatisticsToggleAndBackKeysInEveryZoneReachThePage) {
    SourceSwitcherModel* model = open(overlayChannel("Two", 2));
    ASSERT_NE(model, nullptr);
    attachPlaylist();
    QSignalSpy toggled(switcher, SIGNAL(showStatsToggled(bool)));
    int backs = 0;
    // Raises the expected count with each call and compares it with the page's, so one lost or
    // doubled Back fails at once, and the message names the zone.
    const auto back = [&] {
        key(Qt::Key_Escape);
        EXPECT_EQ(page->property("backKeys").toInt(), ++backs) << model->zoneName().toStdString();
    };
    // Visits the lines, the settings button, the options and the refresh button in turn. Two Downs
    // then lead through the options to the statistics, where the fifth Back is sent.
    back();
    key(Qt::Key_Up);
    back();
    key(Qt::Key_Return);
    back();
    key(Qt::Key_Up);
    back();
    EXPECT_EQ(model->zoneName(), "refresh");
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(model->zoneName(), "stats");
    back();
    EXPECT_EQ(text("switcher-stats-text"), "Disabled");
    // The switcher only reports the change; the host's handler sets showStats, and that turns the
    // text to Enabled.
    key(Qt::Key_Return);
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled[0][0].toBool());
    EXPECT_EQ(text("switcher-stats-text"), "Enabled");
    key(Qt::Key_Down);
    EXPECT_EQ(model->zoneName(), "settings");
    EXPECT_TRUE(model->panelOpen()) << "only Select on the button closes the panel";
    // Five Back presses were counted by the page and none of them closed the switcher.
    EXPECT_EQ(page->property("open").toBool(), true);
}

// ---- The channel list ----

const QByteArray kChannelList = R"(
ChannelListOverlay {
    objectName: "channelList"
    groups: page.groups
    currentGroupIndex: page.currentGroup
    playingIndex: page.playing
    nowTitle: "Evening News"
}
)";

// Four groups of 30: News (with CCTV1 HD and CCTV-2 first), Movies, Sports (Soccer Channel
// at 7) and Acc Music, whose name holds "cc".
LiveChannelGroupList overlayGroups() {
    std::vector<LiveChannelGroup> groups;
    const QStringList names = {"News", "Movies", "Sports", "Acc Music"};
    // Every group has the same length, so a channel's place in the whole playlist is group * 30 +
    // row. The fixture's open() depends on that.
    for (int g = 0; g < names.size(); ++g) {
        LiveChannelGroup group{names[g], {}};
        for (int c = 0; c < 30; ++c) {
            QString name = QStringLiteral("%1 %2").arg(names[g]).arg(c);
            if (g == 0 && c == 0)
                name = QStringLiteral("CCTV1 HD");
            else if (g == 0 && c == 1)
                name = QStringLiteral("CCTV-2");
            else if (g == 2 && c == 7)
                name = QStringLiteral("Soccer Channel");
            // Row 3 of each group gets two sources and the rest one, so the list also meets
            // channels with more than one line.
            group.channels.push_back(overlayChannel(name, c == 3 ? 2 : 1));
        }
        groups.push_back(std::move(group));
    }
    return makeLiveChannelGroupList(std::move(groups));
}

// Hosts the channel list with its groups and playing channel held as properties of the page, so a
// test can change them while the list is open, the way a live page would when it tunes.
class ChannelListWindowTest : public LiveOverlaysWindowTest {
protected:
    // The list over overlayGroups() while channel `row` of group `group` plays.
    ChannelListModel* open(int group = 2, int row = 5) {
        QByteArray page = kOverlayHostPage;
        // Adds the three properties that the list's bindings read. Like the replacement below, it
        // relies on the exact text in the host page.
        page.replace("property bool open: false",
                     "property bool open: false\n    property var groups\n"
                     "    property int currentGroup\n    property int playing");
        page.replace("property Component overlay",
                     "property Component overlay: Component {\n" + kChannelList + "\n}");
        host_ = app.showPage(page);
        if (!host_)
            return nullptr;
        // Set before the overlay is opened, so the list finds its groups and the playing channel
        // complete when it is created and can choose its first row from them.
        host_->setProperty("groups", QVariant::fromValue(overlayGroups()));
        host_->setProperty("currentGroup", group);
        // The page speaks of the playing channel by its place in the whole playlist: group 2, row
        // 5 is 2 * 30 + 5 = 65.
        host_->setProperty("playing", group * 30 + row);
        list = openOverlay(host_, QStringLiteral("channelList"));
        return list ? list->property("listModel").value<ChannelListModel*>() : nullptr;
    }
    // Reads the model and not the visible items, so rows scrolled out of sight are included.
    QStringList rowNames(ChannelListModel& model) {
        QStringList names;
        ChannelRowsModel* rows = model.rows();
        for (int r = 0; r < rows->rowCount(); ++r)
            names << rows->data(rows->index(r), ChannelRowsModel::nameRole).toString();
        return names;
    }
    bool rowPlaying(ChannelListModel& model, int row) {
        return model.rows()->data(model.rows()->index(row), ChannelRowsModel::playingRole).toBool();
    }
    QString text(const QString& objectName) {
        return app.item(objectName)->property("text").toString();
    }

    // Carries an underscore because host() is already a function of the base fixture.
    QQuickItem* host_ = nullptr;
    QQuickItem* list = nullptr;
};

TEST_F(ChannelListWindowTest, OpensOnThePlayingChannelScrolledIntoView) {
    ChannelListModel* model = open(2, 20);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->selectedGroup(), 2);
    EXPECT_EQ(model->selectedRow(), 20);
    EXPECT_FALSE(model->groupColumnFocused());
    EXPECT_TRUE(rowPlaying(*model, 20));
    EXPECT_FALSE(rowPlaying(*model, 19));
    EXPECT_EQ(text("channel-list-title"), "Sports");
    EXPECT_EQ(text("channel-list-hint"), "Type to search");
    EXPECT_EQ(text("channel-list-footer"), "30 channels");

    QQuickItem* rows = app.item("channel-list-rows");
    // Scrolled to row 20, as far as the list reaches.
    const qreal end = rows->property("contentHeight").toReal() - rows->height();
    ASSERT_TRUE(processEventsUntil([&] {
        return rows->property("contentY").toReal() == std::min<qreal>(20 * 52, end);
    })) << rows->property("contentY").toReal();
    QQuickItem* playing = app.item("channel-row-20");
    EXPECT_TRUE(playing->property("playing").toBool());
    EXPECT_EQ(findVisualItem(playing, "channel-row-now")->property("text").toString(),
              "Evening News");
    EXPECT_TRUE(findVisualItem(playing, "channel-row-now")->isVisible());

    // The page tunes on while the list shows: the mark moves, the rows stay where they are.
    const qreal top = rows->property("contentY").toReal();
    // Moves the playing channel from 80 to 81 in the whole playlist, which is row 21 of the same
    // group.
    host_->setProperty("playing", 2 * 30 + 21);
    settle();
    EXPECT_TRUE(rowPlaying(*model, 21));
    EXPECT_FALSE(rowPlaying(*model, 20));
    EXPECT_EQ(rows->property("contentY").toReal(), top);
}

TEST_F(ChannelListWindowTest, TypingSearchesAndBackClearsTheSearchFirst) {
    ChannelListModel* model = open(2, 5);
    ASSERT_NE(model, nullptr);
    QSignalSpy chosen(list, SIGNAL(channelSelected(int, int)));
    type("cc");
    EXPECT_EQ(model->query(), "cc");
    EXPECT_EQ(text("channel-list-title"), "cc");
    EXPECT_EQ(text("channel-list-hint"), "Back clears the search");
    // The hits keep playlist order: two names from News, Soccer Channel from Sports, and then all
    // 30 of Acc Music through the group's name, 33 in total.
    QStringList expected = {"CCTV1 HD", "CCTV-2", "Soccer Channel"};
    for (int c = 0; c < 30; ++c)
        expected << QStringLiteral("Acc Music %1").arg(c);
    EXPECT_EQ(rowNames(*model), expected);
    EXPECT_EQ(text("channel-list-footer"), "33 channels");
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(rowPlaying(*model, r)) << "no playing mark in a search";
    EXPECT_EQ(keysSeen(host_), 0);

    // A held Back is not the list's; a held Select is swallowed.
    held(Qt::Key_Escape);
    EXPECT_EQ(keysSeen(host_), 1);
    EXPECT_EQ(model->query(), "cc");
    held(Qt::Key_Return);
    EXPECT_EQ(keysSeen(host_), 1);
    EXPECT_EQ(chosen.count(), 0);

    // Clearing returns to the group selected before the search, at its first row and not at the
    // playing row 5, which only keeps its mark.
    key(Qt::Key_Escape);
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(host_->property("backKeys").toInt(), 0) << "the list used Back";
    EXPECT_EQ(model->selectedGroup(), 2);
    EXPECT_EQ(model->selectedRow(), 0);
    EXPECT_EQ(rowNames(*model).first(), "Sports 0");
    EXPECT_TRUE(rowPlaying(*model, 5));

    // With the search gone, the same key now passes the list, and the page closes it.
    key(Qt::Key_Escape);
    EXPECT_EQ(host_->property("backKeys").toInt(), 1);
    EXPECT_FALSE(host_->property("open").toBool()) << "Back without a search closes the list";
}

TEST_F(ChannelListWindowTest, NameKeysFindAndAMissShowsNoResults) {
    ChannelListModel* model = open();
    ASSERT_NE(model, nullptr);
    QSignalSpy chosen(list, SIGNAL(channelSelected(int, int)));
    // The dash is ignored in the comparison, so the typed form finds "CCTV1 HD" but not "CCTV-2".
    type("CCTV-1");
    EXPECT_EQ(rowNames(*model), QStringList{"CCTV1 HD"});
    key(Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries the channel's group and its row there, here the first of News.
    EXPECT_EQ(chosen[0][0].toInt(), 0);
    EXPECT_EQ(chosen[0][1].toInt(), 0);

    // One press for each character of "CCTV-1". Removing the last one ends the search and does not
    // leave it active with an empty query.
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Backspace);
    EXPECT_FALSE(model->searchActive());
    type("xyz");
    EXPECT_EQ(model->rows()->rowCount(), 0);
    EXPECT_EQ(text("channel-list-no-results"), "No results for \"xyz\"");
    EXPECT_TRUE(app.item("channel-list-no-results")->isVisible());
    EXPECT_EQ(text("channel-list-footer"), "0 channels");
    key(Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1) << "Select over no hits does nothing";
}

TEST_F(ChannelListWindowTest, TheSearchRowOpensTheDialogWhoseClearEndsTheSearch) {
    ChannelListModel* model = open(0, 3);
    ASSERT_NE(model, nullptr);
    // Left reaches the group column on group 0, and one more Up goes above it to the search row,
    // which the model reports as group -1.
    key(Qt::Key_Left);
    EXPECT_TRUE(model->groupColumnFocused());
    key(Qt::Key_Up);
    EXPECT_EQ(model->selectedGroup(), -1);
    EXPECT_EQ(text("channel-list-title"), "Search Channels");
    EXPECT_EQ(model->rows()->rowCount(), 0);
    key(Qt::Key_Right);
    EXPECT_TRUE(model->groupColumnFocused()) << "the search row has no channels to go to";

    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] {
        return findVisualItem(app.window().contentItem(), "channelSearchCard") != nullptr;
    }));
    // Real time lets the dialog settle on screen, and the scripted advance runs the timers that
    // would otherwise stand still. Only then is text typed.
    settle(200ms);
    timers.advance(500ms);
    type("movies 1");
    // Emits the button's signal by name in place of a pointer click.
    QMetaObject::invokeMethod(app.item("channelSearchConfirm"), "pressed");
    ASSERT_TRUE(processEventsUntil([&] { return model->query() == "movies 1"; }));
    // The keys must be back with the list before more are sent, or they would still go to the
    // closing dialog.
    ASSERT_TRUE(processEventsUntil([&] { return list->hasActiveFocus(); }))
        << "the list takes the keys back";
    EXPECT_EQ(model->rows()->rowCount(), 11) << "Movies 1 and Movies 10 to 19";

    // Opens the dialog a second time, now by the tap route and with a search already running.
    QMetaObject::invokeMethod(model, "tapSearchRow");
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* field = findVisualItem(app.window().contentItem(), "channelSearchInput");
        return field && field->property("text").toString() == "movies 1";
    })) << "the dialog starts with the query";
    settle(200ms);
    timers.advance(500ms);
    QMetaObject::invokeMethod(app.item("channelSearchClear"), "pressed");
    ASSERT_TRUE(processEventsUntil([&] { return !model->searchActive(); }));
    // Clearing in the dialog ends the search but stays on the search row, so the list has no rows
    // again.
    EXPECT_EQ(model->selectedGroup(), -1);
    EXPECT_EQ(model->rows()->rowCount(), 0);

    // Typing on the search row and going Left lands on the first group.
    type("a");
    EXPECT_TRUE(model->searchActive());
    // Before this search the search row was selected, which is no group, so Left falls back to
    // group 0 instead of returning to -1.
    key(Qt::Key_Left);
    EXPECT_FALSE(model->searchActive());
    EXPECT_EQ(model->selectedGroup(), 0);
    EXPECT_TRUE(model->groupColumnFocused());
}

TEST_F(ChannelListWindowTest, PagesClampAtTheEndsAndGroupsSwitchFromTheirTop) {
    ChannelListModel* model = open(1, 5);
    ASSERT_NE(model, nullptr);
    QSignalSpy chosen(list, SIGNAL(channelSelected(int, int)));
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    EXPECT_EQ(model->selectedRow(), 25);
    // Starting at row 5, two pages reach 25. A third would be 35 and is held at 29, the last row
    // of 30.
    key(Qt::Key_PageDown);
    EXPECT_EQ(model->selectedRow(), 29);
    key(Qt::Key_Down);
    EXPECT_EQ(model->selectedRow(), 29) << "nothing wraps";
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    // From 29 the pages go 19, 9 and 0; the fourth press checks that the top holds too.
    key(Qt::Key_PageUp);
    EXPECT_EQ(model->selectedRow(), 0);

    key(Qt::Key_Left);
    // Moving in the group column switches the shown channels right away, starting at their first
    // row, with no Select needed.
    key(Qt::Key_Down);
    EXPECT_EQ(model->selectedGroup(), 2);
    EXPECT_EQ(model->selectedRow(), 0);
    EXPECT_EQ(rowNames(*model).first(), "Sports 0");
    for (int r = 0; r < 30; ++r)
        EXPECT_FALSE(rowPlaying(*model, r)) << "the playing channel is in Movies";
    key(Qt::Key_Up);
    // Entering the channels by Select asks for the entry row. The playing index is 35, less the 30
    // channels before Movies, which gives row 5.
    key(Qt::Key_Return);
    EXPECT_FALSE(model->groupColumnFocused());
    EXPECT_EQ(model->selectedRow(), 5) << "back in the playing channel's group, at its row";
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    // Group 1 and row 6, one below the playing channel. Choosing reports the channel and leaves
    // the tuning to the page.
    EXPECT_EQ(chosen[0][0].toInt(), 1);
    EXPECT_EQ(chosen[0][1].toInt(), 6);
    EXPECT_EQ(keysSeen(host_), 0);
}

} // namespace
} // namespace kestro::test
