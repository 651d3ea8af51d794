/*
 * Checks how the key store client turns loosely typed channel replies into typed results, and how
 * the guard around a store turns stalls and exceptions into failures. For the client, a test sets
 * the scripted channel's reply, runs one call to its end, compares the result and then looks at
 * the call the channel recorded. For the guard, an inner store that hangs or throws takes the
 * channel's place. The last test needs neither and covers the text forms and the wire words.
 */
#include <QCoroTask>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "domain/security/secret_envelope.h"
#include "kestro_keystore/guarded_device_key_store.h"
#include "kestro_keystore/method_channel_device_key_store.h"
#include "key_store_fixture.h"
#include "support/run_task.h"
#include "toolkit/async/shared_future.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using Code = KeyStoreErrorCode;

// Stands for a reply the client cannot make sense of. The detail sets it apart from an error map
// with an unknown code, which also decodes to `other` but carries no detail.
const KeyStoreError kBadReply = ksError(Code::other, std::nullopt, QStringLiteral("bad_reply"));

class MethodChannelKeyStoreTest : public ::testing::Test {
protected:
    // Declared before the store because the store is built with a pointer to this object's
    // messenger; members are destroyed in reverse order, so the messenger outlives its user.
    ScriptedKeystoreChannel native;
    MethodChannelDeviceKeyStore store{&native.messenger};

    // The channel looks at `reply` when the call arrives, so it is set before the task runs. This
    // works while `answer` is unset, since a set `answer` takes precedence.
    KeyReadResult readWith(const QVariant& reply) {
        native.reply = reply;
        return runTask(store.read(QStringLiteral("kid-1")));
    }
    // The arguments are fixed and valid, a 32-byte key among them, so the result depends on the
    // reply alone. The write test compares the recorded call with these same values.
    KeyWriteResult writeWith(const QVariant& reply) {
        native.reply = reply;
        return runTask(
            store.write(QStringLiteral("kid-1"), keyBytes(1), SecretClass::portable, true));
    }
};

