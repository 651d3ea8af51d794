// The player's sheets over the real libmpv session, reached and worked with keys typed through
// the X server as a viewer at a keyboard would, and checked against what the engine answers.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "data/models/local_config.h"
#include "data/models/media_source.h"
#include "domain/playback/player_media_item.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/source_providers.h"
#include "domain/subtitle/subtitle_style.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_view.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/qml_warnings.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/unscripted_sources.h"
#include "support/video_plugin_registration.h"
#include "support/x_keyboard.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/texture_item.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// A dark picture, so that light pixels below a sheet can only be subtitle ink; a second video
// track, and a stereo and a 5.1 audio track.
ClipPlan sheetKeysClip() {
    // The checks below rest on these values: 640x360 and 25 frames per second are expected in the
    // statistics overlay, the order of the tracks gives the ids 1 and 2 that the engine is asked
    // for, and the dark colour is needed by the ink count in the style test.
    return ClipPlan{
        .duration = 60s,
        .size = {640, 360},
        .frameRate = 25,
        .colour = 0x102030,
        .extraVideoTracks = {ClipVideoTrack{.language = QStringLiteral("eng"),
                                            .title = QStringLiteral("Pattern")}},
        .audio = ClipAudioTrack{.language = QStringLiteral("eng"),
                                .title = {},
                                .channelLayout = QStringLiteral("stereo")},
        .extraAudioTracks = {ClipAudioTrack{.language = QStringLiteral("jpn"),
                                            .title = QStringLiteral("Commentary"),
                                            .channelLayout = QStringLiteral("5.1")}},
        .subtitle = ClipSubtitle{.language = QStringLiteral("eng"),
                                 .title = QStringLiteral("English"),
                                 .cues = {},
                                 .forced = false,
                                 .format = ClipSubtitleFormat::Srt},
    };
}

// Counts the auto-repeated key presses the window gets while it lives.
class SheetKeysRepeatCounter : public QObject {
public:
    // Qt drops the filter when this object is destroyed, so a counter local to a test leaves
    // nothing behind on the window. Create it before the key goes down, or the first repeats are
    // missed.
    explicit SheetKeysRepeatCounter(QWindow& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ++count;
        // False passes the event on, so counting does not change what the window does with the
        // key.
        return false;
    }
    int count = 0;
};

