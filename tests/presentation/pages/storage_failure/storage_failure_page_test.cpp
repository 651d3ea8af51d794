/*
 * Checks how start-up is held when the library database cannot be opened, first on the view-model
 * alone and then on the page in a real window. The view-model takes a failure, a retry action, a
 * new-library action and a callback for success. An action answers with no value when the problem
 * is solved, or with the failure to show next. The page tests either break the data folder on disk
 * and run waitForDatabaseLocation, or put a view-model with scripted actions straight into the
 * window. Items are looked up by object name, and the locale, preferences and log are shared by
 * the whole process, so the fixture resets or redirects them.
 */
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/localization/locale_settings.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "core/storage/app_storage.h"
#include "presentation/app_window.h"
#include "presentation/pages/storage_failure/storage_failure_view_model.h"
#include "presentation/pages/storage_failure/wait_for_database_location.h"
#include "toolkit/async/shared_future.h"

#include "presentation/widgets/focus_kit/view_timers.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"
using namespace kestro;
using Answer = std::optional<AppStorageException>;

namespace {

AppStorageException failureOf(AppStorageFailure kind, QString message = QStringLiteral("x")) {
    return AppStorageException(kind, std::move(message));
}

// An action whose answers a test hands out one at a time.
struct ScriptedAction {
    // Counts started runs, including one that has not been answered yet.
    int calls = 0;
    // Set while a run waits for its answer. answer() dereferences it, so a run must have started
    // first.
    std::optional<SharedFuture<Answer>::Promise> pending;

