#include <QDateTime>
#include <gtest/gtest.h>

#include "core/localization/locale_notifier.h"
#include "core/localization/locale_settings.h"
#include "core/logging/file_log_service.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/settings/url_opener.h"
#include "support/qstring_printing.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

class SettingsRulesTest : public ::testing::Test {
protected:
    SettingsRulesTest() { LocaleSettings::instance().setLocale(AppLocale::en); }
    ~SettingsRulesTest() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(SettingsRulesTest, SpeedsReadBackAsTheShortestDecimalWithAFraction) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0x"}, {0.75, "0.75x"}, {2, "2.0x"}, {1.004, "1.004x"}, {1.3, "1.3x"}, {2.5, "2.5x"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(speedText(value), text) << value;
}

QStringList labelsOf(const QList<TVMenuEntry>& entries) {
    QStringList labels;
    for (const TVMenuEntry& entry : entries)
        labels << entry.label;
    return labels;
}

QStringList markedOf(const QList<TVMenuEntry>& entries) {
    QStringList marked;
    for (const TVMenuEntry& entry : entries) {
        if (entry.selected)
            marked << entry.label;
    }
    return marked;
}

TEST_F(SettingsRulesTest, TheMenusMarkTheEntryWithinAHundredthAndNoneOtherwise) {
    EXPECT_EQ(labelsOf(speedMenuEntries(1.0)),
              (QStringList{"0.5x", "0.75x", "1x (Normal)", "1.25x", "1.5x", "1.75x", "2.0x"}));
    EXPECT_EQ(markedOf(speedMenuEntries(1.3)), QStringList{}) << "1.3 matches no entry";
    EXPECT_EQ(initialTVMenuRow(speedMenuEntries(1.3)), 0) << "so the first entry takes the focus";
    EXPECT_EQ(markedOf(speedMenuEntries(1.004)), QStringList{"1x (Normal)"});
    EXPECT_EQ(initialTVMenuRow(speedMenuEntries(1.5)), 4);
    EXPECT_EQ(labelsOf(multiplierMenuEntries(2.0)), (QStringList{"1.5x", "2.0x", "2.5x", "3.0x"}));
    EXPECT_EQ(markedOf(multiplierMenuEntries(2.995)), QStringList{"3.0x"});
    for (const TVMenuEntry& entry : speedMenuEntries(1.0))
        EXPECT_FALSE(entry.dividerBefore);

    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(labelsOf(speedMenuEntries(1.0)).at(2), "1x (正常)");
}

TEST_F(SettingsRulesTest, TagsAndLanguageRowsInBothLanguages) {
    EXPECT_EQ(tagCountText(0), "0 tags");
    EXPECT_EQ(tagCountText(3), "3 tags");
    EXPECT_EQ(languageRowText({AppLocale::zh, true}), "System Default")
        << "following the system names no language, whichever it resolved to";
    EXPECT_EQ(languageRowText({AppLocale::en, false}), "English");
    EXPECT_EQ(languageRowText({AppLocale::zh, false}), "简体中文");
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(tagCountText(3), "3 标签");
    EXPECT_EQ(languageRowText({AppLocale::en, false}), "English") << "names read the same";
}

TEST_F(SettingsRulesTest, LinksNeedTheirBuildSettingAndAHandler) {
    EXPECT_EQ(privacyPolicyUrl("https://example.org", AppLocale::zh),
              QUrl("https://example.org/kestro/zh/privacy/"));
    EXPECT_EQ(privacyPolicyUrl("https://example.org/", AppLocale::en),
              QUrl("https://example.org/kestro/privacy/"));
    EXPECT_EQ(privacyPolicyUrl("", AppLocale::en), std::nullopt);
    EXPECT_EQ(privacyPolicyUrl("  ", AppLocale::zh), std::nullopt);
    EXPECT_EQ(feedbackUrl(""), std::nullopt);
    EXPECT_EQ(feedbackUrl("help@example.org")->toString(), "mailto:help@example.org");
    EXPECT_EQ(privacyBaseUrl(), "") << "this build names no privacy site";

    EXPECT_TRUE(isOpenableLink(QUrl("https://snapshot.debian.org/package/qt6-base/")));
    EXPECT_TRUE(isOpenableLink(QUrl("mailto:help@example.org")));
    EXPECT_FALSE(isOpenableLink(QUrl("mailto:")));
    EXPECT_FALSE(isOpenableLink(QUrl("https:///kestro/privacy/")));
    EXPECT_FALSE(isOpenableLink(QUrl("file:///etc/passwd")));
}