// Runs the real player page in an app window. Keys go in through the X keyboard, and results are
// read from the item tree, the focus and the engine's properties. SetUp() builds the session,
// openPlayer() brings up the page, and the walking helpers move the focus to items by name. Key,
// loop and engine work at their own pace, so a step is a key followed by a bounded wait for its
// effect; a fixed sleep is used only where nothing can be observed.
class PlayerSheetKeysTest : public ::testing::Test {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    // QML can create only types that are registered by the time a page is loaded, so this runs
    // before the first test of the suite.
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        registerVideoPluginOnce();
    }

    void SetUp() override {
        ASSERT_TRUE(keyboard.usable()) << "no X server with the XTEST extension";
        // The tests compare English labels such as "Cover" and "Repeat All", so the language is
        // fixed here.
        LocaleSettings::instance().setLocale(AppLocale::en);
        std::unique_ptr<PreferencesStore> opened =
            runTask(PreferencesStore::open(app.temp().filePath(QStringLiteral("prefs.json"))));
        app.container().provide(sharedPreferencesProvider,
                                std::shared_ptr<PreferencesStore>(std::move(opened)));
        auto session = std::make_shared<PlayerNotifier>(PlayerSessionSetup{});
        // The session is made by hand because the tests need the engine beneath it. The
        // static_cast is not checked at run time and relies on the platform player being the
        // native one.
        native = &static_cast<velune::NativePlayer&>(session->player().platform());
        runTask(native->initialized().wait());
        // Set only after the core has initialized. mpv's null output needs no sound hardware and
        // still keeps playback at normal speed, so the clip's position advances as it would for a
        // viewer.
        runTask(native->setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        app.container().provide(playerProvider, session);
        notifier = session.get();
        clip = ClipMaker(app.temp().path()).make(sheetKeysClip(), QStringLiteral("one.mkv"));
    }

    void TearDown() override {
        // A QML warning fails the test even when its own checks passed. EXPECT and not ASSERT, so
        // that the clean-up below still runs.
        EXPECT_TRUE(warnings.lines().isEmpty())
            << warnings.lines().join(QStringLiteral("\n")).toStdString();
        // The page has to leave while the session still exists, so it is popped, and its
        // destruction awaited, before dispose().
        if (page)
            app.router().popRouteAndAbove(app.router().currentRoute());
        processEventsUntil([&] { return page.isNull(); });
        // Fetched before dispose(), because native belongs to the player being disposed and must
        // not be touched afterwards.
        const SharedFuture<void> gone = native->coreDestroyed();
        notifier->dispose();
        // The limit is the core's own destroy delay plus ten seconds, so raising that delay does
        // not break the wait.
        runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
    }

    // An item with no source id, whose path is also its address. Only the last suffix is cut for
    // the title: "one.mkv" becomes "one".
    static PlayerMediaItem localItem(const QString& path) {
        return PlayerMediaItem(path, QFileInfo(path).completeBaseName(), std::nullopt, path,
                               PlayerMediaItem::Extras{});
    }
    // The clip as a file of a local-folder source over the test's folder, as the browser hands
    // it over: its address, and its path in the source.
    PlayerMediaItem folderItem(const QString& file) {
        // Kept past the test: the fake answers on a later turn of the loop, which may come
        // after the page and the test are gone.
        static std::shared_ptr<SourceMapSourceManager> kept;
        auto sources = std::make_shared<SourceMapSourceManager>();
        // Holds the latest manager only: the next call lets go of the one from an earlier test.
        kept = sources;
        MediaSource folder = MediaSource::local(LocalConfig{app.temp().path(), std::nullopt},
                                                QStringLiteral("Clips"));
        folder.id = QStringLiteral("local");
        sources->sources.insert(folder.id, folder);
        sources->adapters[folder.id] =
            std::make_shared<LocalAdapter>(folder, [](QString) -> QCoro::Task<> { co_return; });
        app.container().provide(sourceManagerProvider,
                                std::static_pointer_cast<SourceManager>(sources));
        // The path is counted from the source's root, so one.mkv in the test's folder becomes
        // "/one.mkv", while the address is a percent-encoded file URL.
        const QString path = u'/' + QDir(app.temp().path()).relativeFilePath(file);
        return PlayerMediaItem(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded),
                               QFileInfo(file).completeBaseName(), folder.id, path,
                               PlayerMediaItem::Extras{});
    }

    // Pushes "/player" for the item, gives the window the keyboard and waits until it plays
    // with the controls hidden.
    void openPlayer(const PlayerMediaItem& item) {
        app.router().goToPlayer(QVariant::fromValue(item));
        ASSERT_TRUE(processEventsUntil([&] { return pageView() != nullptr; }, 20s));
        view = pageView();
        page = view->controller();
        ASSERT_TRUE(processEventsUntil(
            [&] { return page->openPhase() == PlayerOpenPhase::started; }, 20s));
        // The started phase alone does not show a moving playhead; a position past half a second
        // does.
        ASSERT_TRUE(processEventsUntil([&] { return notifier->state().position > 500ms; }, 20s));
        // X delivers keys to the window that has the input focus, so this must come before the
        // first key. Qt learns of the focus through an event, hence the wait that follows.
        keyboard.focus(app.window());
        ASSERT_TRUE(processEventsUntil([&] {
            return QGuiApplication::focusWindow() == &app.window() && app.window().isActive();
        })) << "the window did not get the keyboard";
        // Callers count on hidden controls: their first Down then only shows them and moves no
        // highlight.
        ASSERT_TRUE(processEventsUntil([&] { return !view->controlsVisible(); }, 10s));
    }
    void openClip() { openPlayer(localItem(clip)); }

    // Null while no page is built, which openPlayer() uses to wait for it.
    PlayerPageView* pageView() {
        QQuickItem* found = findVisualItem(app.root(), QStringLiteral("playerPage"));
        return found ? found->findChild<PlayerPageView*>() : nullptr;
    }
    QQuickItem* find(const QString& name) const { return findVisualItem(app.root(), name); }
    QString focusName() const {
        const QString name = QString::fromStdString(app.focused());
        return name == QStringLiteral("<none>") ? QString() : name;
    }
    QString engine(const char* name) {
        return runTask(native->getProperty(QString::fromLatin1(name)));
    }
    // Polls, because a pick reaches the engine some time after the key. The text must match mpv's
    // own formatting exactly, such as "-1.000000" for a delay of minus one second.
    bool engineReads(const char* name, const QString& expected) {
        return processEventsUntil([&] { return engine(name) == expected; }, 10s);
    }

    // A focusable ignores select for 400 ms after it took the focus and for the focus
    // manager's 500 ms navigation cooldown, and a dialog's button while its guard runs: the
    // spans run on the kit's own clock and show nowhere but in the button's flag, so a select
    // waits past them.
    void waitUntilUnguarded() {
        // 500 ms of cooldown and a margin of 200 ms make 700 ms, which also covers the 400 ms
        // after a focus change.
        processEventsFor(TVFocusManager::kNavigationCooldown + 200ms);
        processEventsUntil([&] {
            // With nothing focused there is no guard to wait for, and an item without the property
            // reads as false, so both end the wait at once.
            QQuickItem* focused = focusName().isEmpty() ? nullptr : find(focusName());
            return !focused || !focused->property("guarding").toBool();
        });
    }
    void down(unsigned long keysym) { keyboard.key(keysym, true); }
    void up(unsigned long keysym) { keyboard.key(keysym, false); }
    // One press and release; answers once the window has taken both.
    void tap(unsigned long keysym) {
        // Only Return pays for this wait, at least 700 ms each time; arrows go out at once, which
        // keeps the walks short.
        if (keysym == XK_Return)
            waitUntilUnguarded();
        down(keysym);
        up(keysym);
        app.view().waitForFrame();
    }
    // One press of an arrow, waiting a moment for the focus to move.
    void step(unsigned long keysym) {
        // Read before the press, so that a focus that moves during tap() still counts as a change.
        // Where nothing moves, the step gives up after 2 s without failing and leaves the verdict
        // to its caller.
        const QString before = focusName();
        tap(keysym);
        processEventsUntil([&] { return focusName() != before; }, 2s);
    }
    // Presses `keysym` until the item named `name` holds the focus.
    bool walkTo(const QString& name, unsigned long keysym, int most = 12) {
        // The bound turns an unreachable item into a false result instead of an endless walk. No
        // key is pressed when the item already has the focus.
        for (int i = 0; i < most && focusName() != name; ++i)
            step(keysym);
        return focusName() == name && app.view().waitForFrame();
    }
    // A chip of a settings row ("fitChip2"): Down until the focus is in its row, then along the
    // row to it.
    bool walkToChip(const QString& name) {
        // The name is split into its row and a one-digit index: "fitChip2" gives the row "fitChip"
        // and the target 2. An index of 10 or more would be split wrongly.
        const QString row = name.chopped(1);
        for (int i = 0; i < 12 && !focusName().startsWith(row); ++i)
            step(XK_Down);
        const int target = name.right(1).toInt();
        // Down may land on any chip of the row, so the walk can go either way: from fitChip0 to
        // fitChip2 it presses Right twice, from fitChip3 Left once. It ends as soon as the focus
        // leaves the row, and the return value then tells the failure.
        for (int i = 0; i < 8 && focusName().startsWith(row) && focusName() != name; ++i)
            step(focusName().right(1).toInt() < target ? XK_Right : XK_Left);
        return focusName() == name && app.view().waitForFrame();
    }
    bool focusOn(const QString& name) {
        return processEventsUntil([&] { return focusName() == name; }, 10s) &&
               app.view().waitForFrame();
    }
    // Judged by the route on top and not by what is drawn, so a sheet counts as closed once its
    // route is no longer the current one.
    bool modalOpen() { return app.router().currentRoute()->isModal(); }
    bool sheetGone() { return processEventsUntil([&] { return !modalOpen(); }, 10s); }

    // The controls' settings button, reached as on a remote: Down shows the controls, Down
    // again is the bottom row, Right walks it.
    void openSettingsSheet() {
        tap(XK_Down);
        // The second Down means "bottom row" only once the controls are shown, so it must not be
        // sent earlier.
        ASSERT_TRUE(processEventsUntil([&] { return view->controlsShown(); }));
        tap(XK_Down);
        // Each press waits for the highlight to move: on a loaded machine the presses could
        // otherwise outrun the controls row.
        for (int i = 0; i < 6 && view->bottomButtonId() != 4; ++i) {
            // The highlight is read from the view and not from the focus. It is taken before the
            // press, so a quick move is not missed.
            const int before = view->bottomButtonId();
            tap(XK_Right);
            processEventsUntil([&] { return view->bottomButtonId() != before; }, std::chrono::seconds(2));
        }
        // Checked before Return, so that a changed order of buttons fails here and does not open
        // something else.
        ASSERT_EQ(view->bottomButtonId(), 4);
        tap(XK_Return);
        ASSERT_TRUE(processEventsUntil([&] { return find("playerSettingsSheet") != nullptr; }));
    }
    // A row of the settings sheet that opens another sheet, chosen by keys.
    void openFromSettings(const QString& row, const QString& sheet) {
        // An ASSERT leaves only the function it stands in. The wrapper passes a failure on;
        // without it the walk would go on with no sheet open.
        ASSERT_NO_FATAL_FAILURE(openSettingsSheet());
        ASSERT_TRUE(walkTo(row, XK_Down)) << focusName().toStdString();
        tap(XK_Return);
        ASSERT_TRUE(processEventsUntil([&] { return find(sheet) != nullptr && modalOpen(); }));
    }

    QString text(const QString& name) const {
        // A missing item reads as empty text, so this can be polled while a sheet is still being
        // built.
        QQuickItem* found = find(name);
        return found ? found->property("text").toString() : QString();
    }
    // A missing row counts as not selected, so a false answer means something only beside a check
    // that the sheet is there.
    bool selected(const QString& name) const {
        QQuickItem* found = find(name);
        return found && found->property("selected").toBool();
    }

    // Declared before the app, so it exists while the app is built and until after the app is
    // destroyed.
    QmlWarnings warnings;
    XKeyboard keyboard;
    AppViewFixture app;
    // Both pointers are borrowed from the session that SetUp() gives to the container; TearDown()
    // disposes it and uses neither afterwards.
    PlayerNotifier* notifier = nullptr;
    velune::NativePlayer* native = nullptr;
    QString clip;
    // These turn null when their objects are destroyed, which is how a test tells that a popped
    // page is really gone and not just off the route stack.
    QPointer<PlayerPageView> view;
    QPointer<PlayerPageController> page;
};