TEST_F(MethodChannelKeyStoreTest, ReadRepliesDecodeIntoTheirResults) {
    // 32 bytes counting up by 7 from 2 * 11: 22, 29, 36 and so on. Binary data like this shows
    // that the bytes arrive unchanged.
    const QByteArray key = keyBytes(2);
    struct Case {
        const char* name;
        QVariant reply;
        KeyReadResult expected;
    };
    // The rows separate a damaged key from a damaged reply. 31 bytes in an otherwise sound reply
    // mean KeyCorrupted, while an unknown protection or hex text in place of bytes means
    // KeyUnavailable with bad_reply, even though the key itself is whole. Inside an error map the
    // decoding is lenient: the unknown word "melted" becomes `other`, and the text "-1" is dropped
    // as a platform code, not parsed.
    const Case cases[] = {
        {"found in the Secret Service",
         QVariantMap{{"status", "found"}, {"bytes", key}, {"protection", "linux.secret_service"}},
         KeyFound{key, KeyProtection::linuxSecretService}},
        {"found in a file",
         QVariantMap{{"status", "found"}, {"bytes", key}, {"protection", "linux.file"}},
         KeyFound{key, KeyProtection::linuxFile}},
        {"another platform's protection",
         QVariantMap{{"status", "found"}, {"bytes", key}, {"protection", "macos.keychain"}},
         KeyFound{key, KeyProtection::macosKeychain}},
        {"31 bytes",
         QVariantMap{{"status", "found"}, {"bytes", key.left(31)}, {"protection", "linux.file"}},
         KeyCorrupted{ksError(Code::badFormat, std::nullopt, QStringLiteral("length"))}},
        {"an unknown protection",
         QVariantMap{{"status", "found"}, {"bytes", key}, {"protection", "linux.tpm"}},
         KeyUnavailable{kBadReply}},
        {"bytes as text",
         QVariantMap{{"status", "found"},
                     {"bytes", QString::fromLatin1(key.toHex())},
                     {"protection", "linux.file"}},
         KeyUnavailable{kBadReply}},
        {"not found", QVariantMap{{"status", "notFound"}}, KeyNotFound{}},
        {"locked",
         QVariantMap{{"status", "unavailable"},
                     {"error", QVariantMap{{"code", "locked"}, {"platformCode", qint64(-25308)}}}},
         KeyUnavailable{ksError(Code::locked, -25308)}},
        {"corrupted with a detail",
         QVariantMap{{"status", "corrupted"},
                     {"error", QVariantMap{{"code", "bad_format"}, {"detail", "length"}}}},
         KeyCorrupted{ksError(Code::badFormat, std::nullopt, QStringLiteral("length"))}},
        {"an error word outside the table and a text platform code",
         QVariantMap{{"status", "unavailable"},
                     {"error", QVariantMap{{"code", "melted"}, {"platformCode", "-1"}}}},
         KeyUnavailable{ksError(Code::other)}},
        {"an error that is no map",
         QVariantMap{{"status", "unavailable"}, {"error", QStringLiteral("locked")}},
         KeyUnavailable{ksError(Code::other)}},
        {"an unknown status", QVariantMap{{"status", "gone"}}, KeyUnavailable{kBadReply}},
        {"a status that is no text", QVariantMap{{"status", qint64(1)}}, KeyUnavailable{kBadReply}},
        {"a list", QVariantList{QStringLiteral("found")}, KeyUnavailable{kBadReply}},
        {"a text", QStringLiteral("found"), KeyUnavailable{kBadReply}},
        {"no value", QVariant(), KeyUnavailable{kBadReply}},
    };
    // The rows share one expectation, so the name is what tells which of them failed.
    for (const Case& c : cases)
        EXPECT_EQ(readWith(c.reply), c.expected) << c.name;

    // What went over the wire: only the kid, never a service name.
    ASSERT_FALSE(native.calls.empty());
    // Every row sends the same request, so the last recorded call stands for them all.
    EXPECT_EQ(native.calls.back().method, QStringLiteral("read"));
    EXPECT_EQ(native.calls.back().arguments.toMap(), (QVariantMap{{"kid", "kid-1"}}));
}