TEST_F(SettingsRulesTest, CommentServerRowsByKindAndCredentialStatus) {
    const auto server = [](const char* id, bool builtin, CredentialStatus status) {
        DanmakuServerEntry entry;
        entry.server.id = QString::fromLatin1(id);
        entry.server.name = QStringLiteral("Mine");
        entry.server.baseUrl = QStringLiteral("https://c.example/api/v2");
        entry.server.isBuiltin = builtin;
        entry.status = status;
        return entry;
    };
    struct Row {
        DanmakuServerEntry entry;
        const char* title;
        const char* subtitle;
    };
    const Row rows[] = {
        {server("dandanplay", true, CredentialStatus::ok), "弹弹play", "Built-in"},
        {server("danmu_api", true, CredentialStatus::unavailable), "弹幕聚合", "Built-in"},
        {server("other", true, CredentialStatus::ok), "other", "Built-in"},
        {server("u1", false, CredentialStatus::ok), "Mine", "https://c.example/api/v2"},
        {server("u1", false, CredentialStatus::pending), "Mine", "https://c.example/api/v2"},
        {server("u1", false, CredentialStatus::unavailable), "Mine",
         "https://c.example/api/v2 · Can't read saved credentials right now"},
        {server("u1", false, CredentialStatus::needsReentry), "Mine",
         "https://c.example/api/v2 · Needs to be re-entered"},
        {server("u1", false, CredentialStatus::rejectedByServer), "Mine",
         "https://c.example/api/v2 · Needs to be re-entered"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(danmakuServerTitle(row.entry), QString::fromUtf8(row.title));
        EXPECT_EQ(danmakuServerSubtitle(row.entry), QString::fromUtf8(row.subtitle)) << row.entry.toString().toStdString();
    }
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(danmakuServerTitle(rows[0].entry), "弹弹play") << "the built-ins' names read the same";
    EXPECT_EQ(danmakuServerSubtitle(rows[0].entry), "内置");
}

TEST_F(SettingsRulesTest, CredentialLabelsForEveryProtectionAndState) {
    const std::pair<std::optional<KeyProtection>, const char*> protections[] = {
        {std::nullopt, nullptr},
        {KeyProtection::androidStrongbox, "Hardware-backed"},
        {KeyProtection::androidTee, "Hardware-backed"},
        {KeyProtection::androidSoftware, "Software-protected"},
        {KeyProtection::androidFile, "App-private file (secure storage isn't available on this device)"},
        {KeyProtection::appleKeychain, "System secure storage"},
        {KeyProtection::macosKeychain, "System secure storage"},
        {KeyProtection::macosFile, "App-private file (secure storage isn't available on this device)"},
        {KeyProtection::linuxSecretService, "System secure storage"},
        {KeyProtection::linuxFile, "App-private file (secure storage isn't available on this device)"},
    };
    const std::pair<VaultSummaryState, const char*> states[] = {
        {VaultSummaryState::checking, "Checking…"},
        {VaultSummaryState::empty, "Not in use yet"},
        {VaultSummaryState::ok, nullptr},
        {VaultSummaryState::unavailable, "Temporarily unavailable"},
        {VaultSummaryState::lost, "Some saved credentials need to be re-entered"},
    };
    for (const auto& [protection, protectionText] : protections) {
        for (const auto& [state, stateText] : states) {
            QStringList parts;
            if (protectionText)
                parts << protectionText;
            if (stateText)
                parts << stateText;
            const QString expected = parts.isEmpty() ? QStringLiteral("Enabled")
                                                     : parts.join(QStringLiteral(" · "));
            EXPECT_EQ(credentialStorageLabel(VaultSummary{state, protection, std::nullopt}), expected)
                << (protection ? toWire(*protection) : QStringLiteral("none")).toStdString() << " "
                << static_cast<int>(state);
        }
    }
    EXPECT_EQ(credentialStorageLabel(std::nullopt), "Checking…");

    EXPECT_EQ(credentialStorageKeySentence(std::nullopt),
              "The key that unlocks them is made the first time one is needed and kept in this "
              "device's secure storage — or, where there is none, in an app-private file.");
    EXPECT_EQ(credentialStorageKeySentence(
                  VaultSummary{VaultSummaryState::ok, KeyProtection::linuxSecretService, std::nullopt}),
              "The key that unlocks them is kept in this device's secure storage.");
    EXPECT_TRUE(credentialStorageKeySentence(
                    VaultSummary{VaultSummaryState::ok, KeyProtection::linuxFile, std::nullopt})
                    .startsWith("This device has no secure storage"));
}

TEST_F(SettingsRulesTest, UpdateCheckAgesByWholeUnits) {
    const QDateTime now = QDateTime::fromString("2026-03-07T12:00:00Z", Qt::ISODate);
    const Timestamp at = Timestamp::fromMicros(now.toMSecsSinceEpoch() * 1000);
    const auto ago = [&](qint64 seconds) {
        return now.addSecs(-seconds).toString(Qt::ISODate);
    };
    const std::pair<QString, const char*> cases[] = {
        {ago(59), "Just now"},   {ago(61), "1m ago"},      {ago(3599), "59m ago"},
        {ago(23 * 3600), "23h ago"}, {ago(25 * 3600), "1d ago"}, {ago(-600), "Just now"},
        {"not a date", "not a date"},
    };
    for (const auto& [iso, text] : cases)
        EXPECT_EQ(updateCheckAgeText(iso, at), text) << iso.toStdString();
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(updateCheckAgeText(ago(25 * 3600), at), "1天前");
}

TEST_F(SettingsRulesTest, SizesCrashTimesAndTheCountdown) {
    const std::pair<qint64, const char*> sizes[] = {
        {0, "0 B"},           {512, "512 B"},          {1023, "1023 B"},
        {1024, "1.0 KB"},     {1536, "1.5 KB"},        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},  {5LL << 30, "5120.0 MB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(FileLogService::formatLogSize(bytes), text) << bytes;

    test::EnvGuard env;
    env.set("TZ", QByteArray("Asia/Shanghai"));
    tzset();
    const qint64 ms = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3), Qt::LocalTime).toMSecsSinceEpoch();
    EXPECT_EQ(formatDateTimeShort(ms), "03-07 09:05:03");
    EXPECT_EQ(formatDateTimeFull(ms), "2026-03-07 09:05:03");

    EXPECT_EQ(reasonSeverity("CRASH_NATIVE"), "error");
    EXPECT_EQ(reasonSeverity("DEPENDENCY_DIED"), "error");
    EXPECT_EQ(reasonSeverity("ANR"), "warning");
    EXPECT_EQ(reasonSeverity("OTHER(-1)"), "muted");

    EXPECT_EQ(shareCountdownText(600), "10:00");
    EXPECT_EQ(shareCountdownText(599), "9:59");
    EXPECT_EQ(shareCountdownText(0), "0:00");
    EXPECT_EQ(shareCountdownText(-3), "0:00");
}

TEST_F(SettingsRulesTest, RemoteSwitchesLines) {
    EXPECT_EQ(remoteFlagsStatusLabel({RemoteFlagsState::disabled}), "Not enabled in this build");
    EXPECT_EQ(remoteFlagsStatusLabel({RemoteFlagsState::unavailable}), "Not used on this platform");
    EXPECT_EQ(remoteFlagsStatusLabel({RemoteFlagsState::active, 12, 3}), "Version 12 · 3 set remotely");
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(remoteFlagsStatusLabel({RemoteFlagsState::active, 12, 3}), "第 12 版 · 3 项由远程决定");
}

} // namespace
} // namespace kestro