// The overlay's rows by label.
std::map<QString, QString> statsRowsShown(QQuickItem* overlay) {
    std::map<QString, QString> rows;
    // A missing overlay, or one without a model yet, gives an empty map, so callers can poll
    // before the overlay has appeared.
    auto* model = overlay ? overlay->property("model").value<PlaybackStatsOverlayModel*>() : nullptr;
    if (!model)
        return rows;
    for (const QVariant& column : model->columns()) {
        for (const QVariant& row : column.toList()) {
            const QVariantMap map = row.toMap();
            // Columns are merged into one map; if a label occurred twice, the later row would win.
            rows[map.value(QStringLiteral("label")).toString()] =
                map.value(QStringLiteral("value")).toString();
        }
    }
    return rows;
}

// Joins the rows as "label: value" in label order, for the failure messages.
std::string statsDump(const std::map<QString, QString>& rows) {
    QStringList lines;
    for (const auto& [label, value] : rows)
        lines << label + QStringLiteral(": ") + value;
    return lines.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(PlayerSheetKeysTest, StatsSwitchOnSelectReleaseFillsTheOverlayFromTheEngine) {
    // Opened through a local-folder source, because the TLS row checked at the end is about such a
    // file.
    ASSERT_NO_FATAL_FAILURE(openPlayer(folderItem(clip)));
    ASSERT_NO_FATAL_FAILURE(openSettingsSheet());
    ASSERT_TRUE(walkTo(QStringLiteral("settingsStats"), XK_Down)) << focusName().toStdString();
    QQuickItem* playerPage = find(QStringLiteral("playerPage"));

    // tap() would press and release in one go. Here the state between the two is checked, so the
    // wait that tap() makes before Return has to be made by hand.
    waitUntilUnguarded();
    down(XK_Return);
    ASSERT_TRUE(app.view().waitForFrame());
    EXPECT_FALSE(playerPage->property("showStats").toBool()) << "the row acts on the release";
    up(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return playerPage->property("showStats").toBool(); }));
    EXPECT_TRUE(modalOpen()) << "a switch row keeps the sheet open";

    std::map<QString, QString> rows;
    // Each poll refreshes rows, so a failure message prints the last state seen. Callers index the
    // returned copy, which keeps [] from adding missing labels to rows itself.
    const auto shown = [&] {
        rows = statsRowsShown(find(QStringLiteral("playbackStatsOverlay")));
        return rows;
    };
    // The first poll has no earlier drop counters to compare with; the next has.
    ASSERT_TRUE(processEventsUntil([&] { return !shown()[QStringLiteral("FPS")].isEmpty(); }, 10s))
        << statsDump(rows);
    QStringList dropped;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const QString value = shown()[QStringLiteral("Dropped")];
            // Each change of the value is noted once, in order. The first entry is therefore the
            // reading from before any rate existed, although the loop runs on until the rates are
            // there.
            if (!value.isEmpty() && (dropped.isEmpty() || dropped.last() != value))
                dropped << value;
            return value.startsWith(QStringLiteral("vo 0"));
        },
        10s))
        << statsDump(rows);
    EXPECT_EQ(dropped.first(), QStringLiteral("vo \u2014  \u00b7 dec \u2014"))
        << "no rates before a second poll";
    EXPECT_NEAR(rows[QStringLiteral("FPS")].toDouble(), 25.0, 1.0) << statsDump(rows);
    EXPECT_EQ(rows[QStringLiteral("Resolution")], QStringLiteral("640\u00d7360")) << statsDump(rows);
    EXPECT_TRUE(rows[QStringLiteral("mpv VO")].startsWith(QStringLiteral("libmpv \u00d71")))
        << statsDump(rows);
    EXPECT_TRUE(rows[QStringLiteral("Dropped")].contains(QStringLiteral("/s \u00b7 dec ")))
        << statsDump(rows);
    // count() comes first because [] would insert an empty TLS row, and the dump would then show a
    // row the overlay never had.
    EXPECT_EQ(rows.count(QStringLiteral("TLS")) ? rows[QStringLiteral("TLS")] : QString(),
              QStringLiteral("Not applicable"))
        << "a file of a local folder: " << statsDump(rows);
}

