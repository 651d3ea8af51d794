#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

#include "data/database/app_meta_store.h"
#include "data/database/source_store/full_configs.h"
#include "data/models/m3u8_config.h"
#include "domain/security/secret_envelope.h"
#include "repository_fixture.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

const QString kSmb = QStringLiteral("smb-1");

MediaSource smbWithPassword() {
    return RepositoryTest::sourceOf(
        QStringLiteral("smb-1"), SourceType::smb,
        R"({"host": "nas", "username": "me", "password": "hunter2", "port": 445})");
}

std::optional<std::string> textAt(const MediaSource& source, const char* key) {
    const auto found = source.config.find(key);
    if (found == source.config.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

KeyReadResult lockedKey() {
    return KeyUnavailable{KeyStoreError{KeyStoreErrorCode::locked}};
}

TEST_F(RepositoryTest, ASavedPasswordIsSealedApartAndReadsBackWhole) {
    open(*vault);
    const MediaSource source = smbWithPassword();
    runTask(repository->insert(source, 3));

    const SourceRow stored = row(kSmb);
    EXPECT_FALSE(stored.config.contains(QStringLiteral("password")));
    EXPECT_FALSE(stored.config.contains(QStringLiteral("hunter2")));
    EXPECT_EQ(Json::parse(stored.config.toStdString()),
              Json::parse(R"({"host": "nas", "username": "me", "port": 445})"));
    EXPECT_EQ(stored.sortOrder, 3);
    EXPECT_EQ(stored.lastAccess, std::nullopt);
    EXPECT_EQ(sealedFields(kSmb), QStringList({"password"}));

    EXPECT_EQ(get(kSmb), source);
    const std::vector<MediaSource> all = runTask(repository->getAll());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front(), source);
    const QHash<QString, MediaSource> byId =
        runTask(repository->getByIds({kSmb, QStringLiteral("missing")}));
    EXPECT_EQ(byId.keys(), QStringList({kSmb}));
    EXPECT_EQ(byId.value(kSmb), source);
    EXPECT_TRUE(runTask(repository->getByIds({})).isEmpty());
    EXPECT_EQ(runTask(repository->get(QStringLiteral("missing"))), std::nullopt);
}

TEST_F(RepositoryTest, ALockedKeyStoreGivesPendingThenUnavailableThenOk) {
    open(*vault);
    runTask(repository->insert(smbWithPassword(), 0));
    repository.reset();
    vault->dispose();

    // A later start whose key store does not answer for a while, then answers "locked".
    const QString kid = runTask(dao.allKeys()).front().kid;
    scripted->hangingKids.insert(kid);
    auto slowStore = std::make_shared<GuardedDeviceKeyStore>(
        scripted, KeyStoreTimeouts{std::chrono::milliseconds(1500), std::chrono::seconds(5),
                                   std::chrono::seconds(5), std::chrono::seconds(5),
                                   std::chrono::seconds(5)});
    vault = std::make_unique<CredentialVault>(dao, slowStore, timers.starter());
    repository = makeRepository(vault.get());

    std::vector<MediaSourceWithOrder> last;
    std::vector<CredentialStatus> seen;
    const std::unique_ptr<Subscription> watching = repository->watchAllOrdered(
        [&](const std::vector<MediaSourceWithOrder>& list) {
            last = list;
            if (!list.empty() &&
                (seen.empty() || seen.back() != list.front().source.credentialStatus))
                seen.push_back(list.front().source.credentialStatus);
        },
        {});
    ASSERT_TRUE(processEventsUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front(), CredentialStatus::pending);
    EXPECT_EQ(get(kSmb).credentialStatus, CredentialStatus::pending);

    ASSERT_TRUE(processEventsUntil([&] { return seen.back() == CredentialStatus::unavailable; }));
    const MediaSource blocked = get(kSmb);
    EXPECT_EQ(blocked.credentialStatus, CredentialStatus::unavailable);
    // Never opened with an empty password: the field is missing.
    EXPECT_EQ(textAt(blocked, "password"), std::nullopt);

    scripted->hangingKids.clear();
    scripted->release();
    runTask(vault->retry().wait());
    ASSERT_TRUE(processEventsUntil([&] { return seen.back() == CredentialStatus::ok; }));
    EXPECT_EQ(seen,
              (std::vector<CredentialStatus>{CredentialStatus::pending,
                                             CredentialStatus::unavailable, CredentialStatus::ok}));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(textAt(last.front().source, "password"), "hunter2");
}

TEST_F(RepositoryTest, TheListWatchFollowsSortOrderAndTableChanges) {
    open(*vault);
    std::vector<std::vector<MediaSourceWithOrder>> emissions;
    const std::unique_ptr<Subscription> watching = repository->watchAllOrdered(
        [&](const std::vector<MediaSourceWithOrder>& list) { emissions.push_back(list); }, {});
    // The vault's own status events may add emissions; each of them is the empty list.
    ASSERT_TRUE(processEventsUntil([&] { return !emissions.empty(); }));
    EXPECT_TRUE(emissions.back().empty());

    runTask(repository->insert(sourceOf(QStringLiteral("b"), SourceType::m3u8,
                                        R"({"playlistUrl": "http://127.0.0.1/b.m3u"})"),
                               5));
    runTask(repository->insert(smbWithPassword(), 1));
    ASSERT_TRUE(processEventsUntil([&] { return emissions.back().size() == 2; }));
    const std::vector<MediaSourceWithOrder>& list = emissions.back();
    EXPECT_EQ(list[0].source.id, kSmb);
    EXPECT_EQ(list[0].sortOrder, 1);
    EXPECT_EQ(textAt(list[0].source, "password"), "hunter2");
    EXPECT_EQ(list[1].source.id, QStringLiteral("b"));
    EXPECT_EQ(list[1].sortOrder, 5);

    // A refused login is in memory only; the watchers hear of it all the same.
    const std::size_t before = emissions.size();
    repository->markLoginRejected(kSmb);
    ASSERT_TRUE(processEventsUntil([&] { return emissions.size() > before; }));
    EXPECT_EQ(emissions.back()[0].source.credentialStatus, CredentialStatus::rejectedByServer);
}

TEST_F(RepositoryTest, APlaintextValueOfAnOlderVersionWinsOverTheVault) {
    storeSourceRow(kSmb, QStringLiteral("smb"),
                   QStringLiteral(R"({"host": "nas", "username": "me", "password": "plain"})"));
    // Sealed under a key this library does not know: reading it would say needsReentry.
    addSecret(kSmb, QStringLiteral("gone"), dekOf(9), QStringLiteral("sealed"));
    open(*vault);
    const MediaSource source = get(kSmb);
    EXPECT_EQ(textAt(source, "password"), "plain");
    EXPECT_EQ(source.credentialStatus, CredentialStatus::ok);
}

TEST_F(RepositoryTest, SecretsThatDoNotApplyAreNeitherReadNorKept) {
    // No user name: the SMB password means nothing.
    storeSourceRow(kSmb, QStringLiteral("smb"), QStringLiteral(R"({"host": "nas"})"));
    addSecret(kSmb, QStringLiteral("gone"), dekOf(9), QStringLiteral("sealed"));
    open(*vault);
    const MediaSource source = get(kSmb);
    EXPECT_EQ(source.credentialStatus, CredentialStatus::ok);
    EXPECT_EQ(textAt(source, "password"), std::nullopt);

    const std::optional<MediaSource> before = runTask(repository->update(source, std::nullopt));
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->name, QStringLiteral("Stored smb-1"));
    EXPECT_EQ(sealedFields(kSmb), QStringList());
}

TEST_F(RepositoryTest, TheWorstReadDecidesTheStatusAndUnreadFieldsStayOut) {
    addKey(QStringLiteral("locked"), SecretClass::portable, KeyProtection::linuxSecretService,
           QStringLiteral("current"), dekOf(1), 0);
    scripted->readAnswers[QStringLiteral("locked")] = lockedKey();
    const char* basic = R"({"serverUrl": "http://127.0.0.1:1", "username": "me"})";
    storeSourceRow(QStringLiteral("w1"), QStringLiteral("webdav"), QString::fromLatin1(basic));
    addSecret(QStringLiteral("w1"), QStringLiteral("locked"), dekOf(1), QStringLiteral("pw"));
    storeSourceRow(QStringLiteral("w2"), QStringLiteral("webdav"), QString::fromLatin1(basic));
    addSecret(QStringLiteral("w2"), QStringLiteral("locked"), dekOf(1), QStringLiteral("pw"));
    addSecret(QStringLiteral("w2"), QStringLiteral("gone"), dekOf(2),
              SecretFields{{QStringLiteral("X-A"), QStringLiteral("1")}},
              QStringLiteral("customHeaders"));
    open(*vault);

    const MediaSource unavailable = get(QStringLiteral("w1"));
    EXPECT_EQ(unavailable.credentialStatus, CredentialStatus::unavailable);
    EXPECT_EQ(textAt(unavailable, "password"), std::nullopt);
    const MediaSource lost = get(QStringLiteral("w2"));
    EXPECT_EQ(lost.credentialStatus, CredentialStatus::needsReentry);
    EXPECT_FALSE(lost.config.contains("customHeaders"));

    // A refused login never hides a problem of the vault.
    repository->markLoginRejected(QStringLiteral("w1"));
    EXPECT_TRUE(repository->isLoginRejected(QStringLiteral("w1")));
    EXPECT_EQ(get(QStringLiteral("w1")).credentialStatus, CredentialStatus::unavailable);
}

TEST_F(RepositoryTest, ARefusedLoginReadsAsRejectedUntilCleared) {
    open(*vault);
    runTask(repository->insert(sourceOf(QStringLiteral("e"), SourceType::emby,
                                        R"({"serverUrl": "http://127.0.0.1:1", "deviceId": "d"})"),
                               0));
    repository->markLoginRejected(QStringLiteral("e"));
    EXPECT_EQ(get(QStringLiteral("e")).credentialStatus, CredentialStatus::rejectedByServer);
    repository->clearLoginRejected(QStringLiteral("e"));
    EXPECT_FALSE(repository->isLoginRejected(QStringLiteral("e")));
    EXPECT_EQ(get(QStringLiteral("e")).credentialStatus, CredentialStatus::ok);
}

TEST_F(RepositoryTest, AnUnknownTypeReadsAsSmbAndABrokenConfigAsEmpty) {
    storeSourceRow(QStringLiteral("x"), QStringLiteral("ftp"), QStringLiteral("not json"));
    storeSourceRow(QStringLiteral("y"), QStringLiteral("webdav"), QStringLiteral("[1, 2]"));
    const MediaSource unknown = get(QStringLiteral("x"));
    EXPECT_EQ(unknown.type, SourceType::smb);
    EXPECT_EQ(unknown.config, Json::object());
    EXPECT_EQ(get(QStringLiteral("y")).config, Json::object());
}

TEST_F(RepositoryTest, AnUpdateFromUnreadableCredentialsKeepsTheStoredSecret) {
    addKey(QStringLiteral("locked"), SecretClass::portable, KeyProtection::linuxSecretService,
           QStringLiteral("current"), dekOf(1), 0);
    scripted->readAnswers[QStringLiteral("locked")] = lockedKey();
    storeSourceRow(kSmb, QStringLiteral("smb"),
                   QStringLiteral(R"({"host": "nas", "username": "me"})"));
    addSecret(kSmb, QStringLiteral("locked"), dekOf(1), QStringLiteral("old"));
    open(*vault);
    MediaSource edited = get(kSmb);
    ASSERT_EQ(edited.credentialStatus, CredentialStatus::unavailable);

    // The form could not show the password, so leaving it empty deletes nothing.
    edited.name = QStringLiteral("Renamed");
    const std::optional<MediaSource> before =
        runTask(repository->update(edited, CredentialStatus::unavailable));
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->credentialStatus, CredentialStatus::unavailable);
    EXPECT_EQ(row(kSmb).name, QStringLiteral("Renamed"));
    EXPECT_EQ(row(kSmb).updatedAt, clock.now());
    EXPECT_EQ(sealedFields(kSmb), QStringList({"password"}));

    // A new password needs a key: the locked one may be replaced only from such a state.
    edited.config["password"] = "new";
    MediaSource claimsOk = edited;
    claimsOk.credentialStatus = CredentialStatus::ok;
    EXPECT_THROW(runTask(repository->update(claimsOk, std::nullopt)), VaultUnavailableException);
    EXPECT_TRUE(scripted->writes.empty());

    runTask(repository->update(edited, CredentialStatus::unavailable));
    EXPECT_EQ(scripted->writes.size(), 1u);
    const MediaSource stored = get(kSmb);
    EXPECT_EQ(stored.credentialStatus, CredentialStatus::ok);
    EXPECT_EQ(textAt(stored, "password"), "new");
}

TEST_F(RepositoryTest, AnUpdateOfAMissingSourceAnswersNothingAndWritesNothing) {
    open(*vault);
    EXPECT_EQ(runTask(repository->update(smbWithPassword(), std::nullopt)), std::nullopt);
    EXPECT_EQ(runTask(db->sourceDao().getSourceById(kSmb)), std::nullopt);
    EXPECT_EQ(sealedFields(kSmb), QStringList());
}

TEST_F(RepositoryTest, AWebDavSourceWithoutAuthenticationStoresNoPassword) {
    open(*vault);
    const MediaSource source =
        sourceOf(QStringLiteral("w"), SourceType::webdav,
                 R"({"serverUrl": "http://127.0.0.1:1", "authType": "none", "password": "pw",
            "customHeaders": {"X-Token": "t"}})");
    runTask(repository->insert(source, 0));
    const Json stored = Json::parse(row(QStringLiteral("w")).config.toStdString());
    EXPECT_EQ(stored, Json::parse(R"({"serverUrl": "http://127.0.0.1:1", "authType": "none"})"));
    EXPECT_EQ(sealedFields(QStringLiteral("w")), QStringList({"customHeaders"}));
    const MediaSource read = get(QStringLiteral("w"));
    EXPECT_FALSE(read.config.contains("password"));
    EXPECT_EQ(read.config["customHeaders"], Json::parse(R"({"X-Token": "t"})"));
}

// Provider headers carry tokens: their values live only in credential_secrets.
TEST_F(RepositoryTest, IptvHeadersAreSealedAndAPlainOneMovesIntoTheVault) {
    open(*vault);
    runTask(repository->insert(
        sourceOf(QStringLiteral("tv"), SourceType::m3u8,
                 R"({"playlistUrl": "http://127.0.0.1/tv.m3u", "userAgent": "UA",
                     "headers": {"Authorization": "Bearer tok"}})"),
        0));
    const QString stored = row(QStringLiteral("tv")).config;
    EXPECT_FALSE(stored.contains(QStringLiteral("tok"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("UA")));
    EXPECT_EQ(sealedFields(QStringLiteral("tv")), QStringList({"headers"}));
    const MediaSource read = get(QStringLiteral("tv"));
    EXPECT_EQ(read.credentialStatus, CredentialStatus::ok);
    EXPECT_EQ(read.config["headers"], Json::parse(R"({"Authorization": "Bearer tok"})"));

    storeSourceRow(QStringLiteral("old"), QStringLiteral("m3u8"),
                   QStringLiteral(R"({"playlistUrl": "http://127.0.0.1/a.m3u",
                                      "headers": {"X-Key": "k1"}})"));
    EXPECT_EQ(runTask(repository->scanLegacySecrets()),
              LegacySecretsScan(1, {SecretClass::portable}));
    EXPECT_EQ(runTask(repository->migrateLegacySecrets()), (LegacySecretsSweep{1, 0, 0}));
    EXPECT_FALSE(row(QStringLiteral("old")).config.contains(QStringLiteral("k1")));
    EXPECT_EQ(get(QStringLiteral("old")).config["headers"], Json::parse(R"({"X-Key": "k1"})"));
}

// An IPTV URL keeps its user name and everything else as written in sources.config; only its
// password is sealed, and it is back in the URL on reading, also after a legacy sweep.
TEST_F(RepositoryTest, APlaylistUrlPasswordIsSealedAndTheStoredUrlStaysReadable) {
    open(*vault);
    struct Case {
        const char* url;
        const char* storedUrl;
    };
    const std::vector<Case> cases{
        {"http://ann:s%3Acret@127.0.0.1:8080/get.php?type=m3u#x", "http://ann@127.0.0.1:8080/get.php?type=m3u#x"},
        {"http://:s%3Acret@127.0.0.1/tv.m3u", "http://@127.0.0.1/tv.m3u"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QString id = QStringLiteral("tv-%1").arg(++n);
        const Json config{{"playlistUrl", c.url}, {"userAgent", "UA"}};
        runTask(repository->insert(sourceOf(id, SourceType::m3u8, config.dump().c_str()), 0));
        const QString stored = row(id).config;
        EXPECT_FALSE(stored.contains(QStringLiteral("cret"))) << stored.toStdString();
        const Json storedMap = Json::parse(stored.toStdString());
        EXPECT_EQ(storedMap["playlistUrl"], c.storedUrl);
        EXPECT_NO_THROW(M3u8Config::fromJson(storedMap));
        EXPECT_EQ(sealedFields(id), QStringList({"playlistPassword"}));
        const MediaSource read = get(id);
        EXPECT_EQ(read.credentialStatus, CredentialStatus::ok);
        EXPECT_EQ(read.config, config);
    }

    // An edit that drops the password drops its sealed copy too.
    MediaSource edited = get(QStringLiteral("tv-1"));
    edited.config["playlistUrl"] = "http://ann@127.0.0.1:8080/get.php";
    runTask(repository->update(edited, std::nullopt));
    EXPECT_EQ(sealedFields(QStringLiteral("tv-1")), QStringList());
    EXPECT_EQ(textAt(get(QStringLiteral("tv-1")), "playlistUrl"), "http://ann@127.0.0.1:8080/get.php");

    // An older version kept the password in the stored URL: the sweep seals it.
    storeSourceRow(QStringLiteral("old"), QStringLiteral("m3u8"),
                   QStringLiteral(R"({"playlistUrl": "http://u:pw9@127.0.0.1/a.m3u"})"));
    EXPECT_EQ(runTask(repository->scanLegacySecrets()),
              LegacySecretsScan(1, {SecretClass::portable}));
    EXPECT_EQ(runTask(repository->migrateLegacySecrets()), (LegacySecretsSweep{1, 0, 0}));
    EXPECT_FALSE(row(QStringLiteral("old")).config.contains(QStringLiteral("pw9")));
    EXPECT_EQ(textAt(get(QStringLiteral("old")), "playlistUrl"), "http://u:pw9@127.0.0.1/a.m3u");

    // While the vault cannot read, the source reads with the URL it can show, and says why.
    auto closed = makeRepository(nullptr);
    const std::optional<MediaSource> unread = runTask(closed->get(QStringLiteral("old")));
    ASSERT_TRUE(unread.has_value());
    EXPECT_EQ(unread->credentialStatus, CredentialStatus::unavailable);
    EXPECT_EQ(textAt(*unread, "playlistUrl"), "http://u@127.0.0.1/a.m3u");
}

// However a form filled it in, a password in a server address never reaches sources.config.
TEST_F(RepositoryTest, APasswordInTheServerAddressIsSealedOrRefused) {
    open(*vault);
    struct Moved {
        const char* config;
        const char* storedAddress;
        const char* userName;
        const char* password;
    };
    const std::vector<Moved> moved{
        {R"({"serverUrl": "http://alice:hunter2@127.0.0.1:8080/dav?x=1"})",
         "http://127.0.0.1:8080/dav?x=1", "alice", "hunter2"},
        {R"({"serverUrl": "https://al%40ce:hun%3Ater2@[::1]/", "username": "al@ce"})",
         "https://[::1]/", "al@ce", "hun:ter2"},
        {R"({"serverUrl": "http://:hunter2@127.0.0.1/", "username": "bob",
             "password": "hunter2", "authType": "digest"})",
         "http://127.0.0.1/", "bob", "hunter2"},
    };
    int n = 0;
    for (const Moved& c : moved) {
        SCOPED_TRACE(c.config);
        const QString id = QStringLiteral("dav-%1").arg(++n);
        runTask(repository->insert(sourceOf(id, SourceType::webdav, c.config), 0));
        const QString stored = row(id).config;
        EXPECT_FALSE(stored.contains(QString::fromUtf8(c.password))) << stored.toStdString();
        EXPECT_EQ(Json::parse(stored.toStdString())["serverUrl"], c.storedAddress);
        EXPECT_EQ(sealedFields(id), QStringList({"password"}));
        const MediaSource read = get(id);
        EXPECT_EQ(textAt(read, "password"), c.password);
        EXPECT_EQ(textAt(read, "username"), c.userName);
    }

    // An edit goes the same way.
    MediaSource edited = get(QStringLiteral("dav-1"));
    edited.config["serverUrl"] = "http://alice:newer@127.0.0.1:8080/dav";
    edited.config.erase("password");
    runTask(repository->update(edited, std::nullopt));
    EXPECT_FALSE(row(QStringLiteral("dav-1")).config.contains(QStringLiteral("newer")));
    EXPECT_EQ(textAt(get(QStringLiteral("dav-1")), "password"), "newer");

    struct Refused {
        SourceType type;
        const char* config;
        const char* says;
    };
    const std::vector<Refused> refused{
        {SourceType::emby, R"({"serverUrl": "http://u:pw@127.0.0.1/", "deviceId": "d"})",
         "kind emby cannot keep"},
        {SourceType::jellyfin, R"({"serverUrl": "http://u:pw@127.0.0.1/", "deviceId": "d"})",
         "kind jellyfin cannot keep"},
        {SourceType::webdav, R"({"serverUrl": "http://u:pw@127.0.0.1/", "authType": "bearer"})",
         "signs in without one"},
        {SourceType::webdav, R"({"serverUrl": "http://u:pw@127.0.0.1/", "password": "other"})",
         "keep only one"},
        {SourceType::webdav, R"({"serverUrl": "http://u:pw@127.0.0.1/", "username": "v"})",
         "keep only one"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.config);
        const QString id = QStringLiteral("refused-%1").arg(++n);
        try {
            runTask(repository->insert(sourceOf(id, c.type, c.config), 0));
            ADD_FAILURE() << "stored an address with a password";
        } catch (const SourceAddressError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says)))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("pw")));
        }
        EXPECT_EQ(runTask(db->sourceDao().getSourceById(id)), std::nullopt);
    }

    // A user name alone is no secret and stays where it was written.
    runTask(repository->insert(sourceOf(QStringLiteral("tv"), SourceType::m3u8,
                                        R"({"playlistUrl": "http://u@127.0.0.1/"})"),
                               0));
    EXPECT_EQ(textAt(get(QStringLiteral("tv")), "playlistUrl"), "http://u@127.0.0.1/");
}

