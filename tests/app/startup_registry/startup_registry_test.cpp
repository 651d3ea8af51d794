// Start-up's registry as the window's views see it: a restart within the process disposes the
// previous registry, hands its database to the next one, and the views read the next one;
// once released, the views have none. Its own process, since start-up sets process-wide state.
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <memory>

#include "app/startup.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/providers/library_providers.h"
#include "presentation/app_window.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// Writes through a pointer to a flag the test owns, so the outcome can still be read once the
// registry that held this object has let it go.
struct Disposable {
    bool* disposed;
    void dispose() { *disposed = true; }
};
const Provider<Disposable> disposableProvider{"disposable", "provided by the test"};

// Start-up's steps over a window, run one by name, and a view of that window's engine.
class StartupRegistryTest : public ::testing::Test {
protected:
    // The component is built on the window's own engine, so the created object belongs to that
    // engine and finds the registry the way the window's views do. If creation fails, the view
    // stays null, which is why each test asserts it first.
    StartupRegistryTest() {
        component.setData("import QtQml\nQtObject {}\n", QUrl());
        view.reset(component.create());
    }
    // Runs the named step to its end before returning, whichever of the two forms it has. An
    // unknown name is recorded as a failure but does not stop the test.
    void step(const QString& name) {
        for (const StartupSequence::Step& candidate : sequence.steps()) {
            if (candidate.name != name)
                continue;
            if (candidate.runSynchronously)
                candidate.runSynchronously();
            else
                runTask(candidate.runAsynchronously());
            return;
        }
        ADD_FAILURE() << "no step " << name.toStdString();
    }

    // Declaration order matters here: the environment guard needs the temporary path, the sequence
    // needs the app window, and the component needs its engine. Destruction runs in reverse, so
    // the view goes before the engine it lives in.
    TempDir temp;
    XdgEnvGuard xdg{temp.path()};
    ScopedInstance<AppStorageResolution> freshResolution{AppStorageResolution{}};
    QQuickWindow window;
    AppWindow appWindow{&window};
    const StartupSequence sequence = buildStartupSequence(appWindow);
    QQmlComponent component{&appWindow.engine()};
    std::unique_ptr<QObject> view;
};

TEST_F(StartupRegistryTest, ARestartHandsTheDatabaseOnAndTheWindowsViewsReadTheNewRegistry) {
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(registryIfAny(view.get()), nullptr) << "no registry before its step";

    step(QStringLiteral("database"));
    step(QStringLiteral("state registry"));
    ProviderContainer& first = registryOf(view.get());
    // Holding this pointer keeps the database alive across the restart, so the later comparison
    // cannot match a new database that happens to get the same address.
    const std::shared_ptr<AppDatabase> database = first.shared(databaseProvider);
    ASSERT_NE(database, nullptr);
    bool disposed = false;
    first.provide(disposableProvider, std::make_shared<Disposable>(Disposable{&disposed}));

    step(QStringLiteral("database"));
    step(QStringLiteral("state registry"));
    EXPECT_TRUE(disposed) << "the previous registry was disposed";
    ProviderContainer& second = registryOf(view.get());
    EXPECT_EQ(second.shared(databaseProvider), database) << "the database went to the next one";
    // Only what start-up hands over moves on; a value provided to the first registry by hand is
    // not found in the second.
    EXPECT_FALSE(second.exists(disposableProvider));

    releaseAppRegistry();
    EXPECT_THROW(registryOf(view.get()), RegistryMissingError);
}

TEST_F(StartupRegistryTest, WithALibraryTheThumbnailSlotsAreFilledAndTheirFoldersWaitForTheFirstFrame) {
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    for (const QString name : {"database", "state registry", "thumbnail services", "thumbnail completion"})
        step(name);
    ProviderContainer& registry = registryOf(view.get());
    EXPECT_TRUE(registry.exists(smbThumbnailServiceProvider));
    EXPECT_TRUE(registry.exists(networkThumbnailServiceProvider));
    EXPECT_TRUE(registry.exists(thumbnailCompletionProvider));
    // Gives work queued by the steps time to run, so a folder made too early would show up in the
    // checks below.
    processEventsFor(std::chrono::milliseconds(50));
    const QString cache = runTask(AppStorage::cacheRoot());
    EXPECT_FALSE(QFileInfo::exists(cache + "/thumbnails")) << "nothing before the first frame";
    EXPECT_FALSE(QFileInfo::exists(cache + "/network_thumbnails"));
    releaseAppRegistry();
}

} // namespace
} // namespace kestro::test