    StorageFailureViewModel::Action action() {
        // The returned function keeps a pointer to this object, which must therefore outlive any
        // call made through it.
        return [this] { return run(this); };
    }
    void answer(Answer value) {
        // The promise is taken out and the slot cleared before completing, so a run started as a
        // result of the completion can fill the slot without having it wiped afterwards.
        auto promise = *pending;
        pending.reset();
        promise.complete(std::move(value));
    }

private:
    // Static, with the object passed as a parameter: a coroutine copies its parameters into its
    // frame, whereas the captures of a lambda coroutine would die with the lambda.
    static QCoro::Task<Answer> run(ScriptedAction* self) {
        ++self->calls;
        SharedFuture<Answer>::Promise promise;
        // The stored copy and the local promise share one state, so completing the copy resumes
        // the wait below.
        self->pending = promise;
        co_return co_await promise.future().wait();
    }
};

void settle() {
    // One round may not be enough, since a resumed coroutine can post further events; five rounds
    // let such a chain run out.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// ---- the view-model on its own

TEST(StorageFailureViewModelTest, OnlyAMissingDatabaseOrUnreadableRecordOffersANewLibrary) {
    // Every kind is listed with whether a new library may be offered. An incomplete database is
    // not among the offers, so files that are still there are not passed over for an empty
    // library.
    const std::vector<std::pair<AppStorageFailure, bool>> cases = {
        {AppStorageFailure::directoriesUnavailable, false},
        {AppStorageFailure::databaseMissing, true},
        {AppStorageFailure::databaseIncomplete, false},
        {AppStorageFailure::locationRecordUnavailable, true},
        {AppStorageFailure::unexpectedDirectories, false},
        {AppStorageFailure::unexpectedError, false},
    };
    for (const auto& [kind, offers] : cases) {
        StorageFailureViewModel vm(failureOf(kind), {}, {}, {});
        EXPECT_EQ(vm.offersNewLibrary(), offers) << toWire(kind).toStdString();
        EXPECT_EQ(vm.errorCode(), toWire(kind));
    }
}

TEST(StorageFailureViewModelTest, RetryRunsOnceWhileBusyAndAFailureReplacesTheShownKind) {
    ScriptedAction retry;
    int resolved = 0;
    StorageFailureViewModel vm(failureOf(AppStorageFailure::databaseMissing), retry.action(), {},
                               [&] { ++resolved; });

    vm.retry();
    // Dropped because the first run has not been answered, which is why the count below stays at
    // one.
    vm.retry();
    EXPECT_TRUE(vm.busy());
    EXPECT_EQ(retry.calls, 1);
    vm.confirmNewLibrary(); // ignored while busy
    EXPECT_FALSE(vm.confirmingNewLibrary());

    retry.answer(failureOf(AppStorageFailure::databaseIncomplete, "parts missing"));
    // The answer is delivered through the event loop, so the view-model's state is read only after
    // this.
    settle();
    EXPECT_FALSE(vm.busy());
    EXPECT_TRUE(vm.retryFailed());
    EXPECT_EQ(vm.errorCode(), "databaseIncomplete");
    // The run began with databaseMissing, which offers a new library; the new kind withdraws that
    // offer.
    EXPECT_FALSE(vm.offersNewLibrary());
    EXPECT_EQ(vm.explanation(),
              StorageFailureViewModel::explanationFor(AppStorageFailure::databaseIncomplete));
    EXPECT_EQ(resolved, 0);

    vm.retry();
    // No value means success, so the resolved callback runs instead of a new failure being shown.
    retry.answer(std::nullopt);
    settle();
    EXPECT_EQ(resolved, 1);
    EXPECT_TRUE(vm.busy()); // stays busy until start-up replaces the page
}

TEST(StorageFailureViewModelTest, AThrowingActionIsShownAsAnUnexpectedError) {
    StorageFailureViewModel vm(failureOf(AppStorageFailure::directoriesUnavailable),
                               []() -> QCoro::Task<Answer> {
                                   throw std::runtime_error("disk on fire");
                                   // Never reached, but it makes the lambda a coroutine. The
                                   // exception is then kept in the task and appears when the task
                                   // is awaited, not when the action is called.
                                   co_return std::nullopt;
                               },
                               {}, {});
    vm.retry();
    settle();
    EXPECT_EQ(vm.failure().kind, AppStorageFailure::unexpectedError);
    EXPECT_EQ(vm.failure().errorMessage, "disk on fire");
    EXPECT_TRUE(vm.retryFailed());
}

TEST(StorageFailureViewModelTest, TheNewLibraryRunsOnlyAfterConfirmation) {
    ScriptedAction startNew;
    int resolved = 0;
    StorageFailureViewModel vm(failureOf(AppStorageFailure::locationRecordUnavailable), {},
                               startNew.action(), [&] { ++resolved; });

    // Asking for a new library only opens the question; the action starts with a true answer.
    vm.confirmNewLibrary();
    EXPECT_TRUE(vm.confirmingNewLibrary());
    vm.answerNewLibrary(false);
    EXPECT_FALSE(vm.confirmingNewLibrary());
    EXPECT_EQ(startNew.calls, 0);
    EXPECT_FALSE(vm.busy());
    // Declining is not a failed attempt, so the note about a failed retry stays off.
    EXPECT_FALSE(vm.retryFailed());

    vm.confirmNewLibrary();
    vm.answerNewLibrary(true);
    EXPECT_EQ(startNew.calls, 1);
    startNew.answer(std::nullopt);
    settle();
    EXPECT_EQ(resolved, 1);
}

TEST(StorageFailureViewModelTest, ANewFailureFromOutsideClearsTheRetryNote) {
    ScriptedAction retry;
    StorageFailureViewModel vm(failureOf(AppStorageFailure::unexpectedError), retry.action(), {},
                               {});
    vm.retry();
    retry.answer(failureOf(AppStorageFailure::unexpectedError, "again"));
    settle();
    ASSERT_TRUE(vm.retryFailed());
    // Kind and message both equal the failure already shown, so this does not count as a change.
    vm.setFailure(failureOf(AppStorageFailure::unexpectedError, "again"));
    EXPECT_TRUE(vm.retryFailed()); // the same failure changes nothing
    vm.setFailure(failureOf(AppStorageFailure::databaseMissing));
    EXPECT_FALSE(vm.retryFailed());
    EXPECT_TRUE(vm.offersNewLibrary());
}

// ---- the page in a real window, with the real storage layer

class StorageFailurePageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The environment has to point into this folder before the log and the preferences are
        // first used, or they would work in the real home directory.
        home = new QTemporaryDir();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home->filePath("cache")));
        // The log service opens its file once, while storage is still healthy.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home->filePath("logs-home")));
        // Gives the log's initialization a storage resolution of its own, separate from the one
        // each test installs later.
        suiteResolution.emplace(AppStorageResolution{});
        test::runTask(fileLog().initialize());
    }
    static void TearDownTestSuite() {
        // The scoped instance goes first, while the folder it was used with still exists.
        suiteResolution.reset();
        delete home;
        home = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        deviceLanguages_->read = [] { return QStringList{"en-US"}; };
        LocaleSettings::instance().setLocale(AppLocale::en);
        // The preference store is shared by all tests in the process, so a locale saved by an
        // earlier test has to be removed.
        setSavedLocale(std::nullopt);

        window = std::make_unique<QQuickWindow>();
        window->resize(960, 600);
        window->show();
        // Focus and mouse checks need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        appWindow = std::make_unique<AppWindow>(window.get());
    }

    void TearDown() override {
        // The wrapper was built on a raw pointer to the window, so it must go before the window
        // does.
        appWindow.reset();
        window.reset();
        LocaleSettings::instance().setLocale(AppLocale::en);
    }

    // No value removes the key instead of writing an empty text, because an absent preference is a
    // case of its own.
    static void setSavedLocale(std::optional<QString> value) {
        PreferencesStore* store = test::runTask(PreferencesStore::shared().wait());
        if (value)
            test::runTask(store->setString(QStringLiteral("app_locale"), *value));
        else
            test::runTask(store->remove(QStringLiteral("app_locale")));
    }

    // Points the data folder below a regular file: the database directory cannot be made.
    void breakStorage() {
        QFile blocker(temp.filePath("blocker"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path runs through "blocker", which is a file, so creating "blocker/data" fails
        // whatever the user's permissions are.
        qputenv("XDG_DATA_HOME", QFile::encodeName(temp.filePath("blocker/data")));
    }
    void repairStorage() {
        // The data path stays the same; swapping the file for a folder of that name is what makes
        // it creatable, so a retry can succeed without a new environment.
        ASSERT_TRUE(QFile::remove(temp.filePath("blocker")));
        ASSERT_TRUE(QDir().mkpath(temp.filePath("blocker")));
    }

    QQuickItem* item(const char* name) const {
        // Null until a page has been set, as on healthy storage, so the helpers below treat a
        // missing page like a missing item.
        QQuickItem* content = appWindow->content();
        if (!content)
            return nullptr;
        return content->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    // A text's text, a button's label.
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        if (!found)
            return QString();
        // The label property is tested first because it tells a button from a plain text. A
        // missing item gives an empty string, which fails a text comparison instead of crashing.
        return found->property(found->property("label").isValid() ? "label" : "text").toString();
    }
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name;
        // The click is sent to the window, so the item's centre has to be mapped from item to
        // scene coordinates.
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Starts the start-up step and waits until it either finished or shows the page.
    SharedFuture<bool> startWaiting() {
        // The step stays pending while the page is up, so waiting for its end alone would hang.
        // The wait's own result is dropped; callers check which of the two outcomes came.
        auto done = SharedFuture<bool>::fromTask(waitForDatabaseLocation(*appWindow));
        (void)QTest::qWaitFor([&] { return done.isFinished() || appWindow->content(); }, 5000);
        return done;
    }

    inline static QTemporaryDir* home = nullptr;
    // Optional, so that the suite's set-up and tear-down decide when the instance begins and ends,
    // rather than static initialization.
    inline static std::optional<ScopedInstance<AppStorageResolution>> suiteResolution;
    QTemporaryDir temp;
    ScopedInstance<DeviceLanguagesSource> deviceLanguages_{DeviceLanguagesSource{}};
    // A fresh resolution for each test, so a location decided in one does not carry over. Its wait
    // returns at once, which spares the tests any real pauses.
    ScopedInstance<AppStorageResolution> resolution_{AppStorageResolution{
        .wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }}};
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<AppWindow> appWindow;
};