TEST_F(RepositoryTest, WithoutAVaultNoSecretIsStoredAndNoneRead) {
    auto bare = makeRepository(nullptr);
    try {
        runTask(bare->insert(smbWithPassword(), 0));
        ADD_FAILURE() << "stored a password without a vault";
    } catch (const SourceRepositoryStateError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("SourceRepository has no vault: refusing to store a secret"));
    }
    EXPECT_EQ(runTask(db->sourceDao().getSourceById(kSmb)), std::nullopt);

    runTask(bare->insert(sourceOf(QStringLiteral("tv"), SourceType::m3u8,
                                  R"({"playlistUrl": "http://127.0.0.1/tv.m3u"})"),
                         0));
    EXPECT_EQ(runTask(bare->get(QStringLiteral("tv")))->credentialStatus, CredentialStatus::ok);

    storeSourceRow(kSmb, QStringLiteral("smb"),
                   QStringLiteral(R"({"host": "nas", "username": "me"})"));
    addSecret(kSmb, QStringLiteral("any"), dekOf(1), QStringLiteral("pw"));
    EXPECT_EQ(runTask(bare->get(kSmb))->credentialStatus, CredentialStatus::unavailable);
    EXPECT_EQ(runTask(bare->migrateLegacySecrets()), (LegacySecretsSweep{0, 1, 0}));
}