TEST_F(PlayerSheetKeysTest, TrackPicksReachTheEngine) {
    // The two picks share the path open, walk, select, ask the engine; the fields hold what
    // differs.
    struct Case {
        const char* name;
        // Opens the sheet or dialog by keys.
        std::function<void()> open;
        QString row;
        unsigned long walkKey;
        const char* property;
        // Checked before the pick, so that a case cannot pass because the engine had the wanted
        // value all along.
        QString before;
        QString after;
        // A sheet stays open after a pick: `row` is then its only selected row, and focused.
        bool closes;
    };
    const Case cases[] = {
        {"video sheet, row 2",
         [this] {
             openFromSettings(QStringLiteral("settingsVideoTrack"),
                                QStringLiteral("videoTrackSheet"));
         },
         QStringLiteral("trackRow1"), XK_Down, "vid", QStringLiteral("1"), QStringLiteral("2"), false},
        {"subtitle dialog, Off",
         [this] {
             // The C key opens the subtitle dialog straight from the player, without the settings
             // sheet.
             tap(XK_c);
             ASSERT_TRUE(processEventsUntil(
                 [&] { return find(QStringLiteral("subtitleTrackDialog")) != nullptr; }));
         },
         QStringLiteral("subtitleOption0"), XK_Up, "sid", QStringLiteral("1"), QStringLiteral("no"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case, so that each starts with no sheet open and the controls
        // hidden.
        ASSERT_NO_FATAL_FAILURE(openClip());
        ASSERT_TRUE(engineReads(c.property, c.before));
        // The ASSERTs inside the lambda return only from the lambda, so a failure there has to be
        // passed on here.
        ASSERT_NO_FATAL_FAILURE(c.open());
        ASSERT_TRUE(walkTo(c.row, c.walkKey)) << focusName().toStdString();
        tap(XK_Return);
        ASSERT_TRUE(engineReads(c.property, c.after)) << engine(c.property).toStdString();
        if (c.closes) {
            EXPECT_TRUE(sheetGone()) << "the dialog closes after its pick";
        } else {
            // The row's mark need not change in the same turn as the engine's answer, so it is
            // polled; the checks after it can then be made at once.
            EXPECT_TRUE(processEventsUntil([&] { return selected(c.row); })) << "the check follows";
            EXPECT_FALSE(selected(QStringLiteral("trackRow0")));
            EXPECT_EQ(focusName(), c.row) << "the pick keeps the focus on its row";
        }
        // Only the sheet still needs closing. After the dialog has closed itself, an Escape would
        // go to the player page instead.
        if (modalOpen()) {
            tap(XK_Escape);
            ASSERT_TRUE(sheetGone());
        }
        app.router().popRouteAndAbove(app.router().currentRoute());
        // The next openPlayer() looks the page up by name, so the old one must be gone or it could
        // be found in place of the new one.
        ASSERT_TRUE(processEventsUntil([&] { return page.isNull(); }));
    }
}

TEST_F(PlayerSheetKeysTest, FitRepeatAndRotationChipsAreReachedByKeysAndReachThePage) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    PlayQueueManager& queue = app.container().read(playQueueProvider);
    // Were the queue already at this mode, the later check would pass without a pick.
    ASSERT_NE(queue.state().repeatMode, RepeatMode::all);
    ASSERT_NO_FATAL_FAILURE(openSettingsSheet());

    ASSERT_TRUE(walkToChip(QStringLiteral("fitChip2"))) << focusName().toStdString();
    // Chips are found by index, so the label check makes a reordered row fail here, before the
    // wrong chip is picked.
    EXPECT_EQ(find(QStringLiteral("fitChip2"))->property("label").toString(), QStringLiteral("Cover"));
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return view->fitMode() == 2; })) << view->fitMode();
    EXPECT_TRUE(selected(QStringLiteral("fitChip2")));
    EXPECT_FALSE(selected(QStringLiteral("fitChip0")));

    ASSERT_TRUE(walkToChip(QStringLiteral("repeatChip2"))) << focusName().toStdString();
    EXPECT_EQ(find(QStringLiteral("repeatChip2"))->property("label").toString(),
              QStringLiteral("Repeat All"));
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return queue.state().repeatMode == RepeatMode::all; }));
    EXPECT_TRUE(processEventsUntil([&] { return selected(QStringLiteral("repeatChip2")); }));
    EXPECT_FALSE(selected(QStringLiteral("repeatChip0")));

    ASSERT_TRUE(walkToChip(QStringLiteral("rotationChip1"))) << focusName().toStdString();
    EXPECT_EQ(find(QStringLiteral("rotationChip1"))->property("label").toString(),
              QStringLiteral("90\u00b0"));
    tap(XK_Return);
    // The chip's index is the number of quarter turns: chip 1 reads 90° and gives 1.
    ASSERT_TRUE(processEventsUntil([&] { return view->quarterTurns() == 1; }))
        << view->quarterTurns();
    EXPECT_TRUE(selected(QStringLiteral("rotationChip1")));
    EXPECT_FALSE(selected(QStringLiteral("rotationChip0")));
    // The first pick is read again after the other two, to catch a repeat or rotation pick that
    // resets the fit.
    EXPECT_EQ(view->fitMode(), 2) << "each setter only its own";
    EXPECT_TRUE(modalOpen()) << "chips keep the sheet open";
    EXPECT_EQ(focusName(), QStringLiteral("rotationChip1"));
}

