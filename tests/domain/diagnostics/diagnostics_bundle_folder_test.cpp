// The diagnostics bundle over a real app data folder (a temporary XDG home): every source is
// the real one, from the vault on the key store's file fallback to the app log's own files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/daos/vault_dao.h"
#include "data/database/rows/credential_secret_row.h"
#include "domain/diagnostics/bundle_zip_reader.h"
#include "domain/diagnostics/diagnostics_bundle.h"
#include "domain/diagnostics/diagnostics_channel.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/engine_environment.h"
#include "domain/diagnostics/exit_history_store.h"
#include "domain/diagnostics/mpv_log_sessions.h"
#include "domain/security/credential_vault.h"
#include "domain/security/secret_envelope.h"
#include "domain/security/vault_write_key.h"
#include "kestro_keystore/guarded_device_key_store.h"
#include "kestro_keystore/method_channel_device_key_store.h"
#include "kestro_keystore_plugin.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/state/scoped_instance.h"
#include "toolkit/texture_registry.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Reports one hang whose trace names a token URL.
class HangingExitChannel final : public DiagnosticsChannel {
public:
    QCoro::Task<QVariantList> getExitHistory(int) override {
        co_return QVariantList{QVariantMap{
            {"timestampMs", 9000}, {"reasonName", QStringLiteral("ANR")}, {"hasTrace", true}}};
    }
    QCoro::Task<QVariantMap> getExitTrace(int, int, qint64) override {
        const QByteArray trace = "\"main\" prio=5 tid=1 Native\n"
                                 "  native: #00 pc 0000000000000abc /data/app/lib/libfoo.so "
                                 "(fetch http://h.example/?access_token=MARKERexit5)\n";
        co_return QVariantMap{{"found", true}, {"traceFormat", "anr_text"}, {"bytes", trace}};
    }
    QCoro::Task<std::optional<QVariantMap>> getEngineEnvironment() override {
        co_return std::nullopt;
    }
};

// The app log tail owns the XDG home; the documents root, the logs and the diagnostics
// folders all lie below it, as the app's own would.
class DiagnosticsBundleFolderTest : public ::testing::Test {
protected:
    DiagnosticsBundleFolderTest() {
        env.set("DBUS_SESSION_BUS_ADDRESS",
                QStringLiteral("unix:path=%1").arg(temp.filePath(QStringLiteral("no-bus"))));
        kestroKeystorePluginRegisterWithRegistrar(
            registry.registrarFor(QStringLiteral("KestroKeystorePlugin")));
    }
    std::vector<BundleMember> build() {
        VaultDiagnostics diagnostics = [this]() -> QCoro::Task<nlohmann::ordered_json> {
            co_return co_await vault.diagnostics();
        };
        return readBundleZip(runTask(buildDiagnosticsZip(std::move(diagnostics)), 120s));
    }
    // Seals a secret in the vault's current key, kept by the key store's file fallback.
    void keepSecret(const QString& owner, const QString& field, const QString& value) {
        const VaultWriteKey key = runTask(vault.writeKey(SecretClass::portable));
        ASSERT_EQ(key.protection, KeyProtection::linuxFile);
        const SealedSecret sealed = key.seal({SecretScope::source, owner, field}, value);
        runTask(db->vaultDao().upsertSecret(CredentialSecretsCompanion::insert(
            QStringLiteral("source"), owner, field, sealed.v, sealed.kid, sealed.nonce, sealed.ct,
            Timestamp::fromMicros(0))));
    }
    QString logsDirectory() const { return QFileInfo(fileLog().currentFilePath()).path(); }

    AppLogTail log;
    TempDir temp;
    EnvGuard env;
    ScopedInstance<DiagnosticsPaths> paths{DiagnosticsPaths{}};
    ScopedInstance<EngineEnvironment> environment{EngineEnvironment{}};
    ScopedInstance<DiagnosticsBundleSources> sources{DiagnosticsBundleSources{}};
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
    std::unique_ptr<AppDatabase> db =
        AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db")));
    CredentialVault vault{db->vaultDao(),
                          std::make_shared<GuardedDeviceKeyStore>(
                              std::make_shared<MethodChannelDeviceKeyStore>(&messenger))};
};

