#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/localization/locale_settings.h"
#include "data/database/daos/source_dao.h"
#include "data/database/daos/vault_dao.h"
#include "data/models/m3u8_config.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/source_setup/m3u8_source_form_model.h"
#include "presentation/pages/source_setup/media_server_form_registry.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/provider_container.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Keeps what the form stores; fails a store when told to.
class StoringSourceManager : public UnscriptedSourceManager {
public:
    std::vector<MediaSource> added;
    std::vector<MediaSource> updated;
    std::optional<QString> failWith;

    QCoro::Task<> addSource(MediaSource source) override {
        if (failWith)
            throw KestroError(*failWith);
        added.push_back(std::move(source));
        co_return;
    }
    QCoro::Task<> updateSource(MediaSource source, std::optional<CredentialStatus>) override {
        updated.push_back(std::move(source));
        co_return;
    }
};

QString groupsList(int groups) {
    QString text = u"#EXTM3U\n"_s;
    for (int i = 0; i < groups; ++i)
        text += u"#EXTINF:-1 group-title=\"G%1\",C%1\nhttp://127.0.0.1/%1.ts\n"_s.arg(i);
    return text;
}

const char* const kMediaPlaylist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg0.ts\n";

class M3u8SourceForm : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    QString url(const char* path) const { return server.baseUrl() + QString::fromUtf8(path); }

    LoopbackHttpServer server;
    StoringSourceManager manager;
};

TEST_F(M3u8SourceForm, ATestShowsItsGroupsAndFillsOnlyAnEmptyName) {
    server.route("GET", "/twelve.m3u", HttpReply::text(groupsList(12).toStdString()));
    server.route("GET", "/ten.m3u", HttpReply::text(groupsList(10).toStdString()));
    M3u8SourceFormModel form(manager, std::nullopt);
    form.setPlaylistUrl(url("/twelve.m3u"));
    runTask(form.test());
    ASSERT_TRUE(form.testSucceeded()) << form.testMessage().toStdString();
    EXPECT_EQ(form.shownGroups().size(), 10);
    EXPECT_EQ(form.moreGroupsText(), u"+2 more groups");

    form.setPlaylistUrl(url("/ten.m3u"));
    EXPECT_EQ(form.testMessage(), QString());
    form.setName(u"Mine"_s);
    runTask(form.test());
    EXPECT_EQ(form.shownGroups().size(), 10);
    EXPECT_EQ(form.moreGroupsText(), QString());
    EXPECT_EQ(form.name(), u"Mine"_s);
    const auto row = [](const char* label, const QString& value) {
        return QVariant(QVariantMap{{u"label"_s, QString::fromUtf8(label)}, {u"value"_s, value}});
    };
    EXPECT_EQ(form.infoRows(), (QVariantList{row("Channels", u"10"_s), row("Groups", u"10"_s)}));

    // A named playlist shows its name too.
    server.route("GET", "/named.m3u",
                 HttpReply::text("#EXTM3U\n#PLAYLIST:Den TV\n#EXTINF:-1,C\nhttp://127.0.0.1/c.ts\n"));
    form.setPlaylistUrl(url("/named.m3u"));
    runTask(form.test());
    ASSERT_EQ(form.infoRows().size(), 3);
    EXPECT_EQ(form.infoRows().at(2), row("Name", u"Den TV"_s));
}

TEST_F(M3u8SourceForm, AUrlEditDuringATestDropsItsLateResult) {
    server.route("GET", "/slow.m3u", HttpReply::text(groupsList(1).toStdString()).stalled());
    M3u8SourceFormModel form(manager, std::nullopt);
    form.setPlaylistUrl(url("/slow.m3u"));
    QCoro::Task<> testing = form.test();
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() == 1; }));
    EXPECT_TRUE(form.testing());
    form.setPlaylistUrl(url("/other.m3u"));
    EXPECT_FALSE(form.testing());
    server.releaseStalls();
    runTask(std::move(testing));
    EXPECT_FALSE(form.testResult().has_value());
    EXPECT_FALSE(form.sourceToSave().configByKind<M3u8Config>().isDirectStream);
}