TEST_F(StorageFailurePageTest, HealthyStorageShowsNothing) {
    // Set before the step starts, since that is when the data folder is looked up.
    qputenv("XDG_DATA_HOME", QFile::encodeName(temp.filePath("data")));
    auto done = startWaiting();
    ASSERT_TRUE(done.isFinished());
    // False means start-up was never held; the retry test below gets true after the page was
    // shown.
    EXPECT_FALSE(test::runTask(done.wait()));
    EXPECT_EQ(appWindow->content(), nullptr);
}

TEST_F(StorageFailurePageTest, RetryKeepsThePageUntilTheFolderIsFixed) {
    breakStorage();
    auto done = startWaiting();
    ASSERT_FALSE(done.isFinished());
    ASSERT_NE(appWindow->content(), nullptr);

    EXPECT_EQ(text("storageFailureTitle"), "Can't open your library");
    EXPECT_EQ(text("storageFailureExplanation"),
              "Something went wrong while preparing your library. Nothing has been deleted. Try "
              "again. If this keeps happening, restart the device.");
    EXPECT_EQ(text("storageFailureErrorCode"), "Error code: unexpectedError");
    EXPECT_EQ(text("retryButton"), "Retry");
    EXPECT_TRUE(shown("retryButton"));
    EXPECT_TRUE(item("retryButton")->hasActiveFocus());
    EXPECT_FALSE(shown("startNewLibraryButton"));
    // The note belongs to a failed retry, so the first failure must not show it.
    EXPECT_FALSE(shown("storageFailureStillFailing"));
    EXPECT_EQ(window->title(), "Kestro");

    // The folder is still blocked, so this retry has to fail and leave the page up.
    click("retryButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("storageFailureStillFailing"); }, 5000));
    EXPECT_EQ(text("storageFailureStillFailing"), "Tried again, but it still can't be opened.");
    EXPECT_FALSE(done.isFinished());

    repairStorage();
    click("retryButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 5000));
    EXPECT_TRUE(test::runTask(done.wait())); // rethrows a failure of the step, if any
    // The folder can only have been made by the second retry, as the repair created nothing below
    // "blocker".
    EXPECT_TRUE(QFileInfo(temp.filePath("blocker/data/Kestro")).isDir());

    // Both outcomes went to the log, which each action flushed itself.
    QFile log(fileLog().currentFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(written.contains("startup held, database not opened: "
                                 "AppStorageException(unexpectedError): could not create the "
                                 "database directory: "));
    EXPECT_TRUE(written.contains("retry: still not opened: AppStorageException(unexpectedError)"));
    EXPECT_TRUE(written.contains("retry: database location decided"));
}

TEST_F(StorageFailurePageTest, ALibraryWithZeroedPagesHoldsStartUpOnThePage) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(temp.filePath("data")));
    // SQLite creates a missing file but not a missing directory.
    ASSERT_TRUE(QDir().mkpath(temp.filePath("data/Kestro")));
    const QString file = temp.filePath("data/Kestro/kestro.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // Forty rows of 1000 characters make a file of about 40 kB, long enough to reach past the
    // range that is zeroed below.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE notes (body TEXT); WITH RECURSIVE n(i) AS (SELECT 1 "
                           "UNION ALL SELECT i + 1 FROM n WHERE i < 40) INSERT INTO notes "
                           "SELECT printf('%.1000c', 'x') FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the file is changed by hand, so SQLite neither holds it open nor writes to it
    // afterwards.
    sqlite3_close(db);
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // The zeros cover bytes 12288 to 28671, which with 4096-byte pages are pages 4 to 7. The first
    // page stays intact, so the file still looks like a database and the damage shows only when
    // its pages are checked.
    ASSERT_TRUE(damaged.seek(3 * 4096));
    damaged.write(QByteArray(4 * 4096, '\0'));
    damaged.close();

    auto done = startWaiting();
    ASSERT_FALSE(done.isFinished());
    EXPECT_EQ(text("storageFailureErrorCode"), "Error code: unexpectedError");
    // The damaged file still holds the user's data, so no new library is offered.
    EXPECT_FALSE(shown("startNewLibraryButton"));
    // No button was pressed here, so no action has flushed the log; without this the line might
    // not be on disk yet.
    test::runTask(fileLog().flush());
    QFile log(fileLog().currentFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("startup held, database not opened: "
                                             "AppStorageException(unexpectedError): the "
                                             "database file \"%1\" is damaged: ")
                                  .arg(file)));
}

TEST_F(StorageFailurePageTest, ThePageFollowsTheSavedLocale) {
    struct Case {
        std::optional<QString> saved;
        QStringList device;
        bool chinese;
    };
    // A saved language wins over the device, so "en" on a Chinese device stays English. A saved
    // but unsupported "fr" gives English instead of asking the device. "system" and an absent
    // value both follow the device.
    const std::vector<Case> cases = {
        {QStringLiteral("zh"), {"en-US"}, true},
        {QStringLiteral("zh-CN"), {"en-US"}, true},
        {QStringLiteral("en"), {"zh-Hans-CN"}, false},
        {QStringLiteral("fr"), {"zh-CN"}, false},
        {QStringLiteral("system"), {"zh-Hant-TW"}, true},
        {std::nullopt, {"zh-HK", "en"}, true},
        {std::nullopt, {"C"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.saved.value_or("(absent)") + " on " + c.device.join(',')).toStdString());
        // Every case starts from English, so a Chinese result cannot be left over from the case
        // before.
        LocaleSettings::instance().setLocale(AppLocale::en);
        setSavedLocale(c.saved);
        // Captured by copy under its own name, so the function does not depend on the loop
        // variable once the case is over.
        deviceLanguages_->read = [device = c.device] { return device; };
        test::runTask(storage_failure::applySavedLocale());
        EXPECT_EQ(LocaleSettings::instance().currentLocale(),
                  c.chinese ? AppLocale::zh : AppLocale::en);
        EXPECT_EQ(LocaleSettings::instance().followsDevice(),
                  !c.saved || *c.saved == QStringLiteral("system"));
    }
}

TEST_F(StorageFailurePageTest, ChineseTexts) {
    // Without a Han font the texts below would be right and still show as empty boxes.
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        << "no Simplified Chinese font installed (fonts-noto-cjk)";
    // The fixture left the live locale at English, so Chinese texts on the page prove that
    // start-up read the saved value before showing it.
    setSavedLocale(QStringLiteral("zh"));
    breakStorage();
    auto done = startWaiting();
    ASSERT_NE(appWindow->content(), nullptr);

    EXPECT_EQ(text("storageFailureTitle"), "无法打开媒体库");
    EXPECT_EQ(text("storageFailureExplanation"),
              "准备媒体库时出错，没有删除任何数据。请重试；如果一直这样，请重启设备后再打开。");
    EXPECT_EQ(text("storageFailureErrorCode"), "错误代码：unexpectedError");
    EXPECT_EQ(text("retryButton"), "重试");

    click("retryButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("storageFailureStillFailing"); }, 5000));
    EXPECT_EQ(text("storageFailureStillFailing"), "已重试，仍然无法打开。");

    // A switch while the page is up re-reads every text.
    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_EQ(text("storageFailureTitle"), "Can't open your library");
    EXPECT_EQ(text("storageFailureErrorCode"), "Error code: unexpectedError");
    EXPECT_FALSE(done.isFinished());
}

TEST_F(StorageFailurePageTest, ArrowsMoveBetweenTheButtons) {
    // The actions stay empty because this test moves the focus and presses no button. The missing
    // database is chosen since it shows both buttons.
    auto* vm = new StorageFailureViewModel(failureOf(AppStorageFailure::databaseMissing), {}, {}, [] {});
    QQuickItem* page =
        appWindow->setContent(QStringLiteral("StorageFailureApp"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(vm)}});
    ASSERT_NE(page, nullptr);
    // From here the page owns the view-model, which is deleted along with it; it can only be
    // parented once the page exists.
    vm->setParent(page);
    ASSERT_TRUE(shown("startNewLibraryButton"));
    EXPECT_TRUE(item("retryButton")->hasActiveFocus());

    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_TRUE(item("startNewLibraryButton")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_TRUE(item("startNewLibraryButton")->hasActiveFocus()) << "nothing further right";
    QTest::keyClick(window.get(), Qt::Key_Left);
    EXPECT_TRUE(item("retryButton")->hasActiveFocus());
}

TEST_F(StorageFailurePageTest, TheNewLibraryDialog) {
    ScriptedAction startNew;
    int resolved = 0;
    auto* vm = new StorageFailureViewModel(failureOf(AppStorageFailure::databaseMissing), {},
                                           startNew.action(), [&] { ++resolved; });
    LocaleSettings::instance().attachEngine(&appWindow->engine());
    QQuickItem* page =
        appWindow->setContent(QStringLiteral("StorageFailureApp"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(vm)}});
    ASSERT_NE(page, nullptr);
    vm->setParent(page);

    EXPECT_EQ(text("storageFailureErrorCode"), "Error code: databaseMissing");
    ASSERT_TRUE(shown("startNewLibraryButton"));
    EXPECT_EQ(text("startNewLibraryButton"), "Start a New Library");

    click("startNewLibraryButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("exitConfirmCancel"); }, 5000));
    // The dialog opens on Cancel, so a hasty confirmation does not start a new library.
    EXPECT_TRUE(item("exitConfirmCancel")->hasActiveFocus());
    EXPECT_EQ(text("exitConfirmConfirm"), "Start New Library");

    click("exitConfirmCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->confirmingNewLibrary(); }, 5000));
    // Gives a wrongly started action time to show up before the count is checked.
    settle();
    EXPECT_EQ(startNew.calls, 0);

    click("startNewLibraryButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("exitConfirmConfirm"); }, 5000));
    click("exitConfirmConfirm");
    ASSERT_TRUE(QTest::qWaitFor([&] { return startNew.calls == 1; }, 5000));
    EXPECT_TRUE(vm->busy());

    // A new library that still cannot be had replaces the kind, and its buttons.
    startNew.answer(failureOf(AppStorageFailure::databaseIncomplete, "parts missing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("storageFailureStillFailing"); }, 5000));
    EXPECT_EQ(text("storageFailureErrorCode"), "Error code: databaseIncomplete");
    EXPECT_TRUE(text("storageFailureExplanation").startsWith("Some of your library's files"));
    EXPECT_FALSE(shown("startNewLibraryButton"));
    // The button that opened the dialog is gone with the old kind, so the focus has to land on the
    // one that is left.
    EXPECT_TRUE(item("retryButton")->hasActiveFocus());
    EXPECT_EQ(resolved, 0);
}

TEST_F(StorageFailurePageTest, RetryAndTheNewLibraryByKeys) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    // Installed before the page is created, so the page's guards run on the scripted clock.
    // Declared after the clock and timers it uses, it is also destroyed before them.
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    ScriptedAction retry;
    ScriptedAction startNew;
    auto* vm = new StorageFailureViewModel(failureOf(AppStorageFailure::databaseMissing), retry.action(),
                                           startNew.action(), [] {});
    QQuickItem* page =
        appWindow->setContent(QStringLiteral("StorageFailureApp"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(vm)}});
    ASSERT_NE(page, nullptr);
    vm->setParent(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("retryButton")->hasActiveFocus(); }, 5000));
    // Keys go to the window and so reach whichever item has the focus, which makes each press a
    // check of the focus as well.
    auto key = [&](Qt::Key k) { QTest::keyClick(window.get(), k); };

    key(Qt::Key_Return);
    EXPECT_EQ(retry.calls, 0) << "the press that came with the page is swallowed";
    // Moves the scripted clock past the guard, after which the same key counts as a real press.
    timers.advance(std::chrono::milliseconds(450));
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    EXPECT_EQ(retry.calls, 1) << "once while busy";
    // The same kind comes back, so the new-library button stays and can be reached with the arrow
    // below.
    retry.answer(failureOf(AppStorageFailure::databaseMissing, "still gone"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("storageFailureStillFailing"); }, 5000));

    key(Qt::Key_Right);
    ASSERT_TRUE(item("startNewLibraryButton")->hasActiveFocus());
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("exitConfirmCancel"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("exitConfirmCancel")->hasActiveFocus(); }, 5000));
    key(Qt::Key_Return);
    EXPECT_TRUE(vm->confirmingNewLibrary()) << "Cancel's guard swallows the press that opened the card";
    timers.advance(std::chrono::milliseconds(450));
    // Escape has to close the card as Cancel does, without starting anything.
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->confirmingNewLibrary(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("startNewLibraryButton")->hasActiveFocus(); }, 5000))
        << "the focus is back on the opener";
    EXPECT_EQ(startNew.calls, 0);

    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("exitConfirmConfirm"); }, 5000));
    // The card was opened anew and its guard with it, so the clock has to move on again before
    // Return can confirm.
    timers.advance(std::chrono::milliseconds(450));
    key(Qt::Key_Left);
    EXPECT_TRUE(item("exitConfirmCancel")->hasActiveFocus()) << "the arrows stay in the card";
    // The first press goes from Cancel to Confirm; the second has nowhere to go and must not leave
    // the card.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    ASSERT_TRUE(item("exitConfirmConfirm")->hasActiveFocus());
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return startNew.calls == 1; }, 5000));
}

} // namespace
