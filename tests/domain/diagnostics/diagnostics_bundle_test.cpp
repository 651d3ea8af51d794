#include <gtest/gtest.h>

#include "core/logging/log_redaction.h"
#include "domain/diagnostics/bundle_zip_reader.h"
#include "domain/diagnostics/diagnostics_bundle.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/engine_environment.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

class DiagnosticsBundleTest : public ::testing::Test {
protected:
    QString write(const QString& relative, const QByteArray& bytes) {
        return temp.writeFile(relative, bytes);
    }
    std::vector<BundleMember> build(VaultDiagnostics vault) {
        return readBundleZip(runTask(buildDiagnosticsZip(std::move(vault)), std::chrono::seconds(60)));
    }

    AppLogTail log;
    TempDir temp;
    ScopedInstance<DiagnosticsPaths> paths{DiagnosticsPaths{temp.path()}};
    ScopedInstance<EngineEnvironment> environment{EngineEnvironment{}};
    ScopedInstance<DiagnosticsBundleSources> sources{DiagnosticsBundleSources{}};
};

TEST_F(DiagnosticsBundleTest, EveryMemberIsRedactedInOrderWithTheManifestLast) {
    const QString appLog = write("logs/app.log",
                                 "GET http://h.example/a?api_key=MARKERappkey1 ok\n"
                                 "Authorization: Bearer MARKERheader2\n");
    const QString badLog = write("logs/app.1.log", QByteArray("bad \xff byte ") +
                                                       "http://user:MARKERpass3@h.example/x\n");
    const QString session =
        write("diagnostics/mpv/mpv-20240101-000000.log",
              "[ffmpeg] v: Opening http://h.example/v.mkv?token=MARKERengine4\n");
    const QString record = write("diagnostics/exit/100_CRASH_NATIVE.json",
                                 R"({"timestampMs":100,"reasonName":"CRASH_NATIVE"})");
    const QString pb = write("diagnostics/exit/100_CRASH_NATIVE.pb", QByteArray("\x00\x01\xff", 3));
    const QString txt = write("diagnostics/exit/100_CRASH_NATIVE.txt",
                              "Abort message: 'fetch http://h.example/?access_token=MARKERtxt5'\n");
    write("diagnostics/engine/engine_interface.json",
          R"({"process":"pid:1 started:2000-01-01T00:00:00Z","url":"http://h.example/?api_key=MARKERreport6"})");
    sources->appLogFiles = [=]() -> QCoro::Task<QStringList> { co_return QStringList{appLog, badLog}; };
    sources->mpvSessions = [=]() -> QCoro::Task<QStringList> { co_return QStringList{session}; };
    sources->exitRecords = [=]() -> QCoro::Task<std::vector<StoredExitRecord>> {
        StoredExitRecord stored;
        stored.recordPath = record;
        stored.tracePbOrTextPath = pb;
        stored.decodedTextPath = txt;
        co_return std::vector<StoredExitRecord>{stored};
    };
    const std::vector<BundleMember> members = build([]() -> QCoro::Task<nlohmann::ordered_json> {
        co_return nlohmann::ordered_json{
            {"fallback", {{"header", "Authorization: Bearer MARKERvault7"}}}};
    });

    QStringList names;
    for (const BundleMember& member : members) {
        names << member.name;
        EXPECT_EQ(member.mode, 0100644u) << member.name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"environment.json", "video_plane.json", "remote_flags.json",
                                  "engine_interface.stale.json", "vault.json",
                                  "exit/100_CRASH_NATIVE.json", "exit/100_CRASH_NATIVE.pb",
                                  "exit/100_CRASH_NATIVE.txt", "mpv/mpv-20240101-000000.log",
                                  "applogs/app.log", "applogs/app.1.log", "manifest.json"}));
    expectNoBundleMarker(members, {"MARKERappkey1", "MARKERheader2", "MARKERpass3", "MARKERengine4",
                             "MARKERtxt5", "MARKERreport6", "MARKERvault7"});
    EXPECT_EQ(members[6].bytes, QByteArray("\x00\x01\xff", 3)) << "the tombstone is raw";
    EXPECT_TRUE(members[10].bytes.startsWith("bad \xef\xbf\xbd byte "));
    EXPECT_EQ(log.lines("is not valid text, packed redacted with replacement characters").size(), 1);
    for (const BundleMember& member : members) {
        if (member.name.endsWith(".json") && !member.name.startsWith("exit/")) {
            EXPECT_FALSE(nlohmann::ordered_json::parse(member.bytes.toStdString(), nullptr, false)
                             .is_discarded())
                << member.name.toStdString() << " still parses";
        }
    }
    const auto environmentJson = nlohmann::ordered_json::parse(members[0].bytes.toStdString());
    EXPECT_EQ(environmentJson["supported"], false);
    const auto manifest = nlohmann::ordered_json::parse(members.back().bytes.toStdString());
    EXPECT_EQ(manifest["platform"], "linux");
    EXPECT_EQ(manifest["truncated"], false);
    EXPECT_EQ(manifest["files"].size(), members.size() - 1) << "the manifest lists not itself";
    EXPECT_EQ(manifest["files"][0]["path"], "environment.json");
    EXPECT_EQ(manifest["files"][0]["bytes"], members[0].bytes.size());
}

