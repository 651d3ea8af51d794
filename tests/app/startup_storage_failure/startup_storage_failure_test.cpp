// Start-up with a library folder that cannot be made: the storage-failure page holds start-up
// in the app's window until a retry succeeds, and the log then holds what happened meanwhile.
// Its own test binary, since start-up sets process-wide state (the log, the registry).
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "presentation/app_window.h"
#include "presentation/pages/storage_failure/storage_failure_view_model.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

TEST(StartupStorageFailureTest, TheFailurePageHoldsStartUpUntilARetrySucceeds) {
    TempDir temp;
    XdgEnvGuard xdg(temp.path());
    // CI runs as root, so a folder below a regular file is what makes creation fail.
    const QString blocker = temp.writeFile(QStringLiteral("blocked"), "a file, not a folder");
    EnvGuard env;
    const QString dataHome = blocker + QStringLiteral("/x");
    env.set("XDG_DATA_HOME", dataHome);
    ScopedInstance<AppStorageResolution> freshResolution{AppStorageResolution{}};

    QQuickWindow window;
    window.resize(1024, 700);
    window.show();
    AppWindow appWindow(&window);
    auto startup = SharedFuture<void>::fromTask(buildStartupSequence(appWindow).run());

    auto failurePage = [&]() -> StorageFailureViewModel* {
        QQuickItem* content = appWindow.content();
        return content ? content->property("viewModel").value<StorageFailureViewModel*>() : nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return failurePage() != nullptr; }, 10s));
    EXPECT_FALSE(startup.isFinished());
    EXPECT_EQ(failurePage()->errorCode(), QStringLiteral("unexpectedError"));

    // Still broken: the page stays and says so.
    failurePage()->retry();
    ASSERT_TRUE(processEventsUntil([&] { return failurePage()->retryFailed(); }, 5s));
    EXPECT_FALSE(startup.isFinished());

    // Fixed: the same action lets start-up go on to the root view.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(dataHome));
    failurePage()->retry();
    ASSERT_TRUE(processEventsUntil([&] { return startup.isFinished(); }, 10s));
    runTask(startup.wait());
    ASSERT_NE(appWindow.content(), nullptr);
    EXPECT_TRUE(appWindow.content()->property("app").isValid())
        << "the root view replaced the page";

    fileLog().flushSync();
    QFile log(dataHome + QStringLiteral("/Kestro/logs/kestro_log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("[ERROR] [AppStorage] startup held, database not opened: "))
        << text.constData();
    EXPECT_TRUE(text.contains("[ERROR] [AppStorage] retry: still not opened: "))
        << text.constData();
    EXPECT_TRUE(text.contains("[INFO] [AppStorage] retry: database location decided"))
        << text.constData();
    releaseAppRegistry();
}

} // namespace
} // namespace kestro::test
