#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/mpv_log_sessions.h"
#include "domain/player/player_notifier.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/loopback_http_server.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "support/video_plugin_registration.h"
#include "toolkit/state/scoped_instance.h"
#include "toolkit/texture_item.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The real libmpv plays a clip from a loopback URL that carries a token and a password, with
// the engine-log switch on: the session file gets the engine's lines, redacted, for its owner.
TEST(EngineLogSessionEngineTest, TheSessionFileHoldsEngineLinesWithoutTheSecrets) {
    const ShortCoreLife shortCoreLife;
    velune::Velune::ensureInitialized();
    TextureItem::registerQmlType();
    registerVideoPluginOnce();
    TempDir temp;
    XdgEnvGuard xdg{temp.path()};
    ScopedInstance<DiagnosticsPaths> paths{DiagnosticsPaths{temp.path()}};
    MpvLogSessions::currentSession().reset();
    const QString clip =
        ClipMaker(temp.path()).make(ClipPlan{.duration = 2s}, QStringLiteral("clip.mkv"));
    LoopbackHttpServer server;
    server.route("GET", "/clip.mkv", HttpReply::file(clip, "video/x-matroska"));
    QmlWindowFixture window;
    ASSERT_TRUE(window.show());

    PlayerSessionSetup setup;
    setup.engineLogCapture = true;
    auto session = std::make_unique<PlayerNotifier>(setup);
    auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
    runTask(native.initialized().wait());
    runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    ASSERT_TRUE(processEventsUntil([] { return MpvLogSessions::currentSession().has_value(); }, 10s));
    const QString sessionFile = *MpvLogSessions::currentSession();

    const QString url = QStringLiteral("http://kestro:MARKERpass77@127.0.0.1:%1/clip.mkv"
                                       "?api_key=MARKERtoken88")
                            .arg(server.port());
    const PlayerLease lease = session->acquire();
    EXPECT_EQ(runTask(session->open(url, lease, QStringLiteral("Clip"),
                                    PlaybackTlsPolicy::notApplicable),
                      20s),
              PlayerOpenOutcome::opened);
    ASSERT_TRUE(processEventsUntil([&] { return session->state().duration > 1500ms; }, 20s));

    const SharedFuture<void> gone = native.coreDestroyed();
    session->dispose();
    session.reset();
    runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);

    QFile file(sessionFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sessionFile.toStdString();
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[cplayer]")) << "the engine's own lines";
    EXPECT_TRUE(text.contains("127.0.0.1")) << "the URL is there, redacted";
    for (const QByteArray& marker : {QByteArray("MARKERpass77"), QByteArray("MARKERtoken88")}) {
        EXPECT_FALSE(text.contains(marker)) << marker.toStdString();
        EXPECT_FALSE(text.contains(QUrl::toPercentEncoding(QString::fromLatin1(marker))));
    }
    EXPECT_FALSE(text.contains(QByteArray("kestro:MARKERpass77").toBase64())) << "Basic auth";
    EXPECT_EQ(QFileInfo(sessionFile).permissions() & 0x0077, 0) << "0600";
}

} // namespace
} // namespace kestro::test