TEST_F(MethodChannelKeyStoreTest, WriteRepliesDecodeIntoTheirResults) {
    struct Case {
        const char* name;
        QVariant reply;
        KeyWriteResult expected;
    };
    // `attempts` is decoded apart from the rest: missing gives 0, the double 1.0 gives 0 because
    // it is no integer, and 3 survives even when the unknown protection turns an "ok" into a
    // failure. A null fallbackReason counts the same as none.
    const Case cases[] = {
        {"kept in a file after the keychain refused",
         QVariantMap{{"status", "ok"},
                     {"protection", "linux.file"},
                     {"attempts", qint64(1)},
                     {"fallbackReason", QVariantMap{{"code", "no_default_keychain"},
                                                    {"platformCode", qint64(-25307)}}}},
         KeyWriteOk{KeyProtection::linuxFile, 1, ksError(Code::noDefaultKeychain, -25307)}},
        {"kept without attempts",
         QVariantMap{{"status", "ok"}, {"protection", "linux.secret_service"}},
         KeyWriteOk{KeyProtection::linuxSecretService, 0, std::nullopt}},
        {"a null fallback reason",
         QVariantMap{{"status", "ok"},
                     {"protection", "linux.secret_service"},
                     {"attempts", qint64(2)},
                     {"fallbackReason", QVariant()}},
         KeyWriteOk{KeyProtection::linuxSecretService, 2, std::nullopt}},
        {"an unknown protection keeps the attempts",
         QVariantMap{{"status", "ok"}, {"protection", "linux.tpm"}, {"attempts", qint64(3)}},
         KeyWriteFailed{kBadReply, 3}},
        {"attempts that are no integer",
         QVariantMap{
             {"status", "failed"},
             {"attempts", 1.0},
             {"error", QVariantMap{{"code", "duplicate"}, {"platformCode", qint64(-25299)}}}},
         KeyWriteFailed{ksError(Code::duplicate, -25299), 0}},
        {"failed",
         QVariantMap{{"status", "failed"},
                     {"attempts", qint64(1)},
                     {"error", QVariantMap{{"code", "readback_mismatch"}}}},
         KeyWriteFailed{ksError(Code::readbackMismatch), 1}},
        {"a text", QStringLiteral("ok"), KeyWriteFailed{kBadReply, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeWith(c.reply), c.expected) << c.name;

    ASSERT_FALSE(native.calls.empty());
    EXPECT_EQ(native.calls.back().method, QStringLiteral("write"));
    // The whole map is compared, so an added or renamed argument fails here. The key travels as
    // raw bytes and the secret class as its wire word.
    EXPECT_EQ(native.calls.back().arguments.toMap(), (QVariantMap{{"kid", "kid-1"},
                                                                  {"dek", keyBytes(1)},
                                                                  {"class", "portable"},
                                                                  {"allowFileFallback", true}}));
}

TEST_F(MethodChannelKeyStoreTest, DeleteListAndDescribeReplies) {
    native.reply = QVariantMap{{"status", "deleted"}};
    EXPECT_EQ(runTask(store.remove(QStringLiteral("kid-1"))), KeyDeleteResult(KeyDeleted{}));
    native.reply = QVariantMap{{"status", "failed"}, {"error", QVariantMap{{"code", "io"}}}};
    EXPECT_EQ(runTask(store.remove(QStringLiteral("kid-1"))),
              KeyDeleteResult(KeyDeleteFailed{ksError(Code::io)}));
    // "ok" is a good status for a write or a list but not for a delete, which expects "deleted";
    // the client therefore reports a bad reply and no success.
    native.reply = QVariantMap{{"status", "ok"}};
    EXPECT_EQ(runTask(store.remove(QStringLiteral("kid-1"))),
              KeyDeleteResult(KeyDeleteFailed{kBadReply}));
    // The wire name differs from the client's method, since `delete` is a keyword in C++.
    EXPECT_EQ(native.calls.back().method, QStringLiteral("delete"));

    // Entries that are no valid kid are dropped silently, the rest keep the reply's order.
    native.reply = QVariantMap{{"status", "ok"},
                               {"kids", QVariantList{"b-2", "has blank", qint64(7), "a_1",
                                                     QString(65, QLatin1Char('x'))}}};
    // Of the five entries, "has blank" falls to its space, 7 to its type and the last to its 65
    // characters, one over the limit. Two are left.
    EXPECT_EQ(runTask(store.list()), KeyListResult(KeyListOk{{"b-2", "a_1"}}));
    // A bad entry costs just that entry, but `kids` that is no list at all fails the whole call.
    native.reply = QVariantMap{{"status", "ok"}, {"kids", QStringLiteral("a_1")}};
    EXPECT_EQ(runTask(store.list()), KeyListResult(KeyListFailed{kBadReply}));
    // The platform code is a plain int here and a qint64 in the other tests; both have to decode
    // to the same number.
    native.reply = QVariantMap{
        {"status", "failed"}, {"error", QVariantMap{{"code", "locked"}, {"platformCode", -25308}}}};
    EXPECT_EQ(runTask(store.list()), KeyListResult(KeyListFailed{ksError(Code::locked, -25308)}));
    // toMap() gives an empty map for a null QVariant as well, so this holds whether the client
    // sends no arguments or an empty map.
    EXPECT_EQ(native.calls.back().arguments.toMap(), QVariantMap());

    native.reply = QVariantMap{{"platform", "linux"},
                               {"fileFallbackSupported", true},
                               {"vaultDir", QString()},
                               {"sdkInt", QVariant()}};
    const nlohmann::ordered_json described = runTask(store.describe());
    // The null sdkInt is left out while the empty vaultDir stays as "". ordered_json also compares
    // the order of its entries, so the expected keys stand in QVariantMap's sorted order, not in
    // the order written in the reply above.
    EXPECT_EQ(described,
              (nlohmann::ordered_json{
                  {"fileFallbackSupported", true}, {"platform", "linux"}, {"vaultDir", ""}}));
    native.reply = QVariantList{};
    // describe() has no failure type of its own, so an error comes back as a JSON object with the
    // code's wire word.
    EXPECT_EQ(runTask(store.describe()), (nlohmann::ordered_json{{"error", "other"}}));
}

TEST_F(MethodChannelKeyStoreTest, AMissingPlugInAndPlatformErrorsBecomeFailures) {
    // No handler is registered on this messenger, which is how a plug-in that was never loaded
    // looks to the client.
    BinaryMessenger empty;
    MethodChannelDeviceKeyStore orphan(&empty);
    const KeyStoreError unsupported = ksError(Code::unsupported);
    EXPECT_EQ(runTask(orphan.read(QStringLiteral("k"))),
              KeyReadResult(KeyUnavailable{unsupported}));
    // Zero attempts, because no native side was there to try a write.
    EXPECT_EQ(runTask(orphan.write(QStringLiteral("k"), keyBytes(3), SecretClass::device, false)),
              KeyWriteResult(KeyWriteFailed{unsupported, 0}));
    EXPECT_EQ(runTask(orphan.remove(QStringLiteral("k"))),
              KeyDeleteResult(KeyDeleteFailed{unsupported}));
    EXPECT_EQ(runTask(orphan.list()), KeyListResult(KeyListFailed{unsupported}));
    EXPECT_EQ(runTask(orphan.describe()), (nlohmann::ordered_json{{"error", "unsupported"}}));

    // A handler that does not implement the method counts as missing too.
    native.answer = [](const MethodCall&, MethodResult result) { result.notImplemented(); };
    EXPECT_EQ(runTask(store.list()), KeyListResult(KeyListFailed{unsupported}));

    // Replaces the handler set above; `reply` plays no part while `answer` is set.
    native.answer = [](const MethodCall&, MethodResult result) {
        result.error(QStringLiteral("KEYSTORE_BUSY"), QStringLiteral("try later"));
    };
    // The channel's error code goes into the detail, as it has no match among the store's own
    // codes. The message "try later" does not reach the result.
    const KeyStoreError platform =
        ksError(Code::other, std::nullopt, QStringLiteral("KEYSTORE_BUSY"));
    EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), KeyReadResult(KeyUnavailable{platform}));
    EXPECT_EQ(runTask(store.write(QStringLiteral("k"), keyBytes(3), SecretClass::device, false)),
              KeyWriteResult(KeyWriteFailed{platform, 0}));
}

