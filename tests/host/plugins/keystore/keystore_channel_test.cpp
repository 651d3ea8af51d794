/*
 * Drives the keystore plug-in through its method channel and mostly compares whole reply maps, so
 * an extra or missing entry fails as surely as a wrong value. Most tests run with an unreachable
 * session bus, which leaves the fallback files as the place where a key can go. They look at those
 * files on disk as well as through read, list and delete. Two more check the order of overlapping
 * calls and the silence of the event channel.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <sys/stat.h>

#include "keystore_fixture.h"
#include "support/run_task.h"
#include "toolkit/event_channel.h"

namespace kestro::test {
namespace {

// No Secret Service at all: the session bus address names a socket nobody listens on (with a
// live bus, GNOME Keyring would be started on demand).
class KeystoreWithoutSecretServiceTest : public KeystoreTest {
protected:
    // The base constructor has already registered the plug-in when this body runs, so these tests
    // rely on the bus address being looked up after registration.
    KeystoreWithoutSecretServiceTest() {
        env.set("DBUS_SESSION_BUS_ADDRESS",
                QStringLiteral("unix:path=%1").arg(temp.filePath(QStringLiteral("no-bus"))));
    }

    static mode_t modeOf(const QString& path) {
        // The zeroed struct makes a failed stat return mode 0, which matches no expected mode. The
        // mask drops the file type but keeps the set-id and sticky bits, so a stray one of those
        // fails the comparison too.
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    }

    EnvGuard env;
};

// Expected both as the error of a refused call and as the "fallbackReason" of a write that
// succeeded in a file.
const QVariantMap kNoDefaultKeychain{{"code", QStringLiteral("no_default_keychain")},
                                     {"platformCode", qint64(-25307)}};

TEST_F(KeystoreWithoutSecretServiceTest, AFallbackWriteKeepsExactlyTheKeyInPrivateFiles) {
    const QByteArray dek = key(1);
    // The reply counts one attempt although the keychain failed and a file then took the key.
    EXPECT_EQ(write(QStringLiteral("kid-1"), dek, true),
              (QVariantMap{{"status", QStringLiteral("ok")},
                           {"protection", QStringLiteral("linux.file")},
                           {"attempts", qint64(1)},
                           {"fallbackReason", kNoDefaultKeychain}}));
    EXPECT_EQ(modeOf(vaultDir()), mode_t(0700));
    EXPECT_EQ(modeOf(keyFile(QStringLiteral("kid-1"))), mode_t(0600));
    EXPECT_EQ(temp.readFile(QStringLiteral("data/Kestro/vault/kid-1.raw")), dek);
    // Hidden entries are included so that a leftover temporary file would show up beside the key
    // file.
    EXPECT_EQ(QDir(vaultDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kid-1.raw")});

    EXPECT_EQ(read(QStringLiteral("kid-1")), found(dek, "linux.file"));
    // The file holds the kid: a second write is refused before any store is tried.
    EXPECT_EQ(write(QStringLiteral("kid-1"), key(2), true), failedWrite(0, code("duplicate")));
    // The refused write carried key(2), so getting key(1) back proves that the file was not
    // overwritten.
    EXPECT_EQ(read(QStringLiteral("kid-1")), found(dek, "linux.file"));
    EXPECT_EQ(list(), (QVariantMap{{"status", QStringLiteral("ok")},
                                   {"kids", QStringList{QStringLiteral("kid-1")}}}));

    // Delete and list treat the missing keychain as empty; a read stays unavailable.
    EXPECT_EQ(remove(QStringLiteral("kid-1")), status("deleted"));
    EXPECT_FALSE(QFileInfo::exists(keyFile(QStringLiteral("kid-1"))));
    // Deleting a kid that is already gone succeeds as well.
    EXPECT_EQ(remove(QStringLiteral("kid-1")), status("deleted"));
    EXPECT_EQ(list(), (QVariantMap{{"status", QStringLiteral("ok")}, {"kids", QStringList()}}));
    // With the file gone only the keychain could know the kid, and it cannot be asked. The answer
    // is therefore "unavailable" and not "notFound", which would claim that the key does not
    // exist.
    EXPECT_EQ(read(QStringLiteral("kid-1")), status("unavailable", kNoDefaultKeychain));
}

TEST_F(KeystoreWithoutSecretServiceTest, WithoutTheFallbackAllowedNothingIsWritten) {
    // The helper sends "allowFileFallback" as false here. The one attempt is the keychain's.
    EXPECT_EQ(write(QStringLiteral("kid-2"), key(3)), failedWrite(1, kNoDefaultKeychain));
    // A missing "allowFileFallback", or one that is no boolean, means false.
    EXPECT_EQ(reply(QStringLiteral("write"), QVariantMap{{"kid", QStringLiteral("kid-2")},
                                                         {"dek", key(3)},
                                                         {"class", QStringLiteral("device")},
                                                         {"allowFileFallback", qint64(1)}}),
              failedWrite(1, kNoDefaultKeychain));
    // Even the folder must be missing: a refused write leaves no trace on disk.
    EXPECT_FALSE(QFileInfo::exists(vaultDir()));
    EXPECT_EQ(read(QStringLiteral("kid-2")), status("unavailable", kNoDefaultKeychain));
}

TEST_F(KeystoreWithoutSecretServiceTest, BadArgumentsAnswerInTheShapeOfTheirMethod) {
    const QVariantMap invalid = code("invalid_argument");
    const QString kid64(64, QLatin1Char('a'));
    struct Case {
        const char* name;
        const char* method;
        QVariant arguments;
        QVariantMap expected;
    };
    // Each method reports bad arguments in its own form: read as "unavailable", delete as
    // "failed", write as "failed" with zero attempts. The "invalid_argument" code also proves that
    // the check comes before any store, because a call that got as far as the keychain would
    // answer "no_default_keychain" here.
    const Case cases[] = {
        {"read without arguments", "read", QVariant(), status("unavailable", invalid)},
        {"read with a list", "read", QVariantList{QStringLiteral("kid")},
         status("unavailable", invalid)},
        {"read of 65 characters", "read", QVariantMap{{"kid", kid64 + "a"}},
         status("unavailable", invalid)},
        {"read with a dot", "read", QVariantMap{{"kid", QStringLiteral("a.b")}},
         status("unavailable", invalid)},
        {"read with a slash", "read", QVariantMap{{"kid", QStringLiteral("../x")}},
         status("unavailable", invalid)},
        {"kid as a number", "delete", QVariantMap{{"kid", qint64(7)}}, status("failed", invalid)},
        {"empty kid", "delete", QVariantMap{{"kid", QString()}}, status("failed", invalid)},
        {"dek as a list of integers", "write",
         QVariantMap{{"kid", QStringLiteral("k")},
                     {"dek", QVariantList(32, QVariant(qint64(1)))},
                     {"class", QStringLiteral("portable")},
                     {"allowFileFallback", true}},
         failedWrite(0, invalid)},
        {"dek of 16 bytes", "write",
         QVariantMap{{"kid", QStringLiteral("k")},
                     {"dek", QByteArray(16, 'k')},
                     {"class", QStringLiteral("portable")}},
         failedWrite(0, invalid)},
        {"class in another case", "write",
         QVariantMap{
             {"kid", QStringLiteral("k")}, {"dek", key(4)}, {"class", QStringLiteral("Portable")}},
         failedWrite(0, invalid)},
        {"no class", "write", QVariantMap{{"kid", QStringLiteral("k")}, {"dek", key(4)}},
         failedWrite(0, invalid)},
        {"no arguments at all", "write", QVariant(), failedWrite(0, invalid)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reply(QString::fromLatin1(c.method), c.arguments), c.expected) << c.name;
    }
    // The row with the list of integers allows the fallback, so a check made too late could have
    // created the folder.
    EXPECT_FALSE(QFileInfo::exists(vaultDir()));

    // 64 characters of the alphabet are a kid; so is every character of it.
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
    // Both kids sit exactly on the length limit: the alphabet has 26 + 26 + 10 + 2 = 64
    // characters, and the table above refuses the same run of "a" with one more.
    EXPECT_EQ(write(kid64, key(5), true).value("status"), QStringLiteral("ok"));
    EXPECT_EQ(write(alphabet, key(6), true).value("status"), QStringLiteral("ok"));
    EXPECT_EQ(read(alphabet), found(key(6), "linux.file"));
}

TEST_F(KeystoreWithoutSecretServiceTest, FallbackFilesDecideReadsAndList) {
    temp.writeFile(QStringLiteral("data/Kestro/vault/short.raw"), QByteArray(31, 's'));
    temp.writeFile(QStringLiteral("data/Kestro/vault/long.raw"), QByteArray(33, 'l'));
    // A key file must hold exactly 32 bytes. One byte less or more is reported as corrupted, and
    // the read does not go on to the keychain, which would have answered "unavailable".
    const QVariantMap corrupted = status("corrupted", {{"code", QStringLiteral("bad_format")},
                                                       {"detail", QStringLiteral("length")}});
    EXPECT_EQ(read(QStringLiteral("short")), corrupted);
    EXPECT_EQ(read(QStringLiteral("long")), corrupted);

    // Every file gets a valid 32-byte key, so the name alone decides whether it is listed. Left
    // out are another suffix, a kid with a dot, an empty kid, a temporary name and the suffix in
    // upper case. The listing does not look inside: "short" and "long" appear although reading
    // them fails, and so does the folder "dir-1".
    for (const char* name : {"zz.raw", "_c.raw", "Ab.raw", "0b.raw", "-a.raw", "notes.txt",
                             "bad.kid.raw", ".raw", "zz.raw.tmp-1-2", "Ab.RAW"}) {
        temp.writeFile(QStringLiteral("data/Kestro/vault/") + QString::fromLatin1(name), key(7));
    }
    temp.makeDir(QStringLiteral("data/Kestro/vault/dir-1.raw"));
    // Character-code order: "-", digits, upper case, "_", lower case.
    EXPECT_EQ(list(), (QVariantMap{{"status", QStringLiteral("ok")},
                                   {"kids", QStringList{"-a", "0b", "Ab", "_c", "dir-1", "long",
                                                        "short", "zz"}}}));
    // A name that is a folder cannot be read.
    EXPECT_EQ(read(QStringLiteral("dir-1")), status("unavailable", code("io")));
}

TEST_F(KeystoreWithoutSecretServiceTest, DescribeAndTheWireContract) {
    // Describe ignores its arguments: none, a map with a "service" of the wrong type and a bare
    // number get the same answer.
    for (const QVariant& arguments :
         {QVariant(), QVariant(QVariantMap{{"service", qint64(3)}}), QVariant(qint64(1))}) {
        EXPECT_EQ(reply(QStringLiteral("describe"), arguments),
                  (QVariantMap{{"platform", QStringLiteral("linux")},
                               {"osVersion", QSysInfo::prettyProductName()},
                               {"keychain", QStringLiteral("secret_service")},
                               {"fileFallbackSupported", true},
                               {"vaultDir", vaultDir()},
                               {"debugHooks", false}}));
    }
    // Describing makes no folder.
    EXPECT_FALSE(QFileInfo::exists(vaultDir()));

    const QVariantMap contract = reply(QStringLiteral("wireContract"));
    // The nine entries are the nine lists checked below, so adding one to the contract fails here
    // until it gets its own check. The lists are compared in order.
    EXPECT_EQ(contract.size(), 9);
    EXPECT_EQ(contract.value("methods").toStringList(),
              (QStringList{"read", "write", "delete", "list", "describe", "wireContract"}));
    EXPECT_EQ(contract.value("readStatus").toStringList(),
              (QStringList{"found", "notFound", "unavailable", "corrupted"}));
    EXPECT_EQ(contract.value("writeStatus").toStringList(), (QStringList{"ok", "failed"}));
    EXPECT_EQ(contract.value("deleteStatus").toStringList(), (QStringList{"deleted", "failed"}));
    EXPECT_EQ(contract.value("listStatus").toStringList(), (QStringList{"ok", "failed"}));
    EXPECT_EQ(contract.value("secretClass").toStringList(), (QStringList{"portable", "device"}));
    EXPECT_EQ(contract.value("protection").toStringList(),
              (QStringList{"linux.secret_service", "linux.file"}));
    EXPECT_EQ(contract.value("errorCode").toStringList(),
              (QStringList{"ks_unavailable", "bad_format", "locked", "missing_entitlement",
                           "no_default_keychain", "user_denied", "duplicate", "readback_mismatch",
                           "io", "invalid_argument", "other"}));
    EXPECT_EQ(contract.value("events").toStringList(), QStringList{"protectedDataAvailable"});

    // Method names match by exact case, and an unknown one is answered as not implemented, not as
    // an error.
    for (const char* method : {"readAll", "Read", ""}) {
        EXPECT_EQ(call(QString::fromLatin1(method)).kind, ChannelReply::Kind::notImplemented)
            << method;
    }
}

TEST_F(KeystoreWithoutSecretServiceTest, CallsAreAnsweredInTheOrderTheyWereMade) {
    // Sent without waiting in between: the serial worker must still run them in order.
    const QVariantMap writeArgs{{"kid", QStringLiteral("ordered")},
                                {"dek", key(8)},
                                {"class", QStringLiteral("device")},
                                {"allowFileFallback", true}};
    const QVariantMap kidArg{{"kid", QStringLiteral("ordered")}};
    std::vector<QVariantMap> answers;
    // The captures live in the lambda object and not in the coroutine frame, so the lambda is a
    // named local that stays alive until runTask returns. Calling a temporary lambda and keeping
    // its task would leave the references dangling.
    auto sequence = [&]() -> QCoro::Task<> {
        std::vector<QCoro::Task<ChannelReply>> calls;
        const QString channel = QStringLiteral("com.kestro.keystore");
        // A QCoro task starts running when it is created, so all five calls are sent before the
        // first one is awaited. callChannelTask takes its strings and arguments by value because
        // its frame outlives these expressions.
        calls.push_back(callChannelTask(&messenger, channel, QStringLiteral("read"), kidArg));
        calls.push_back(callChannelTask(&messenger, channel, QStringLiteral("write"), writeArgs));
        calls.push_back(callChannelTask(&messenger, channel, QStringLiteral("read"), kidArg));
        calls.push_back(callChannelTask(&messenger, channel, QStringLiteral("delete"), kidArg));
        calls.push_back(callChannelTask(&messenger, channel, QStringLiteral("read"), kidArg));
        // Awaiting in sending order fixes the order of the vector whatever arrives first. The
        // proof of serial work is in the contents: the same read has to give different answers
        // before the write, after it and after the delete.
        for (auto& pending : calls)
            answers.push_back((co_await std::move(pending)).map());
    };
    runTask(sequence());
    // An assertion, because the indexing below needs all five answers.
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[0], status("unavailable", kNoDefaultKeychain));
    EXPECT_EQ(answers[1].value("protection"), QStringLiteral("linux.file"));
    EXPECT_EQ(answers[2], found(key(8), "linux.file"));
    EXPECT_EQ(answers[3], status("deleted"));
    EXPECT_EQ(answers[4], status("unavailable", kNoDefaultKeychain));
}

TEST_F(KeystoreTest, TheEventChannelAcceptsListenersAndStaysSilent) {
    EventChannel events(QStringLiteral("com.kestro.keystore/events"), &messenger);
    auto first = events.receiveBroadcastStream();
    auto second = events.receiveBroadcastStream();
    int received = 0;
    for (auto* stream : {first.get(), second.get()}) {
        // Errors are counted with events, so a refused subscription would fail the test as well.
        QObject::connect(stream, &EventStream::received, [&received] { ++received; });
        QObject::connect(stream, &EventStream::error, [&received] { ++received; });
    }
    EXPECT_TRUE(first->isListening());
    EXPECT_TRUE(second->isListening());
    processEventsFor(std::chrono::milliseconds(200));
    // The streams go one at a time, so one listener is cancelled while another remains, and then
    // the last one. The event loop runs again at the end so that late messages can still arrive
    // before the count is checked.
    second.reset();
    first.reset();
    // Cancelling again, with no listener left, is no error either.
    auto third = events.receiveBroadcastStream();
    EXPECT_TRUE(third->isListening());
    third.reset();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(received, 0);
}

} // namespace
} // namespace kestro::test
