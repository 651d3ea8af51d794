#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "data/models/local_config.h"
#include "data/models/smb_config.h"
#include "data/models/source_config_error.h"
#include "domain/sources/descriptors/emby_descriptor.h"
#include "domain/sources/descriptors/local_descriptor.h"
#include "domain/sources/descriptors/smb_descriptor.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/registry/source_registry.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;

SourceRegistry& bootstrapped() {
    SourceRegistry::instance().bootstrap();
    return SourceRegistry::instance();
}

QStringList typeIds(const std::vector<const SourceDescriptorBase*>& descriptors) {
    QStringList ids;
    for (const SourceDescriptorBase* descriptor : descriptors)
        ids << descriptor->typeId();
    return ids;
}

QStringList sorted(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

TEST(SourceRegistryTest, BootstrapTwiceRegistersTheSixKindsOnceInOrder) {
    SourceRegistry& registry = bootstrapped();
    registry.bootstrap();
    const std::vector<const SourceDescriptorBase*> all = registry.listDescriptors();
    EXPECT_EQ(typeIds(all), QStringList({"emby", "jellyfin", "smb", "webdav", "m3u8", "local"}));
    const std::vector<SourceGroup> groups{SourceGroup::mediaServer, SourceGroup::mediaServer,
                                          SourceGroup::fileSystem,  SourceGroup::fileSystem,
                                          SourceGroup::liveStream,  SourceGroup::local};
    ASSERT_EQ(all.size(), groups.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->group(), groups[i]) << all[i]->typeId().toStdString();
    EXPECT_TRUE(registry.bootstrapped());
}

TEST(SourceRegistryTest, ASecondRegistrationOfAKindFailsAndChangesNothing) {
    SourceRegistry& registry = bootstrapped();
    const std::vector<const SourceDescriptorBase*> before = registry.listDescriptors();
    try {
        registry.registerDescriptor(smbDescriptor());
        ADD_FAILURE() << "registered smb twice";
    } catch (const SourceRegistryStateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Duplicated source typeId: smb"));
    }
    EXPECT_EQ(registry.listDescriptors(), before);
}

TEST(SourceRegistryTest, AnUnknownKindIsAStateErrorForRequireAndAbsentForLookup) {
    SourceRegistry& registry = bootstrapped();
    EXPECT_EQ(registry.lookup(QStringLiteral("ftp")), nullptr);
    try {
        registry.require(QStringLiteral("ftp"));
        ADD_FAILURE() << "required an unknown kind";
    } catch (const SourceRegistryStateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No descriptor registered for typeId: ftp"));
    }
}

TEST(SourceRegistryTest, DecodesWithTheKindsCodecAndRefusesAnotherRecordType) {
    SourceRegistry& registry = bootstrapped();
    const Json map = Json::parse(R"({"host": "nas", "username": "me"})");
    const SmbConfig config = registry.decodeConfig<SmbConfig>(SourceType::smb, map);
    EXPECT_EQ(config.host, QStringLiteral("nas"));
    EXPECT_EQ(config.port, 445);
    EXPECT_THROW(registry.decodeConfig<LocalConfig>(SourceType::smb, map), ConfigTypeError);
    // A map the codec cannot read reaches the caller with the codec's error.
    EXPECT_THROW(registry.decodeConfig<SmbConfig>(SourceType::smb, Json::object()),
                 ConfigTypeError);
}

TEST(SourceRegistryTest, SecretFieldsAndTheirClassesPerKind) {
    SourceRegistry& registry = bootstrapped();
    const auto fieldsOf = [&](const char* kind) {
        QStringList fields;
        for (const auto& [field, secretClass] :
             registry.require(QString::fromLatin1(kind)).codecBase().secretFields())
            fields << field + QLatin1Char(':') + toWire(secretClass);
        return fields;
    };
    EXPECT_EQ(fieldsOf("emby"), QStringList({"accessToken:device"}));
    EXPECT_EQ(fieldsOf("jellyfin"), QStringList({"accessToken:device"}));
    EXPECT_EQ(fieldsOf("smb"), QStringList({"password:portable"}));
    EXPECT_EQ(fieldsOf("webdav"),
              QStringList({"password:portable", "bearerToken:portable", "customHeaders:portable"}));
    EXPECT_EQ(fieldsOf("m3u8"), QStringList({"headers:portable", "playlistPassword:portable"}));
    EXPECT_EQ(fieldsOf("local"), QStringList());
}

struct ApplicableCase {
    const char* kind;
    const char* config;
    QStringList applicable;
};

TEST(SourceRegistryTest, ApplicableSecretsFollowEachKindsSettings) {
    SourceRegistry& registry = bootstrapped();
    const std::vector<ApplicableCase> cases{
        {"smb", R"({"host": "nas"})", {}},
        {"smb", R"({"host": "nas", "username": ""})", {}},
        {"smb", R"({"host": "nas", "username": "guest"})", {"password"}},
        // A map that does not decode keeps every secret field in play.
        {"smb", R"({"username": "guest"})", {"password"}},
        {"webdav", R"({"serverUrl": "http://h", "authType": "none"})", {"customHeaders"}},
        {"webdav", R"({"serverUrl": "http://h"})", {"customHeaders", "password"}},
        {"webdav",
         R"({"serverUrl": "http://h", "authType": "digest"})",
         {"customHeaders", "password"}},
        {"webdav",
         R"({"serverUrl": "http://h", "authType": "bearer"})",
         {"bearerToken", "customHeaders"}},
        {"webdav",
         R"({"serverUrl": "http://h", "authType": "ntlm"})",
         {"bearerToken", "customHeaders", "password"}},
        {"emby", R"({"serverUrl": "http://h", "deviceId": "d"})", {"accessToken"}},
        {"m3u8", R"({"playlistUrl": "http://h/p.m3u"})", {"headers", "playlistPassword"}},
        {"m3u8", R"({"isLocal": "not a flag"})", {"headers", "playlistPassword"}},
        {"local", R"({"rootPath": 7})", {}},
    };
    for (const ApplicableCase& c : cases) {
        const QSet<QString> applicable = registry.require(QString::fromLatin1(c.kind))
                                             .codecBase()
                                             .applicableSecretsOf(Json::parse(c.config));
        EXPECT_EQ(sorted(applicable), c.applicable) << c.kind << " " << c.config;
    }
}

TEST(SourceRegistryTest, FormsTakeOnlyTheArgumentsOfTheirKind) {
    SourceRegistry& registry = bootstrapped();
    SourceFormRequest request;
    request.prefilledHost = QStringLiteral("192.168.1.20");
    request.prefilledPort = 8096;
    request.prefilledIsHttps = true;
    request.prefilledName = QStringLiteral("Den");
    const auto keysOf = [&](const char* kind) {
        const SourceForm form = registry.require(QString::fromLatin1(kind)).buildForm(request);
        return QStringList{form.component} + form.initialProperties.keys();
    };
    EXPECT_EQ(keysOf("emby"), QStringList({"EmbySourceForm", "prefilledHost", "prefilledIsHttps",
                                           "prefilledName", "prefilledPort"}));
    EXPECT_EQ(keysOf("webdav"),
              QStringList({"WebDavSourceForm", "prefilledHost", "prefilledIsHttps", "prefilledName",
                           "prefilledPort"}));
    EXPECT_EQ(keysOf("smb"),
              QStringList({"SmbSourceForm", "prefilledHost", "prefilledName", "prefilledPort"}));
    EXPECT_EQ(keysOf("m3u8"), QStringList({"M3u8SourceForm"}));
    EXPECT_EQ(keysOf("local"), QStringList({"LocalSourceForm"}));

    // Editing hands the form the source; adding leaves the value out.
    SourceFormRequest editing;
    MediaSource existing;
    existing.id = QStringLiteral("s-1");
    existing.type = SourceType::local;
    editing.existingSource = existing;
    const SourceForm form = registry.require(QStringLiteral("local")).buildForm(editing);
    EXPECT_EQ(form.initialProperties.value(QStringLiteral("existingSource")).value<MediaSource>(),
              existing);
}

// Each media-server kind makes its own adapter; a config it cannot read fails the making.
TEST(SourceRegistryTest, AMediaServerKindMakesItsAdapterOrFailsOnAnUnreadableConfig) {
    SourceRegistry& registry = bootstrapped();
    for (const auto& [type, className] : {std::pair{SourceType::emby, "EmbyAdapter"},
                                          std::pair{SourceType::jellyfin, "JellyfinAdapter"}}) {
        SCOPED_TRACE(className);
        MediaSource source;
        source.type = type;
        source.config = Json::parse(R"({"serverUrl": "http://127.0.0.1:1", "deviceId": "d"})");
        const auto adapter = std::dynamic_pointer_cast<MediaServerAdapterBase>(
            registry.createAdapter(source, AdapterContext{}));
        ASSERT_TRUE(adapter);
        EXPECT_EQ(adapter->className(), className);

        source.config = Json::parse(R"({"serverUrl": 8096, "deviceId": "d"})");
        try {
            registry.createAdapter(source, AdapterContext{});
            ADD_FAILURE() << "made an adapter from an unreadable config";
        } catch (const ConfigTypeError&) {
        }
    }
}

TEST(LocalDescriptorTest, BookmarkRenewalStoresTheSourceAgainWithTheNewBookmark) {
    SourceRegistry::instance().bootstrap();
    ScriptedClock clock;
    Clock::setInstance(&clock);
    MediaSource source;
    source.id = QStringLiteral("local-1");
    source.name = QStringLiteral("Films");
    source.type = SourceType::local;
    source.config = LocalConfig{QStringLiteral("/media/films"), QStringLiteral("old")}.toJson();
    source.createdAt = Timestamp::fromMicros(1);
    source.updatedAt = Timestamp::fromMicros(2);
    source.credentialStatus = CredentialStatus::pending;

    std::vector<std::pair<MediaSource, std::optional<CredentialStatus>>> updates;
    AdapterContext context;
    context.updateSource = [&updates](MediaSource updated,
                                      std::optional<CredentialStatus> editedFrom) -> QCoro::Task<> {
        updates.emplace_back(std::move(updated), editedFrom);
        co_return;
    };
    const LocalBookmarkRenewal renew = localBookmarkRenewal(source, context);
    clock.advance(std::chrono::seconds(5));
    runTask(renew(QStringLiteral("new")));
    runTask(renew(std::nullopt));
    Clock::setInstance(nullptr);

    ASSERT_EQ(updates.size(), 2u);
    MediaSource expected = source;
    expected.config = LocalConfig{QStringLiteral("/media/films"), QStringLiteral("new")}.toJson();
    expected.updatedAt = clock.now();
    EXPECT_EQ(updates[0].first, expected);
    EXPECT_EQ(updates[0].first.credentialStatus, CredentialStatus::pending);
    EXPECT_EQ(updates[0].second, std::nullopt);
    expected.config = LocalConfig{QStringLiteral("/media/films"), std::nullopt}.toJson();
    EXPECT_EQ(updates[1].first, expected);
}

} // namespace
} // namespace kestro::test