TEST_F(MethodChannelKeyStoreTest, BadArgumentsAreThrownBeforeAnythingIsSent) {
    // Wraps a second client on the same messenger, so the one recording in `native` shows whether
    // either path sent anything.
    GuardedDeviceKeyStore guarded(std::make_shared<MethodChannelDeviceKeyStore>(&native.messenger));
    // The bare client and the guarded one must behave alike: the guard may not turn a caller's
    // mistake into a KeyUnavailable or KeyWriteFailed. The casts give both pointers the one type
    // that the braced list needs.
    for (DeviceKeyStore* client :
         {static_cast<DeviceKeyStore*>(&store), static_cast<DeviceKeyStore*>(&guarded)}) {
        EXPECT_THROW(runTask(client->read(QString())), ArgumentError);
        EXPECT_THROW(runTask(client->read(QString(65, QLatin1Char('a')))), ArgumentError);
        EXPECT_THROW(runTask(client->remove(QStringLiteral("a/b"))), ArgumentError);
        // Caught by hand because the error's fields matter: it names the argument and gives the
        // key's length, never its bytes.
        try {
            runTask(
                client->write(QStringLiteral("k"), keyBytes(4, 16), SecretClass::portable, true));
            ADD_FAILURE() << "a 16-byte key was accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.name, QStringLiteral("dek"));
            EXPECT_EQ(error.invalidValue, QStringLiteral("<16 bytes>"));
        }
    }
    EXPECT_TRUE(native.calls.empty());
    // 64 characters is the longest kid accepted, next to the 65 refused above. The line feed has
    // its own check because a regular expression ending in $ would let one through at the end.
    EXPECT_TRUE(DeviceKeyStore::isValidKid(QString(64, QLatin1Char('Z'))));
    EXPECT_FALSE(DeviceKeyStore::isValidKid(QStringLiteral("kid\n")));
}