TEST_F(DiagnosticsBundleFolderTest, EverySourceIsPackedWithoutItsSecrets) {
    runTask(vault.open().wait());
    keepSecret(QStringLiteral("webdav-1"), QStringLiteral("password"),
               QStringLiteral("MARKERdavpass1"));
    keepSecret(QStringLiteral("webdav-1"), QStringLiteral("headers"),
               QStringLiteral("X-Api-Key: MARKERheader2"));
    keepSecret(QStringLiteral("jellyfin-1"), QStringLiteral("accessToken"),
               QStringLiteral("MARKERserver3"));

    // An older file of another version (rotated before this run's lines), unredacted and with
    // a byte that is no UTF-8.
    QFile rotated(logsDirectory() + QStringLiteral("/kestro_log.1.txt"));
    ASSERT_TRUE(rotated.open(QIODevice::WriteOnly));
    rotated.write(QByteArray("bad \xff byte http://user:MARKERlog7@h.example/x\n"));
    rotated.close();

    const QString tag = QStringLiteral("BundleTest");
    fileLog().info(tag, QStringLiteral("GET http://h.example/a?api_key=MARKERlog4 ok"));
    fileLog().info(tag, QStringLiteral("sent Authorization: Bearer MARKERlog5"));
    fileLog().warning(tag, QStringLiteral("retry http://kestro:MARKERlog6@h.example/dav/"));
    fileLog().flushSync();

    const std::optional<QString> session = runTask(MpvLogSessions::beginSession());
    ASSERT_TRUE(session.has_value());
    {
        EngineLogSessionWriter writer;
        writer.switchTo(*session);
        writer.write({QStringLiteral("ffmpeg"), QStringLiteral("v"),
                      QStringLiteral("Opening http://h.example/v.mkv?token=MARKERengine8")});
    }

    ScopedInstance<DiagnosticsChannelSource> channel{
        DiagnosticsChannelSource{std::make_shared<HangingExitChannel>()}};
    const std::unique_ptr<PreferencesStore> store =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    runTask(
        ExitHistoryStore::captureAtStartup(SharedFuture<PreferencesStore*>::ready(store.get())));

    const QString engineFolder = runTask(DiagnosticsPaths::engineDirectory());
    QDir().mkpath(engineFolder);
    QFile report(engineFolder + QStringLiteral("/engine_interface.json"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(R"({"process":"pid:1 started:2000-01-01T00:00:00Z",)"
                 R"("probe":"http://h.example/?api_key=MARKERreport9"})");
    report.close();

    const std::vector<BundleMember> members = build();
    QStringList names;
    for (const BundleMember& member : members) {
        names << member.name;
        EXPECT_EQ(member.mode, 0100644u) << member.name.toStdString();
    }
    const QString sessionName = QStringLiteral("mpv/") + QFileInfo(*session).fileName();
    EXPECT_EQ(names,
              (QStringList{"environment.json", "video_plane.json", "remote_flags.json",
                           "engine_interface.stale.json", "vault.json", "exit/9000_ANR.json",
                           "exit/9000_ANR.anr.txt", "exit/9000_ANR.txt", sessionName,
                           "applogs/kestro_log.txt", "applogs/kestro_log.1.txt", "manifest.json"}));
    expectNoBundleMarker(members, {"MARKERdavpass1", "MARKERheader2", "MARKERserver3", "MARKERlog4",
                                   "MARKERlog5", "MARKERlog6", "MARKERlog7", "MARKERengine8",
                                   "MARKERexit5", "MARKERreport9"});
    const auto member = [&](const QString& name) {
        for (const BundleMember& m : members)
            if (m.name == name)
                return m.bytes;
        return QByteArray();
    };
    EXPECT_TRUE(member(QStringLiteral("applogs/kestro_log.txt")).contains("[BundleTest]"));
    EXPECT_TRUE(
        member(QStringLiteral("applogs/kestro_log.1.txt")).startsWith("bad \xef\xbf\xbd byte "));
    EXPECT_TRUE(member(sessionName).contains("Opening http://h.example/v.mkv"));
    EXPECT_TRUE(member(QStringLiteral("exit/9000_ANR.txt")).contains("libfoo.so"));
    const auto vaultJson = nlohmann::ordered_json::parse(member("vault.json").toStdString());
    EXPECT_FALSE(vaultJson.contains("error")) << vaultJson.dump();
    const auto manifest = nlohmann::ordered_json::parse(members.back().bytes.toStdString());
    EXPECT_EQ(manifest["truncated"], false);
    EXPECT_EQ(manifest["files"].size(), members.size() - 1) << "the manifest lists not itself";
}

TEST_F(DiagnosticsBundleFolderTest, OverTheCapTheOldestEngineSessionsGoFirst) {
    runTask(vault.open().wait());
    const QString mpv = runTask(DiagnosticsPaths::mpvDirectory());
    for (int day = 1; day <= 6; ++day) // 30 MiB of engine sessions
        temp.writeFile(QDir(temp.path()).relativeFilePath(mpv) +
                           QStringLiteral("/mpv-2024010%1-000000.log").arg(day),
                       QByteArray(5 << 20, 'e'));
    fileLog().flushSync();
    for (int n = 4; n >= 0; --n) { // 25 MiB of app logs, oldest first, the current one last
        QFile file(logsDirectory() + (n == 0 ? QStringLiteral("/kestro_log.txt")
                                             : QStringLiteral("/kestro_log.%1.txt").arg(n)));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray((5 << 20) - int(file.size()), 'a'));
    }

    const std::vector<BundleMember> members = build();
    QStringList logs;
    qint64 total = 0;
    for (const BundleMember& member : members) {
        if (member.name.startsWith("mpv/") || member.name.startsWith("applogs/"))
            logs << member.name;
        if (member.name != QLatin1String("manifest.json"))
            total += member.bytes.size();
    }
    EXPECT_EQ(logs, (QStringList{"mpv/mpv-20240106-000000.log", "mpv/mpv-20240105-000000.log",
                                 "mpv/mpv-20240104-000000.log", "mpv/mpv-20240103-000000.log",
                                 "applogs/kestro_log.txt", "applogs/kestro_log.1.txt",
                                 "applogs/kestro_log.2.txt", "applogs/kestro_log.3.txt",
                                 "applogs/kestro_log.4.txt"}));
    EXPECT_LE(total, kDiagnosticsBundleCapBytes);
    EXPECT_EQ(nlohmann::ordered_json::parse(members.back().bytes.toStdString())["truncated"], true);
}

} // namespace
} // namespace kestro::test
