#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>
#include <cstdio>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "tamb_status/offline_storage_manager.h"
#include "tamb_status/tamb_fixture.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr const char* kQueueDriverPrefs = "KESTRO_TAMB_QUEUE_DRIVER_PREFS";
constexpr const char* kQueueDriverPort = "KESTRO_TAMB_QUEUE_DRIVER_PORT";
constexpr int kDriverEvents = 500;

// The kill test's child: queues events the refused service never takes, printing each id
// once its write to the preferences file has completed.
TEST(TambQueueKillDriver, QueuesEventsAgainstARefusedPort) {
    if (qEnvironmentVariableIsEmpty(kQueueDriverPrefs))
        GTEST_SKIP() << "runs only as the child of the kill test";
    auto store = runTask(PreferencesStore::open(qEnvironmentVariable(kQueueDriverPrefs)));
    TambEnvironment environment;
    environment.preferences = store.get();
    environment.binding = fixedBinding(QStringLiteral("machine-a"));
    environment.connectivity = std::make_shared<ScriptedConnectivity>();
    runTask(TambStatus::init(
        tambConfigFor(QStringLiteral("http://127.0.0.1:") + qEnvironmentVariable(kQueueDriverPort)),
        environment));
    TambStatus& status = TambStatus::instance();
    for (int i = 0; i < kDriverEvents; ++i) {
        ASSERT_FALSE(runTask(status.track("app", QStringLiteral("e%1").arg(i), std::nullopt)));
        std::printf("id %s\n", qPrintable(status.offlineStorage().items().back().id));
        std::fflush(stdout);
    }
    std::_Exit(0);
}

// The ids the child printed, whole lines only.
QStringList printedIds(const ChildProcess& child) {
    QStringList ids;
    const QByteArray output = child.standardOutput();
    for (const QByteArray& line : output.left(output.lastIndexOf('\n') + 1).split('\n'))
        if (line.startsWith("id "))
            ids << QString::fromUtf8(line.mid(3));
    return ids;
}

// One preferences file and the child that writes it; the next child over the same file
// first replays what the killed one left.
struct KilledQueue {
    QString path;
    std::unique_ptr<ChildProcess> child;
    int killAfter = 0;
};

TEST(TambQueueKillTest, TheQueueFileSurvivesAKillAtAnyMomentWithEveryPrintedId) {
    TempDir temp;
    QTcpServer refused;
    ASSERT_TRUE(refused.listen(QHostAddress::LocalHost));
    const quint16 port = refused.serverPort();
    refused.close();
    // Twenty kills in four waves of five children, each child on its own file.
    std::vector<KilledQueue> queues(5);
    for (std::size_t i = 0; i < queues.size(); ++i)
        queues[i].path = temp.filePath(QStringLiteral("preferences-%1.json").arg(i));
    for (int wave = 0; wave < 4; ++wave) {
        for (KilledQueue& queue : queues) {
            queue.child = std::make_unique<ChildProcess>(QCoreApplication::applicationFilePath());
            queue.child->setEnv(QString::fromLatin1(kQueueDriverPrefs), queue.path);
            queue.child->setEnv(QString::fromLatin1(kQueueDriverPort), QString::number(port));
            ASSERT_TRUE(queue.child->start({QStringLiteral("--gtest_filter=TambQueueKillDriver.*")}));
            queue.killAfter = QRandomGenerator::global()->bounded(1, 30);
        }
        for (KilledQueue& queue : queues) {
            ChildProcess& child = *queue.child;
            processEventsUntil(
                [&] { return printedIds(child).size() >= queue.killAfter || !child.isRunning(); },
                20s);
            child.kill();
            ASSERT_TRUE(child.waitForExit(10s));
        }
        for (KilledQueue& queue : queues) {
            const QStringList printed = printedIds(*queue.child);
            ASSERT_GE(printed.size(), 1) << queue.child->standardError().toStdString();
            QFile file(queue.path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QJsonParseError error;
            QJsonDocument::fromJson(file.readAll(), &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << queue.path.toStdString();
            auto store = runTask(PreferencesStore::open(queue.path));
            const Json stored = Json::parse(
                store->getString(QString::fromLatin1(OfflineStorageManager::kQueueKey))
                    ->toStdString());
            QSet<QString> ids;
            for (const Json& item : stored)
                ids.insert(QString::fromStdString(item["id"].get<std::string>()));
            for (const QString& id : printed)
                EXPECT_TRUE(ids.contains(id)) << "wave " << wave << ": " << id.toStdString();
        }
    }
    EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("*.bad-*")}).isEmpty());
}

} // namespace
} // namespace kestro::test