// An inner store that answers nothing, or throws, as the test says.
class StubbornKeyStore : public DeviceKeyStore {
public:
    // `hang` waits until release(), `throwError` raises the project's own error, which the guard
    // turns into a failure, and `throwLogicError` raises one that the guard must let through.
    enum class Mode { hang, throwError, throwLogicError };
    Mode mode = Mode::hang;

    // Runs release() again even when a test has already called it, so completing the promise a
    // second time has to be harmless.
    ~StubbornKeyStore() override { release(); }
    // Lets every hanging call finish, so nothing is left suspended.
    void release() { hang_.complete(); }

    // Like the other overrides, waits in behave() first. Once released, it gives an ordinary
    // answer without an error, which cannot be mistaken for the guard's timeout.
    QCoro::Task<KeyReadResult> read(QString) override {
        co_await behave();
        co_return KeyNotFound{};
    }
    QCoro::Task<KeyWriteResult> write(QString, QByteArray, SecretClass, bool) override {
        co_await behave();
        co_return KeyWriteOk{KeyProtection::linuxFile, 1, std::nullopt};
    }
    QCoro::Task<KeyDeleteResult> remove(QString) override {
        co_await behave();
        co_return KeyDeleted{};
    }
    QCoro::Task<KeyListResult> list() override {
        co_await behave();
        co_return KeyListOk{};
    }
    QCoro::Task<nlohmann::ordered_json> describe() override {
        co_await behave();
        co_return nlohmann::ordered_json::object();
    }

private:
    // Being a coroutine, it hands its exceptions to whoever awaits it, so they come out of the
    // override's own task. The mode is read before the wait; changing it later does not affect
    // calls already hanging.
    QCoro::Task<> behave() {
        if (mode == Mode::throwError)
            throw KestroError(QStringLiteral("the keyring fell over"));
        if (mode == Mode::throwLogicError)
            throw std::logic_error("a bug");
        const SharedFuture<void> hanging = hang_.future();
        co_await hanging;
    }
    // One promise for all calls, so a single release() lets go of every call that hangs.
    SharedFuture<void>::Promise hang_;
};

