#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <chrono>
#include <memory>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "support/app_view_fixture.h"
#include "support/fake_comment_server.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"

namespace kestro::test {

// The comment sheets' scene: the app's window over a library whose one comment server is a
// loopback one answering the Frieren search and episode 12's comments, the registry's comment
// holder over it, and a clock the tests move past the focus kit's guard.
struct DanmakuSheetScene {
    DanmakuSheetScene() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        server.serveFixture("/search/episodes", "search_frieren.json");
        server.serveFixture("/comment/177130012", "comments_177130012.json");
        serverId = runTask(repository->insert(server.baseUrl(), std::nullopt, std::nullopt,
                                              QStringLiteral("A")));
        auto comments = std::make_shared<DanmakuNotifier>(*db, repository.get());
        notifier = comments.get();
        app.container().provide(danmakuProvider, comments);
    }

    QQuickItem* item(const QString& name) const { return findVisualItem(app.root(), name); }
    bool shown(const QString& name) const { return item(name) && item(name)->isVisible(); }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    bool sheetOpen() { return app.router().currentRoute()->isModal(); }
    // A key press and release through the window; answers whether the press was taken.
    bool key(Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &release);
        return press.isAccepted();
    }
    // Select on a control: the focus goes there and, past the guard after a focus change, the
    // select key acts.
    void select(const QString& name) {
        item(name)->forceActiveFocus(Qt::TabFocusReason);
        clock.advance(std::chrono::milliseconds(500));
        key(Qt::Key_Return);
    }

    ScriptedClock clock;
    FakeCommentServer server;
    AppViewFixture app;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(app.temp().filePath(QStringLiteral("k.db")));
    std::unique_ptr<DanmakuServerRepository> repository =
        std::make_unique<DanmakuServerRepository>(*db, nullptr);
    QString serverId;
    DanmakuNotifier* notifier = nullptr;
};

} // namespace kestro::test
