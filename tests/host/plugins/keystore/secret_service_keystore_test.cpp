#include <QFileInfo>
#include <memory>

#include "keystore_fixture.h"
#include "support/secret_service_session.h"

namespace kestro::test {
namespace {

// The keystore against a real GNOME Keyring in a private D-Bus session.
class KeystoreWithSecretServiceTest : public KeystoreTest {
protected:
    void SetUp() override {
        session = std::make_unique<SecretServiceSession>(temp.makeDir(QStringLiteral("run")));
        ASSERT_TRUE(session->isReady()) << session->problem().toStdString();
        env.set("DBUS_SESSION_BUS_ADDRESS", session->address());
    }

    EnvGuard env;
    std::unique_ptr<SecretServiceSession> session;
};

const QVariantMap kLocked{{"code", QStringLiteral("locked")}, {"platformCode", qint64(-25308)}};

TEST_F(KeystoreWithSecretServiceTest, KeysAreKeptAsSecretServiceItems) {
    const QByteArray first = key(1);
    EXPECT_EQ(write(QStringLiteral("kid-b"), first, true),
              (QVariantMap{{"status", QStringLiteral("ok")},
                           {"protection", QStringLiteral("linux.secret_service")},
                           {"attempts", qint64(1)}}));
    EXPECT_EQ(read(QStringLiteral("kid-b")), found(first, "linux.secret_service"));

    // The service would replace an existing item; the keystore refuses and keeps the old one.
    EXPECT_EQ(write(QStringLiteral("kid-b"), key(2), true),
              failedWrite(1, code("duplicate", -25299)));
    EXPECT_EQ(read(QStringLiteral("kid-b")), found(first, "linux.secret_service"));

    // A "service" that is no text means the default service.
    EXPECT_EQ(reply(QStringLiteral("write"), QVariantMap{{"kid", QStringLiteral("kid-a")},
                                                         {"dek", key(3)},
                                                         {"class", QStringLiteral("device")},
                                                         {"service", qint64(42)}})
                  .value("status"),
              QStringLiteral("ok"));
    EXPECT_EQ(read(QStringLiteral("kid-a")), found(key(3), "linux.secret_service"));
    // Another service's items are its own.
    const QVariantMap otherService{{"kid", QStringLiteral("kid-c")},
                                   {"service", QStringLiteral("app.example.other")}};
    EXPECT_EQ(reply(QStringLiteral("write"),
                    QVariantMap{{"kid", QStringLiteral("kid-c")},
                                {"dek", key(4)},
                                {"class", QStringLiteral("device")},
                                {"service", QStringLiteral("app.example.other")}})
                  .value("status"),
              QStringLiteral("ok"));
    EXPECT_EQ(read(QStringLiteral("kid-c")), status("notFound"));
    EXPECT_EQ(reply(QStringLiteral("read"), otherService), found(key(4), "linux.secret_service"));

    EXPECT_EQ(list(), (QVariantMap{{"status", QStringLiteral("ok")},
                                   {"kids", QStringList{"kid-a", "kid-b"}}}));
    // Nothing went to a file while the keychain took the keys.
    EXPECT_FALSE(QFileInfo::exists(vaultDir()));

    // A fallback file of the kid decides the read even while the keychain holds it too.
    temp.writeFile(QStringLiteral("data/Kestro/vault/kid-a.raw"), key(9));
    EXPECT_EQ(read(QStringLiteral("kid-a")), found(key(9), "linux.file"));
    EXPECT_EQ(remove(QStringLiteral("kid-a")), status("deleted"));
    EXPECT_FALSE(QFileInfo::exists(keyFile(QStringLiteral("kid-a"))));
    EXPECT_EQ(read(QStringLiteral("kid-a")), status("notFound"));
    EXPECT_EQ(remove(QStringLiteral("kid-a")), status("deleted"));
    EXPECT_EQ(remove(QStringLiteral("never-written")), status("deleted"));
    EXPECT_EQ(list(),
              (QVariantMap{{"status", QStringLiteral("ok")}, {"kids", QStringList{"kid-b"}}}));
}

TEST_F(KeystoreWithSecretServiceTest, ALockedCollectionAnswersLockedWithoutAPrompt) {
    ASSERT_EQ(write(QStringLiteral("kept"), key(5)).value("status"), QStringLiteral("ok"));
    ASSERT_TRUE(session->lockDefaultCollection());

    // Every answer comes back (no prompt waits on the serial worker), and a key behind the
    // lock never reads as missing.
    EXPECT_EQ(read(QStringLiteral("kept")), status("unavailable", kLocked));
    EXPECT_EQ(read(QStringLiteral("never-written")), status("unavailable", kLocked));
    // A locked keychain never sends a key to a file, even where the caller allows it.
    EXPECT_EQ(write(QStringLiteral("new-key"), key(6), true), failedWrite(1, kLocked));
    EXPECT_FALSE(QFileInfo::exists(vaultDir()));
    EXPECT_EQ(list(), status("failed", kLocked));
    EXPECT_EQ(remove(QStringLiteral("kept")), status("failed", kLocked));
}

} // namespace
} // namespace kestro::test