TEST(GuardedKeyStoreTest, TimeLimitsAndThrowsBecomeFailures) {
    auto inner = std::make_shared<StubbornKeyStore>();
    // Short enough that the five hanging calls below, run one after another, use up about 180 ms
    // in total.
    const KeyStoreTimeouts shortLimits{30ms, 60ms, 30ms, 30ms, 30ms};
    GuardedDeviceKeyStore guarded(inner, shortLimits);
    const KeyStoreError timeout = ksError(Code::timeout);
    EXPECT_EQ(runTask(guarded.read(QStringLiteral("k"))), KeyReadResult(KeyUnavailable{timeout}));
    // The attempts are 0 since the guard has no answer to take a count from; the inner store would
    // have said 1.
    EXPECT_EQ(runTask(guarded.write(QStringLiteral("k"), keyBytes(5), SecretClass::device, true)),
              KeyWriteResult(KeyWriteFailed{timeout, 0}));
    EXPECT_EQ(runTask(guarded.remove(QStringLiteral("k"))),
              KeyDeleteResult(KeyDeleteFailed{timeout}));
    EXPECT_EQ(runTask(guarded.list()), KeyListResult(KeyListFailed{timeout}));
    EXPECT_EQ(runTask(guarded.describe()), (nlohmann::ordered_json{{"error", "timeout"}}));
    // The late answers of the timed-out calls change nothing.
    inner->release();
    // Gives the released calls time to run to their end while the guard and the inner store still
    // exist. Nothing is asserted, so trouble here would show as a crash.
    processEventsFor(20ms);

    inner->mode = StubbornKeyStore::Mode::throwError;
    // The detail holds the exception's class name and not its message, so "the keyring fell over"
    // does not appear in the result.
    const KeyStoreError thrown = ksError(Code::other, std::nullopt, QStringLiteral("KestroError"));
    EXPECT_EQ(runTask(guarded.read(QStringLiteral("k"))), KeyReadResult(KeyUnavailable{thrown}));
    EXPECT_EQ(runTask(guarded.write(QStringLiteral("k"), keyBytes(5), SecretClass::device, true)),
              KeyWriteResult(KeyWriteFailed{thrown, 0}));
    EXPECT_EQ(runTask(guarded.list()), KeyListResult(KeyListFailed{thrown}));
    // For describe() the code's word is all that is kept; the class name is dropped.
    EXPECT_EQ(runTask(guarded.describe()), (nlohmann::ordered_json{{"error", "other"}}));

    // A programming error of the inner store is not hidden.
    inner->mode = StubbornKeyStore::Mode::throwLogicError;
    EXPECT_THROW(runTask(guarded.read(QStringLiteral("k"))), std::logic_error);

    // The platform store is guarded with the documented limits.
    const auto platform = DeviceKeyStore::platform();
    // platform() hands out the base type, so the cast is what proves that the guard is there and
    // gives access to its limits. The assertion after it has to stop the test, as the next lines
    // use the pointer.
    const auto* platformGuard = dynamic_cast<const GuardedDeviceKeyStore*>(platform.get());
    ASSERT_NE(platformGuard, nullptr);
    EXPECT_EQ(platformGuard->timeouts().read, 5s);
    EXPECT_EQ(platformGuard->timeouts().write, 10s);
}

TEST(KeyStoreTypesTest, TextFormsShowNoKeyMaterial) {
    const QByteArray key = keyBytes(6);
    // The text gives the key's length and protection in place of its bytes. Error codes and
    // attempts, as in the write result below, are shown in full.
    const QString found = toString(KeyReadResult(KeyFound{key, KeyProtection::linuxSecretService}));
    EXPECT_EQ(found, QStringLiteral("KeyFound(<32 bytes>, linux.secret_service)"));
    EXPECT_EQ(toString(KeyWriteResult(KeyWriteOk{KeyProtection::linuxFile, 1,
                                                 ksError(Code::noDefaultKeychain, -25307)})),
              QStringLiteral("KeyWriteOk(linux.file, attempts: 1, fallbackReason: "
                             "KeyStoreError(no_default_keychain, platformCode: -25307))"));
    // Lists are shown by their count, so the kids stay out of the text too.
    EXPECT_EQ(toString(KeyListResult(KeyListOk{{"a", "b"}})), QStringLiteral("KeyListOk(2 kids)"));
    // Protections and their ranks: this platform's keychain ranks as a keychain, its file as a
    // file fallback; an unknown text is no protection.
    EXPECT_EQ(rankOf(*keyProtectionFromWire(QStringLiteral("linux.secret_service"))), 2);
    // Higher is stronger: the file fallback ranks 0, the Secret Service 2 and Android's StrongBox
    // 3.
    EXPECT_EQ(rankOf(*keyProtectionFromWire(QStringLiteral("linux.file"))), 0);
    EXPECT_EQ(rankOf(*keyProtectionFromWire(QStringLiteral("android.strongbox"))), 3);
    // Wire words are matched by case, so the capital L is enough to miss. An unknown protection
    // yields no value, whereas an unknown error word, such as "TIMEOUT" below, falls back to
    // `other`.
    EXPECT_FALSE(keyProtectionFromWire(QStringLiteral("Linux.file")));
    EXPECT_EQ(keyStoreErrorCodeFromWire(QStringLiteral("ks_system_error")), Code::ksSystemError);
    EXPECT_EQ(keyStoreErrorCodeFromWire(QStringLiteral("TIMEOUT")), Code::other);
}

} // namespace
} // namespace kestro::test
