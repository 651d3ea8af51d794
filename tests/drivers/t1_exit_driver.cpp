// A process with a live T1 session and the app's exit request, for the exit tests: it marks the
// session live in the shared preferences, says so on stderr, and ends the session cleanly when
// its window is closed or it gets SIGTERM, SIGINT or SIGHUP.
#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "domain/subtitle/texture_libass.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/spawn.h"

using namespace kestro;

namespace {

// Its close is the host window's: it hides the window and requests the exit.
class DriverWindow : public QQuickWindow {
protected:
    bool event(QEvent* event) override {
        const bool handled = QQuickWindow::event(event);
        if (event->type() == QEvent::Close && event->isAccepted())
            AppExitRequest::instance().request();
        return handled;
    }
};

void say(const QString& line) {
    std::fprintf(stderr, "[driver] %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

QCoro::Task<> run(std::unique_ptr<Subscription>& endsSession) {
    QCoro::Task<> logging = fileLog().initialize();
    co_await std::move(logging);
    TextureLibassSwitch& t1 = TextureLibassSwitch::instance();
    const SharedFuture<void> loading = t1.load();
    co_await loading;
    const std::optional<TextureLibassRevertReason> revert = t1.revertReason();
    say(QStringLiteral("loaded: revert ") + (revert ? toWire(*revert) : QStringLiteral("none")) +
        QStringLiteral(", build ") + QString::number(t1.build()));
    fileLog().flushSync();
    endsSession = AppExitRequest::instance().addHandler(
        QStringLiteral("T1 session"), std::chrono::seconds(1),
        []() -> QCoro::Task<> {
            const SharedFuture<void> ending = TextureLibassSwitch::instance().setSessionLive(false);
            co_await ending;
        });
    const SharedFuture<void> marking = t1.setSessionLive(true);
    co_await marking;
    const SharedFuture<PreferencesStore*> opening = PreferencesStore::shared();
    PreferencesStore* store = co_await opening;
    QCoro::Task<> settling = store->settle();
    co_await std::move(settling);
    say(QStringLiteral("active mark in the file"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppExitRequest::installSignalHandlers();
    AppExitRequest::instance().setFinalStep(std::chrono::seconds(2), []() -> QCoro::Task<> {
        const SharedFuture<PreferencesStore*> opening = PreferencesStore::shared();
        PreferencesStore* store = co_await opening;
        QCoro::Task<> settling = store->settle();
        co_await std::move(settling);
    });
    DriverWindow window;
    window.setTitle(QStringLiteral("T1 exit driver"));
    window.resize(320, 240);
    window.show();
    std::unique_ptr<Subscription> endsSession;
    spawn(run(endsSession), QStringLiteral("driver"));
    const int code = app.exec();
    say(QStringLiteral("exit ") + QString::number(code));
    return code;
}