TEST_F(DiagnosticsBundleTest, AFailingVaultLeavesItsErrorAndTheCapDropsOldestEngineLogsFirst) {
    QStringList engine;
    for (int i = 5; i >= 0; --i) // newest first, 5 MiB each: 30 MiB
        engine << write(QStringLiteral("diagnostics/mpv/mpv-2024010%1-000000.log").arg(i),
                        QByteArray(5 << 20, 'e'));
    QStringList app;
    for (int i = 0; i < 5; ++i) // 25 MiB
        app << write(QStringLiteral("logs/app.%1.log").arg(i), QByteArray(5 << 20, 'a'));
    sources->mpvSessions = [=]() -> QCoro::Task<QStringList> { co_return engine; };
    sources->appLogFiles = [=]() -> QCoro::Task<QStringList> { co_return app; };
    sources->exitRecords = []() -> QCoro::Task<std::vector<StoredExitRecord>> {
        co_return std::vector<StoredExitRecord>{};
    };
    const std::vector<BundleMember> members = build([]() -> QCoro::Task<nlohmann::ordered_json> {
        throw KestroError(QStringLiteral("keystore locked"));
        co_return nlohmann::ordered_json{};
    });
    QStringList logs;
    for (const BundleMember& member : members) {
        if (member.name.startsWith("mpv/") || member.name.startsWith("applogs/"))
            logs << member.name;
        if (member.name == "vault.json") {
            EXPECT_EQ(nlohmann::ordered_json::parse(member.bytes.toStdString()),
                      (nlohmann::ordered_json{{"error", "KestroError"}}));
        }
    }
    EXPECT_EQ(logs, (QStringList{"mpv/mpv-20240105-000000.log", "mpv/mpv-20240104-000000.log",
                                 "mpv/mpv-20240103-000000.log", "mpv/mpv-20240102-000000.log",
                                 "applogs/app.0.log", "applogs/app.1.log", "applogs/app.2.log",
                                 "applogs/app.3.log", "applogs/app.4.log"}));
    EXPECT_EQ(nlohmann::ordered_json::parse(members.back().bytes.toStdString())["truncated"], true);
    EXPECT_EQ(log.lines("bundle: vault diagnostics unavailable: keystore locked").size(), 1);
}

// Cut into chunks from one byte to 1 MiB, the redaction must equal the whole text's: every rule
// that can reach across a line feed (a named value's blanks, CRLF, Unicode blanks) is there.
TEST(DiagnosticsBundleChunksTest, RedactionInChunksEqualsTheWholeText) {
    // "#" stands for the line group's number.
    const QByteArrayList lines{
        "[ffmpeg] v: Opening http://h.example/v#.mkv?token=tok#\n",
        "password:\nsecret#\n",
        "api_key\n= value#\n",
        "Authorization:\r\n Bearer abc#\r\n",
        "pass =\n\n  deep#\n",
        "\"secret\"\n:\n\"quoted#\"\n",
        "http-header-fields=Cookie: c#\n",
        "\xe5\x90\x8d\xe3\x80\x80token\xe3\x80\x80=\xe3\x80\x80\xe5\x80\xa4#\n",
        "pw\xc2\xa0\n=\xc2\xa0nb#\n",
        "pwd:\xe3\x80\x80\n\xe3\x80\x80wide#\n",
        "rtsp://u:p#@cam.local/live|X-Key=k#\n",
        "/live/user#/pass#/123.ts\n",
        "plain line # with a / slash and no secret\n",
    };
    QByteArray text;
    for (int i = 0; i < 40; ++i) {
        for (QByteArray line : lines)
            text += line.replace('#', QByteArray::number(i));
    }
    const QByteArray expected = redactFreeText(QString::fromUtf8(text)).toUtf8();
    ASSERT_NE(expected, text) << "the text holds secrets to redact";
    for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7),
                                  qsizetype(64), qsizetype(4096), qsizetype(1) << 20}) {
        bool invalid = true;
        EXPECT_EQ(redactUtf8InChunks(text, chunk, &invalid), expected) << "chunks of " << chunk;
        EXPECT_FALSE(invalid);
    }
    const QByteArray bad = text + "\xff broken\n" + text;
    bool invalid = false;
    EXPECT_EQ(redactUtf8InChunks(bad, 5, &invalid),
              redactFreeText(QString::fromUtf8(bad)).toUtf8());
    EXPECT_TRUE(invalid);
}

} // namespace
} // namespace kestro::test