TEST_F(PlayerSheetKeysTest, AnAudioPickAndTheDelayReachTheEngineAndHoldAtTheEnds) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    ASSERT_TRUE(engineReads("current-tracks/audio/id", QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(openFromSettings(QStringLiteral("settingsAudioTrack"),
                                             QStringLiteral("audioTrackSheet")));
    ASSERT_TRUE(focusOn(QStringLiteral("trackRow0"))) << "the playing track has the focus";

    ASSERT_TRUE(walkTo(QStringLiteral("trackRow1"), XK_Down)) << focusName().toStdString();
    tap(XK_Return);
    ASSERT_TRUE(engineReads("current-tracks/audio/id", QStringLiteral("2")))
        << engine("current-tracks/audio/id").toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return selected(QStringLiteral("trackRow1")); }));
    EXPECT_FALSE(selected(QStringLiteral("trackRow0"))) << "only the picked row is selected";
    EXPECT_EQ(focusName(), QStringLiteral("trackRow1")) << "the pick keeps the focus on its row";
    EXPECT_TRUE(modalOpen()) << "the sheet stays open after a pick";

    // Down reaches the chip nearest below, the middle one.
    ASSERT_TRUE(walkTo(QStringLiteral("audioDelayReset"), XK_Down)) << focusName().toStdString();
    ASSERT_TRUE(walkTo(QStringLiteral("audioDelayMinus"), XK_Left)) << focusName().toStdString();
    // One press of the minus chip takes off a whole second: from 0 the engine goes to -1.000000
    // and the label to -1.0s.
    tap(XK_Return);
    ASSERT_TRUE(engineReads("audio-delay", QStringLiteral("-1.000000")))
        << engine("audio-delay").toStdString();
    EXPECT_EQ(text(QStringLiteral("audioDelayValue")), QStringLiteral("-1.0s"));

    tap(XK_Escape);
    ASSERT_TRUE(sheetGone());
    ASSERT_NO_FATAL_FAILURE(openFromSettings(QStringLiteral("settingsAudioTrack"),
                                             QStringLiteral("audioTrackSheet")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return text(QStringLiteral("audioDelayValue")) == QStringLiteral("-1.0s"); }))
        << "a reopened sheet reads the engine's delay: "
        << text(QStringLiteral("audioDelayValue")).toStdString();

    // Right held from -1.0 s: the server repeats it up to the end and past it.
    ASSERT_TRUE(walkTo(QStringLiteral("audioDelaySlider"), XK_Down)) << focusName().toStdString();
    // The repeats come from the X server while the key is down; the test itself sends a single
    // press.
    SheetKeysRepeatCounter repeats(app.window());
    down(XK_Right);
    // The outcome is kept in variables and asserted only after the release. An ASSERT at this
    // point would leave the test with the key still down, and the server would go on repeating it.
    const bool reachedEnd = processEventsUntil(
        [&] { return text(QStringLiteral("audioDelayValue")) == QStringLiteral("+10.0s"); }, 30s);
    // Five further repeats after the end is reached prove that the held key really pushes against
    // the limit. The value must then still read +10.0s, and the focus must not have slipped to a
    // neighbour.
    const int repeatsAtEnd = repeats.count;
    const bool repeatedPast = reachedEnd &&
                              processEventsUntil([&] { return repeats.count >= repeatsAtEnd + 5; }, 10s);
    up(XK_Right);
    ASSERT_TRUE(reachedEnd) << text(QStringLiteral("audioDelayValue")).toStdString();
    ASSERT_TRUE(repeatedPast) << "the server repeats";
    ASSERT_TRUE(app.view().waitForFrame());
    EXPECT_EQ(text(QStringLiteral("audioDelayValue")), QStringLiteral("+10.0s"));
    EXPECT_EQ(focusName(), QStringLiteral("audioDelaySlider")) << "the end keeps the focus";
    EXPECT_TRUE(engineReads("audio-delay", QStringLiteral("10.000000")))
        << engine("audio-delay").toStdString();
}