// The config column of one source of each kind, byte for byte: the kind's JSON form in its
// key order with every secret key left out, the sealed ones in the vault.
TEST_F(RepositoryTest, EachKindStoresItsConfigWithoutItsSecrets) {
    open(*vault);
    struct Case {
        const char* id;
        SourceType type;
        Json config;
        const char* stored;
        QStringList sealed;
    };
    const std::vector<Case> cases{
        {"dav",
         SourceType::webdav,
         fullWebdav().toJson(),
         R"({"serverUrl":"https://dav.example/remote.php","basePath":"/films","username":"me",)"
         R"("authType":"bearer","verifyCert":false})",
         {"bearerToken", "customHeaders"}},
        {"smb",
         SourceType::smb,
         fullSmb().toJson(),
         R"({"host":"nas","share":"media","startPath":"/tv","username":"me","port":139,)"
         R"("domain":"WORKGROUP"})",
         {"password"}},
        {"emby",
         SourceType::emby,
         fullMediaServer<EmbyConfig>().toJson(),
         R"({"serverUrl":"http://server:8096","userId":"u-1","username":"me","deviceId":"d-1",)"
         R"("deviceName":"Desk","clientName":"Client","clientVersion":"2.0.0"})",
         {"accessToken"}},
        {"jf",
         SourceType::jellyfin,
         fullJellyfin().toJson(),
         R"({"serverUrl":"http://server:8096","userId":"u-1","username":"me","deviceId":"d-1",)"
         R"("deviceName":"Desk","clientName":"Client","clientVersion":"2.0.0",)"
         R"("legacyAuthHeader":true,"useApiKeyQueryParam":false})",
         {"accessToken"}},
        {"tv",
         SourceType::m3u8,
         fullM3u8().toJson(),
         R"({"playlistUrl":"http://panel.example/get.php?username=me&password=hunter2",)"
         R"("isLocal":false,"userAgent":"UA/1","isDirectStream":true,"streamName":"News",)"
         R"("refreshIntervalMinutes":30})",
         {"headers"}},
        {"local",
         SourceType::local,
         fullLocal().toJson(),
         R"({"rootPath":"/srv/media","bookmarkData":"bookmark-bytes"})",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        runTask(repository->insert(sourceOf(id, c.type, c.config.dump().c_str()), 0));
        EXPECT_EQ(row(id).config, QString::fromUtf8(c.stored));
        EXPECT_EQ(sealedFields(id), c.sealed);
    }
}

TEST_F(RepositoryTest, DeleteAnswersTheSourceAndRemovesItsSecrets) {
    open(*vault);
    runTask(repository->insert(smbWithPassword(), 0));
    const std::optional<MediaSource> removed = runTask(repository->deleteSource(kSmb));
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, smbWithPassword());
    EXPECT_EQ(runTask(db->sourceDao().getSourceById(kSmb)), std::nullopt);
    EXPECT_EQ(sealedFields(kSmb), QStringList());
    EXPECT_EQ(runTask(repository->deleteSource(kSmb)), std::nullopt);
}

TEST_F(RepositoryTest, SettleWaitsForAHangingVaultOnlyUntilItsLimit) {
    addKey(QStringLiteral("slow"), SecretClass::portable, KeyProtection::linuxSecretService,
           QStringLiteral("current"), dekOf(1), 0);
    scripted->hangingKids.insert(QStringLiteral("slow"));
    repository.reset();
    vault->dispose();
    // Straight to the scripted store: its read never answers by itself.
    vault = std::make_unique<CredentialVault>(dao, scripted, timers.starter());
    repository = makeRepository(vault.get());
    runTask(repository->settle(CredentialStatus::pending));
    runTask(repository->settle(CredentialStatus::unavailable));
    runTask(repository->settle(CredentialStatus::needsReentry));
    EXPECT_EQ(vault->status().phase, VaultPhase::opening);
}

} // namespace
} // namespace kestro::test