TEST_F(M3u8SourceForm, AStreamSavesDirectAndAnUntestedEditKeepsIt) {
    server.route("GET", "/live/news.m3u8",
                 HttpReply::bytes(kMediaPlaylist, "application/vnd.apple.mpegurl"));
    M3u8SourceFormModel adding(manager, std::nullopt);
    adding.setPlaylistUrl(url("/live/news.m3u8"));
    runTask(adding.test());
    ASSERT_TRUE(adding.testSucceeded()) << adding.testMessage().toStdString();
    QSignalSpy saved(&adding, &M3u8SourceFormModel::saved);
    runTask(adding.save());
    ASSERT_EQ(manager.added.size(), 1u);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString(), u"IPTV source added successfully"_s);
    const MediaSource stored = manager.added.front();
    const M3u8Config config = stored.configByKind<M3u8Config>();
    EXPECT_TRUE(config.isDirectStream);
    EXPECT_EQ(config.streamName, stored.name);

    // Renamed without a new test: still the stream it was.
    M3u8SourceFormModel editing(manager, stored);
    editing.setName(u"News HD"_s);
    QSignalSpy updated(&editing, &M3u8SourceFormModel::saved);
    runTask(editing.save());
    ASSERT_EQ(manager.updated.size(), 1u);
    EXPECT_EQ(updated.at(0).at(0).toString(), u"Source updated successfully"_s);
    EXPECT_EQ(manager.updated.front().id, stored.id);
    EXPECT_EQ(manager.updated.front().name, u"News HD"_s);
    EXPECT_TRUE(manager.updated.front().configByKind<M3u8Config>().isDirectStream);
}

TEST_F(M3u8SourceForm, AFailedSaveShowsTheErrorAndKeepsTheForm) {
    manager.failWith = u"name too long"_s;
    M3u8SourceFormModel form(manager, std::nullopt);
    form.setPlaylistUrl(u"http://127.0.0.1:9/list.m3u"_s);
    QSignalSpy failed(&form, &M3u8SourceFormModel::saveFailed);
    runTask(form.save());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), u"Error: name too long");
    EXPECT_FALSE(form.saving());

    // An invalid URL never reaches the store.
    form.setPlaylistUrl(u"HTTP://127.0.0.1/list.m3u"_s);
    EXPECT_EQ(form.urlError(), u"URL must start with http:// or https://");
    runTask(form.save());
    EXPECT_EQ(failed.size(), 1);
}

// The menu marks the stored interval (a value it does not offer marks nothing) and its
// automatic row clears it; the dialog's rows replace the headers, none left clears them.
TEST_F(M3u8SourceForm, TheIntervalMenuAndTheHeaderRowsSetWhatASaveWrites) {
    M3u8Config stored;
    stored.playlistUrl = u"http://127.0.0.1:9/tv.m3u"_s;
    stored.refreshIntervalMinutes = 45;
    stored.headers = TextMap{{u"X-A"_s, u"1"_s}};
    M3u8SourceFormModel form(manager, MediaSource::m3u8(stored, u"TV"_s));
    const auto selectedValues = [&] {
        QVariantList values;
        for (const QVariant& entry : form.refreshEntries())
            if (entry.toMap().value(u"selected"_s).toBool())
                values << entry.toMap().value(u"value"_s);
        return values;
    };
    EXPECT_EQ(form.refreshLabel(), u"Every 45 minutes"_s);
    EXPECT_EQ(selectedValues(), QVariantList());
    EXPECT_EQ(form.headerRows(), (QVariantList{QVariantMap{{u"name"_s, u"X-A"_s}, {u"value"_s, u"1"_s}}}));

    form.pickRefreshInterval(360);
    EXPECT_EQ(selectedValues(), QVariantList{qint64(360)});
    form.pickRefreshInterval(-1);
    EXPECT_EQ(selectedValues(), QVariantList{qint64(-1)});
    EXPECT_EQ(form.sourceToSave().configByKind<M3u8Config>().refreshIntervalMinutes, std::nullopt);

    form.keepHeaderRows({QVariantMap{{u"name"_s, u"X-B"_s}, {u"value"_s, u"2"_s}},
                         QVariantMap{{u"name"_s, u"X-C"_s}, {u"value"_s, u""_s}}});
    EXPECT_EQ(form.sourceToSave().configByKind<M3u8Config>().headers, (TextMap{{u"X-B"_s, u"2"_s}}));
    form.keepHeaderRows({QVariantMap{{u"name"_s, u" "_s}, {u"value"_s, u"2"_s}}});
    EXPECT_EQ(form.sourceToSave().configByKind<M3u8Config>().headers, std::nullopt);
    EXPECT_EQ(form.headersLabel(), u"Add Headers"_s);
}