TEST_F(PlayerSheetKeysTest, TheStyleSheetStepsTheFontAndKeepsTheSubtitleInSightBelowIt) {
    ASSERT_NO_FATAL_FAILURE(openClip());
    ASSERT_NO_FATAL_FAILURE(openFromSettings(QStringLiteral("settingsSubtitleStyle"),
                                             QStringLiteral("subtitleStyleSheet")));
    ASSERT_TRUE(focusOn(QStringLiteral("styleSlider_font")));
    // Three presses of 5% each: 100, 105, 110, 115.
    for (int i = 0; i < 3; ++i)
        tap(XK_Right);
    ASSERT_TRUE(processEventsUntil(
        [&] { return text(QStringLiteral("styleValue_font")) == QStringLiteral("115%"); }))
        << text(QStringLiteral("styleValue_font")).toStdString();
    const PreferencesStore& prefs = app.container().read(sharedPreferencesProvider);
    ASSERT_TRUE(processEventsUntil([&] {
        // The comparison is exact, so the sum is written in the steps the slider takes. Adding
        // 0.05 three times in doubles need not give the same value as the literal 1.15.
        return prefs.getDouble(SubtitleStyle::kFontScaleKey) == 1.0 + 0.05 + 0.05 + 0.05;
    })) << "the plain sum";
    EXPECT_EQ(focusName(), QStringLiteral("styleSlider_font"));

    // The engine draws this text track itself, so the page's own overlay stays empty: a line
    // drawn by both showed twice. The clip's one cue lasts the whole clip and the picture is
    // dark, so light pixels under the middle of the panel, above the bottom bar, are the
    // engine's ink, dimmed by the sheet's barrier.
    QQuickItem* overlayLine = find(QStringLiteral("subtitleOverlayText"));
    QQuickItem* panel = find(QStringLiteral("playerSheetPanel"));
    ASSERT_TRUE(overlayLine && panel);
    ASSERT_TRUE(app.view().waitForFrame());
    // Mapped to the scene, so that the panel's edges can be compared with the window's height and
    // with the grabbed image.
    const QRectF sheet = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    // The middle half of the panel's width, from its lower edge down to 72 above the bottom of the
    // window. For a panel from x 100 to 500 that is 200 to 400.
    const QRectF below(sheet.left() + sheet.width() / 4, sheet.bottom(), sheet.width() / 2,
                       app.window().height() - 72 - sheet.bottom());
    const auto inkBelow = [&] {
        const QImage grab = app.window().grabWindow();
        // The grab is in device pixels and the rectangle in logical ones: at a ratio of 2, y 300
        // is row 600 of the image.
        const qreal ratio = grab.devicePixelRatio();
        int ink = 0;
        for (int y = int(below.top() * ratio); y < int(below.bottom() * ratio); ++y) {
            for (int x = int(below.left() * ratio); x < int(below.right() * ratio); ++x) {
                // The clip's colour 0x102030 has a qGray of (16*11 + 32*16 + 48*5) / 32 = 29, well
                // below the limit of 64, so the bare picture is not counted.
                if (qGray(grab.pixel(x, y)) > 64)
                    ++ink;
            }
        }
        return ink;
    };
    int ink = 0;
    // Polled, since the line is drawn with some later frame. More than 200 pixels are asked for,
    // so a few stray ones do not pass, and the assignment keeps the last count for the message.
    EXPECT_TRUE(processEventsUntil([&] { return (ink = inkBelow()) > 200; }))
        << ink << " light pixels in " << below.top() << ".." << below.bottom();
    EXPECT_FALSE(overlayLine->isVisible()) << "drawn twice";
}

