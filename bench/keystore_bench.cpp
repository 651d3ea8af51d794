// A keystore read through the channel, as the vault makes it at every open: the call, the
// serial worker, the Secret Service round trips (GNOME Keyring in a private D-Bus session)
// and the reply back on the UI loop. Goal: at most 20 ms. The file-fallback read is measured
// beside it for comparison.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

#include "kestro_keystore_plugin.h"
#include "support/secret_service_session.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

namespace {

using namespace kestro;

// The app's folders and a private keyring session in a temporary folder, for the whole run.
struct Environment {
    QTemporaryDir home;
    std::optional<test::SecretServiceSession> session;
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
    bool ready = false;

    Environment() {
        for (const char* name : {"data", "config", "cache", "run"})
            QDir(home.path()).mkdir(name);
        QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toLocal8Bit());
        session.emplace(home.filePath("run"));
        if (!session->isReady())
            return;
        qputenv("DBUS_SESSION_BUS_ADDRESS", session->address());
        kestroKeystorePluginRegisterWithRegistrar(
            registry.registrarFor(QStringLiteral("KestroKeystorePlugin")));
        ready = true;
    }

    QVariantMap call(const QString& method, const QVariantMap& arguments) {
        QFuture<QVariant> reply =
            messenger.send(QStringLiteral("com.kestro.keystore"), MethodCall{method, arguments});
        while (!reply.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return reply.result().toMap();
    }
};

Environment& environment() {
    static Environment* shared = new Environment();
    return *shared;
}

void readKey(benchmark::State& state, const QString& kid, bool allowFileFallback,
             const char* protection) {
    Environment& env = environment();
    if (!env.ready) {
        state.SkipWithError("no Secret Service session");
        return;
    }
    // Benchmark runs its function more than once: start each run from a fresh key.
    env.call(QStringLiteral("delete"), {{"kid", kid}});
    const QVariantMap written =
        env.call(QStringLiteral("write"), {{"kid", kid},
                                           {"dek", QByteArray(32, 'k')},
                                           {"class", QStringLiteral("portable")},
                                           {"allowFileFallback", allowFileFallback}});
    if (written.value("status") != QStringLiteral("ok") ||
        written.value("protection") != QString::fromLatin1(protection)) {
        state.SkipWithError("the key could not be written");
        return;
    }
    for (auto _ : state) {
        const QVariantMap found = env.call(QStringLiteral("read"), {{"kid", kid}});
        if (found.value("status") != QStringLiteral("found")) {
            state.SkipWithError("the key did not read back");
            return;
        }
    }
}

void BM_KeystoreReadSecretService(benchmark::State& state) {
    readKey(state, QStringLiteral("bench-keychain"), false, "linux.secret_service");
}
BENCHMARK(BM_KeystoreReadSecretService)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_KeystoreReadFallbackFile(benchmark::State& state) {
    // The file decides the read: put one there, as a fallback write would.
    Environment& env = environment();
    const QString dir = QDir(env.home.filePath("data")).filePath(QStringLiteral("Kestro/vault"));
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(QStringLiteral("bench-file.raw")));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(32, 'f'));
    file.close();
    for (auto _ : state) {
        const QVariantMap found =
            env.call(QStringLiteral("read"), {{"kid", QStringLiteral("bench-file")}});
        if (found.value("protection") != QStringLiteral("linux.file")) {
            state.SkipWithError("the fallback file did not read");
            return;
        }
    }
}
BENCHMARK(BM_KeystoreReadFallbackFile)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &environment();
    return 0;
}
