/*
 * Builds the app's start-up as a list of named steps and runs it in a spawned coroutine. The order
 * of the steps carries their dependencies: storage comes before the log, the log before the error
 * hooks, and preferences before the state registry and the locale, which both read the store. The
 * root view comes last because it needs the container, the router and the locale. A standard
 * exception that escapes a step is logged and ends the app with exit code 1.
 */
#include "startup.h"

#include <QCoreApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

#include "core/device/device_utils.h"
#include "core/localization/app_locale.h"
#include "core/localization/locale_settings.h"
#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/startup/bundled_font_license.h"
#include "core/storage/app_storage.h"
#include "data/preferences/preferences_store.h"
#include "presentation/app_window.h"
#include "presentation/kestro_app/kestro_app.h"
#include "presentation/pages/storage_failure/wait_for_database_location.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "toolkit/app_host.h"
#include "toolkit/spawn.h"
#include "toolkit/texture_item.h"

namespace kestro {

namespace {
const QString kToolkitErrorTag = QStringLiteral("QtError");
const QString kAsyncErrorTag = QStringLiteral("AsyncError");

QtMessageHandler previousMessageHandler = nullptr;

// Qt's critical and fatal messages are the toolkit's errors: log them and flush at once, so
// the entry survives a crash that follows.
void toolkitErrorHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Every message still goes to the handler that was installed before, whatever its severity.
    // The null check covers a message that arrives after installation but before
    // installErrorHooks() has stored the returned pointer.
    if (previousMessageHandler) previousMessageHandler(type, context, text);
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    fileLog().error(kToolkitErrorTag, text);
    fileLog().flushSync();
}

void installErrorHooks() {
    previousMessageHandler = qInstallMessageHandler(toolkitErrorHandler);
    setSpawnErrorReporter([](const QString& tag, const QString& error) {
        // The tag goes into the message because all of these entries share one log tag: an error
        // "x" from the task "startup" reads "startup: x".
        fileLog().error(kAsyncErrorTag, QStringLiteral("%1: %2").arg(tag, error), error);
        fileLog().flushSync();
    });
}

} // namespace

// Sets the locale from the "app_locale" preference. No value, or "system", follows the device; the
// wire name of a supported locale selects that locale.
void applyStoredLocale(const PreferencesStore& store) {
    const auto stored = store.getString(QStringLiteral("app_locale"));
    if (!stored || *stored == QLatin1String("system")) {
        LocaleSettings::instance().useDeviceLocale();
        return;
    }
    for (AppLocale locale : AppLocaleUtils::supportedLocales) {
        if (toWire(locale) == *stored) {
            LocaleSettings::instance().setLocale(locale);
            return;
        }
    }
    // A stored name that matches no supported locale gives English, not the device's language.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

// The steps keep a reference to the window, so it must outlive the returned sequence and its run.
StartupSequence buildStartupSequence(AppWindow& window) {
    StartupSequence sequence;
    sequence.synchronous(QStringLiteral("bind toolkit"), [] {
        // Before any view loads: the storage-failure page imports the module first.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        TextureItem::registerQmlType();
        registerRouterQmlTypes();
        registerBundledFontLicense();
    });
    sequence.awaited(QStringLiteral("device facts"), [] { return DeviceUtils::initialize(); });
    sequence.awaited(QStringLiteral("storage layout and log"), []() -> QCoro::Task<> {
        // The migration finishes before the log is initialized, so its report is held in a local
        // and written once the log is ready. A migration that changed nothing leaves no entry.
        const AppStorageMigrationReport report = co_await AppStorage::ensureMigrated();
        co_await fileLog().initialize();
        if (!report.isNoOp()) fileLog().info(QStringLiteral("AppStorage"), report.describe());
    });
    sequence.awaited(QStringLiteral("database location"), [&window]() -> QCoro::Task<> {
        const bool held = co_await waitForDatabaseLocation(window);
        // The log could not find its folder while the location was broken; now it can.
        if (held) co_await fileLog().initialize();
    });
    sequence.started(QStringLiteral("legacy caches"), []() -> QCoro::Task<> {
        co_await AppStorage::deleteLegacyCaches();
    });
    // Placed after the storage and log steps because both hooks write to the file log and flush it
    // at once.
    sequence.synchronous(QStringLiteral("error hooks"), installErrorHooks);
    // Opens the store ahead of the steps that use it; their own calls to shared() then get this
    // same opening.
    sequence.awaited(QStringLiteral("preferences"), []() -> QCoro::Task<> {
        co_await PreferencesStore::shared();
    });
    sequence.awaited(QStringLiteral("state registry"), []() -> QCoro::Task<> {
        PreferencesStore* store = co_await PreferencesStore::shared();
        auto container = std::make_unique<ProviderContainer>();
        // The store is opened once per process and outlives every registry.
        container->provide(sharedPreferencesProvider,
                           std::shared_ptr<PreferencesStore>(store, [](PreferencesStore*) {}));
        // Must happen before the "run app" step, which dereferences the container from
        // appProviderContainer().
        setAppProviderContainer(std::move(container));
    });
    sequence.awaited(QStringLiteral("locale"), []() -> QCoro::Task<> {
        applyStoredLocale(*co_await PreferencesStore::shared());
    });
    sequence.synchronous(QStringLiteral("first frame callback"), [&window] {
        KestroAppViewModel::markFirstFrameOnceAttached(window);
    });
    sequence.synchronous(QStringLiteral("run app"), [&window] {
        // The engine gets the locale and the router before setContent(), so that both are in place
        // when the root view's QML is created.
        LocaleSettings::instance().attachEngine(&window.engine());
        exposeRouterToQml(window.engine(), appProviderContainer()->read(routerProvider));
        auto* root = new KestroAppViewModel(*appProviderContainer(), &window);
        if (!window.setContent(QStringLiteral("KestroApp"), {{QStringLiteral("app"),
                                                               QVariant::fromValue(root)}})) {
            throw KestroError(QStringLiteral("the root view could not be created"));
        }
    });
    return sequence;
}

// Returns 0 without waiting for start-up to finish, so the result says nothing about its success;
// a later failure is reported through the application's exit code. The window is on the heap
// because the coroutine still uses it after this function has returned.
int startApp(AppHost& host) {
    auto* window = new AppWindow(host.window, QCoreApplication::instance());
    spawn(
        [window]() -> QCoro::Task<> {
            try {
                // The sequence is a temporary that lives until this whole expression ends, which
                // keeps it alive across every suspension of run().
                co_await buildStartupSequence(*window).run();
            } catch (const std::exception& e) {
                // The console comes first because a failure in an early step can happen before the
                // file log is initialized.
                debugConsole(QStringLiteral("[Startup] start-up stopped: %1")
                                 .arg(QString::fromUtf8(e.what())));
                fileLog().error(QStringLiteral("Startup"), QStringLiteral("start-up stopped"),
                                QString::fromUtf8(e.what()));
                fileLog().flushSync();
                QCoreApplication::exit(1);
            }
        },
        QStringLiteral("startup"));
    return 0;
}

} // namespace kestro