TEST_F(PlayerSheetKeysTest, AHeldSelectOnAQueueRowPicksOnceOnKeyDown) {
    // The queue sheet's rows look for thumbnails in the library.
    app.container().provide(databaseProvider,
                            std::shared_ptr<AppDatabase>(AppDatabase::openFile(
                                app.temp().filePath(QStringLiteral("kestro.db")))));
    std::vector<PlayerMediaItem> items;
    // Three files with the same content, told apart by name alone; the engine's path shows at the
    // end which one plays.
    for (const char* name : {"one.mkv", "two.mkv", "three.mkv"})
        items.push_back(localItem(
            ClipMaker(app.temp().path()).make(sheetKeysClip(), QString::fromLatin1(name))));
    PlayQueueManager& queue = app.container().read(playQueueProvider);
    // Item 0 is current before the page opens, so any other index seen later comes from a pick.
    queue.setQueue(items, 0);
    ASSERT_NO_FATAL_FAILURE(openPlayer(items[0]));
    std::vector<int> picked;
    QObject::connect(&queue, &PlayQueueManager::changed, &app.window(), [&] {
        // Whatever makes the signal fire, only a new index other than 0 is added: 0, 2, 2 gives
        // {2}, while 2, 1 would give {2, 1}.
        if (queue.state().currentIndex != 0 &&
            (picked.empty() || picked.back() != queue.state().currentIndex))
            picked.push_back(queue.state().currentIndex);
    });

    // The top bar's queue button: Down shows the controls, Up is the top bar, Right its second.
    tap(XK_Down);
    ASSERT_TRUE(processEventsUntil([&] { return view->controlsShown(); }));
    tap(XK_Up);
    tap(XK_Right);
    // Checked before Return, so that a different button order fails here and does not open another
    // sheet.
    ASSERT_EQ(view->topBarIndex(), 1);
    tap(XK_Return);
    ASSERT_TRUE(focusOn(QStringLiteral("playQueueRow0"))) << focusName().toStdString();
    ASSERT_TRUE(walkTo(QStringLiteral("playQueueRow2"), XK_Down));

    // The guard must be over before the key goes down, or the first press would be ignored and the
    // test would not see a pick on key-down.
    waitUntilUnguarded();
    SheetKeysRepeatCounter repeats(app.window());
    down(XK_Return);
    // The release is sent only further down, so a pick seen here was made by the press.
    ASSERT_TRUE(processEventsUntil([&] { return !picked.empty(); })) << "a pick on key-down";
    // The key is held through at least three repeats, so that a repeat acting as another select
    // has the chance to do its harm before the release.
    ASSERT_TRUE(processEventsUntil([&] { return repeats.count >= 3; }, 10s))
        << "the server repeats";
    up(XK_Return);
    ASSERT_TRUE(processEventsUntil(
        [&] { return engine("path").endsWith(QStringLiteral("three.mkv")); }, 20s))
        << engine("path").toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return page->openPhase() == PlayerOpenPhase::started; }));
    // Compared last, once the picked item has started, so that a second pick of another row would
    // have been recorded by now.
    EXPECT_EQ(picked, std::vector<int>{2});
}

} // namespace
} // namespace kestro::test