TEST_F(M3u8SourceForm, LeavingDuringATestIsSafe) {
    server.route("GET", "/slow.m3u", HttpReply::text(groupsList(1).toStdString()).stalled());
    auto form = std::make_unique<M3u8SourceFormModel>(manager, std::nullopt);
    form->setPlaylistUrl(url("/slow.m3u"));
    QCoro::Task<> testing = form->test();
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount() == 1; }));
    form.reset();
    server.releaseStalls();
    runTask(std::move(testing));
}

// The form saving through the real source store: a library file and the vault on the
// keystore's file fallback.
class M3u8SourceFormStoreTest : public TempDirTest {
protected:
    M3u8SourceFormStoreTest() { LocaleSettings::instance().setLocale(AppLocale::en); }
    ~M3u8SourceFormStoreTest() override { container.dispose(); }

    LoopbackHttpServer server;
    ProviderContainer container;
    MediaServerFormRegistry parts{temp, container};
};

TEST_F(M3u8SourceFormStoreTest, HeaderValuesAndAUrlPasswordAreKeptOnlySealed) {
    server.route("GET", "/get.php", HttpReply::text(groupsList(3).toStdString()));
    runTask(container.read(credentialVaultProvider).open().wait());
    SourceManager& manager = container.read(sourceManagerProvider);
    const QString port = QString::number(server.port());
    const QString address = u"http://ana:pw-7Qx2@127.0.0.1:"_s + port + u"/get.php"_s;
    const QString readable = u"http://ana@127.0.0.1:"_s + port + u"/get.php"_s;

    M3u8SourceFormModel adding(manager, std::nullopt);
    adding.setPlaylistUrl(address);
    adding.setUserAgent(u"KestroTest/1"_s);
    adding.setHeaders(TextMap{{u"X-Token"_s, u"tok-5Rw9"_s}, {u"Referer"_s, u"http://ref-3Kd8/"_s}});
    runTask(adding.test());
    ASSERT_TRUE(adding.testSucceeded()) << adding.testMessage().toStdString();
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests().front().header("X-Token"), "tok-5Rw9") << "the test sends the headers";
    QSignalSpy saved(&adding, &M3u8SourceFormModel::saved);
    runTask(adding.save());
    ASSERT_EQ(saved.size(), 1);

    const std::vector<SourceRow> rows = runTask(parts.db->sourceDao().getAllSources());
    ASSERT_EQ(rows.size(), 1u);
    for (const char* secret : {"pw-7Qx2", "tok-5Rw9", "ref-3Kd8"}) {
        EXPECT_FALSE(rows[0].config.contains(QLatin1String(secret))) << secret;
        EXPECT_FALSE(rows[0].name.contains(QLatin1String(secret))) << secret;
    }
    const auto config = nlohmann::ordered_json::parse(rows[0].config.toStdString());
    EXPECT_EQ(config.at("playlistUrl"), readable.toStdString()) << "the address keeps its user";
    EXPECT_EQ(config.at("userAgent"), "KestroTest/1");
    const std::vector<CredentialSecretRow> secrets =
        runTask(parts.db->vaultDao().secretsOf(u"source"_s, {rows[0].id}));
    std::vector<QString> fields;
    for (const CredentialSecretRow& secret : secrets) {
        fields.push_back(secret.field);
        for (const char* plain : {"pw-7Qx2", "tok-5Rw9", "ref-3Kd8"})
            EXPECT_FALSE(secret.ct.contains(plain)) << "sealed: " << plain;
    }
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (std::vector<QString>{u"headers"_s, u"playlistPassword"_s}));

    // Read back, the form shows them again.
    const std::optional<MediaSource> stored = runTask(manager.getSource(rows[0].id));
    ASSERT_TRUE(stored.has_value());
    const M3u8Config back = stored->configByKind<M3u8Config>();
    EXPECT_EQ(back.playlistUrl, address);
    EXPECT_EQ(back.headers, (TextMap{{u"X-Token"_s, u"tok-5Rw9"_s}, {u"Referer"_s, u"http://ref-3Kd8/"_s}}));
    M3u8SourceFormModel editing(manager, stored);
    EXPECT_EQ(editing.sourceToSave().configByKind<M3u8Config>(), back);
}

} // namespace
} // namespace kestro::test
