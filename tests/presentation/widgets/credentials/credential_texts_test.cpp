/*
 * Checks the wording chosen for a source's credential status: form banner, field hint, save error,
 * failure card and badge. Tables of source type and status go through the plain functions, and
 * several of them also through CredentialTexts, which takes a QVariant or a status name and has to
 * give the same answer. The texts follow the locale set in the shared LocaleSettings, so each test
 * starts in English, and the badge test switches to Chinese and back for every row.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "domain/security/vault_write_key.h"
#include "presentation/widgets/credentials/credential_texts.h"

namespace kestro {
namespace {

// Sets the type and status that the cases vary, plus a fixed id; the other fields keep their
// defaults.
MediaSource sourceOf(SourceType type, CredentialStatus status) {
    MediaSource source;
    source.id = QStringLiteral("s1");
    source.type = type;
    source.credentialStatus = status;
    return source;
}

class CredentialTextsTest : public ::testing::Test {
protected:
    // The locale lives in a shared instance and outlasts a test, so it is set anew each time
    // rather than relied on.
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(CredentialTextsTest, TheHintAndBannerFollowTheSourcesStatusAndKind) {
    const QString signIn = QStringLiteral(
        "Please sign in again. This device will sign in as a new device; other devices aren't affected.");
    const QString unavailable = QStringLiteral(
        "The saved password can't be read right now (the system's secure storage is unavailable). You can come "
        "back later, or enter it again.");
    const QString unreadable = QStringLiteral(
        "The password saved earlier can't be read on this device (for example after moving to a new device or "
        "restoring from a backup). Please enter it again.");
    struct Case {
        SourceType type;
        CredentialStatus status;
        QString banner; // empty: none
        bool reentry;
    };
    // For Emby and Jellyfin the kind outweighs the status: all three problem statuses give the
    // sign-in text, even unavailable. For the other kinds, unavailable has its own text, and
    // needsReentry and rejectedByServer share one. Neither ok nor pending gives a banner.
    const Case cases[] = {
        {SourceType::emby, CredentialStatus::ok, {}, false},
        {SourceType::webdav, CredentialStatus::pending, {}, false},
        {SourceType::jellyfin, CredentialStatus::unavailable, signIn, true},
        {SourceType::emby, CredentialStatus::needsReentry, signIn, true},
        {SourceType::jellyfin, CredentialStatus::rejectedByServer, signIn, true},
        {SourceType::webdav, CredentialStatus::unavailable, unavailable, true},
        {SourceType::smb, CredentialStatus::needsReentry, unreadable, true},
        {SourceType::m3u8, CredentialStatus::rejectedByServer, unreadable, true},
    };
    for (const Case& c : cases) {
        const MediaSource source = sourceOf(c.type, c.status);
        // Names the row in a failure message, as the type followed by the number of the status.
        const std::string name = toString(c.type).toStdString() + "/" + std::to_string(int(c.status));
        // The plain function returns an optional while the QML face returns a bare string. Folding
        // no banner into an empty string lets one expected value serve both.
        EXPECT_EQ(credentialFormBannerText(source).value_or(QString()), c.banner) << name;
        // The hint replaces the caller's label in exactly the rows that have a banner; otherwise
        // the label comes back unchanged.
        EXPECT_EQ(credentialFieldHint(source, QStringLiteral("Password")),
                  c.reentry ? QStringLiteral("Needs to be re-entered") : QStringLiteral("Password"))
            << name;
        // The QML face answers the same for a QVariant of the source.
        EXPECT_EQ(CredentialTexts().formBannerText(QVariant::fromValue(source)), c.banner) << name;
    }
    // Without a source there is no banner and the field keeps its label. A variant that holds
    // something else, here a string, is treated in the same way and not as an error.
    EXPECT_EQ(credentialFormBannerText(std::nullopt), std::nullopt);
    EXPECT_EQ(credentialFieldHint(std::nullopt, QStringLiteral("Token")), "Token");
    EXPECT_EQ(CredentialTexts().fieldHint(QVariant(QStringLiteral("not a source")), QStringLiteral("Token")), "Token");
}

TEST_F(CredentialTextsTest, OnlyAnUnavailableVaultNamesTheSecureStorage) {
    const QString cannotUse =
        QStringLiteral("Couldn't save the password securely: this device's secure storage can't be used.");
    const QString later = QStringLiteral("Couldn't save the password securely: the system's secure storage is "
                                         "temporarily unavailable. Please try again later.");
    struct Case {
        VaultUnavailableReason reason;
        QString expected;
    };
    // Just the reason varies here, with the secret class kept the same. A failed creation is
    // described as lasting, while a missing key or a failed opening asks the user to try later.
    for (const Case& c : {Case{VaultUnavailableReason::createFailed, cannotUse},
                          Case{VaultUnavailableReason::keyUnavailable, later},
                          Case{VaultUnavailableReason::openFailed, later}}) {
        EXPECT_EQ(credentialSaveErrorText(VaultUnavailableException(SecretClass::portable, c.reason)), c.expected)
            << nameOf(c.reason).toStdString();
    }
    // An error of another type yields no text, so a caller can tell it from a vault failure and
    // has to word it itself.
    EXPECT_EQ(credentialSaveErrorText(std::runtime_error("disk full")), std::nullopt);
}

TEST_F(CredentialTextsTest, TheFailureCardFollowsTheStatusAndTheLabelTheSourceKind) {
    // The pair holds the title first and the message second. For needsReentry the flag changes the
    // message: true speaks of a server's sign-in, false of a source's password.
    EXPECT_TRUE(credentialFailureText(CredentialStatus::needsReentry, true)
                    .second.startsWith("The sign-in saved for this server can't "));
    EXPECT_TRUE(credentialFailureText(CredentialStatus::needsReentry, false)
                    .second.startsWith("The password saved for this source can't "));
    EXPECT_EQ(credentialFailureText(CredentialStatus::rejectedByServer, false).first,
              "Credentials needed");
    EXPECT_EQ(credentialFailureText(CredentialStatus::pending, true).first,
              "Can't read saved credentials");

    // The string form of an action carries its kind, its emphasis and its autofocus mark, so
    // comparing the lists checks all three together with the order of the buttons.
    const auto names = [](CredentialStatus status) {
        QStringList out;
        for (const CredentialFailureAction& action : credentialFailureActions(status))
            out << action.toString();
        return out;
    };
    EXPECT_EQ(names(CredentialStatus::ok),
              QStringList({"CredentialFailureAction(back, neutral, autofocus)"}));
    // Retry comes first and takes the focus here, while re-entering stays the primary action.
    // Focus and emphasis are thus separate: for rejectedByServer both fall on re-entering.
    EXPECT_EQ(names(CredentialStatus::unavailable),
              QStringList({"CredentialFailureAction(retry, neutral, autofocus)",
                           "CredentialFailureAction(reenter, primary)",
                           "CredentialFailureAction(back, neutral)"}));
    EXPECT_EQ(names(CredentialStatus::rejectedByServer),
              QStringList({"CredentialFailureAction(reenter, primary, autofocus)",
                           "CredentialFailureAction(back, neutral)"}));
    // The label follows the flag alone.
    EXPECT_EQ(credentialFailureActionLabel(CredentialFailureActionKind::reenter, true),
              "Sign in again");
    EXPECT_EQ(credentialFailureActionLabel(CredentialFailureActionKind::reenter, false),
              "Re-enter");
    // The QML face takes the status by name and returns each action as a map with its label
    // already chosen. The size check is fatal because the first entry is read right after it.
    const QVariantList actions = CredentialTexts().failureActions(QStringLiteral("needsReentry"), false);
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].toMap()[QStringLiteral("label")].toString(), "Re-enter");
}

TEST_F(CredentialTextsTest, TheBadgeNamesWhatTheSourceNeeds) {
    struct Case {
        SourceType type;
        CredentialStatus status;
        QString en; // empty: no badge
        QString zh;
    };
    // The wording depends on both values. needsReentry asks for a password on SMB but for a new
    // sign-in on Jellyfin, whereas rejectedByServer asks for a sign-in even on WebDAV. As with the
    // banner, ok and pending stay silent.
    const Case cases[] = {
        {SourceType::emby, CredentialStatus::ok, {}, {}},
        {SourceType::smb, CredentialStatus::pending, {}, {}},
        {SourceType::smb, CredentialStatus::needsReentry, "Password needed", "需要重新输入密码"},
        {SourceType::jellyfin, CredentialStatus::needsReentry, "Sign in again", "需要重新登录"},
        {SourceType::webdav, CredentialStatus::rejectedByServer, "Sign in again", "需要重新登录"},
        {SourceType::emby, CredentialStatus::unavailable, "Can't read saved credentials right now",
         "暂时无法读取已保存的凭据"},
    };
    for (const Case& c : cases) {
        const MediaSource source = sourceOf(c.type, c.status);
        const std::string name = toString(c.type).toStdString() + "/" + std::to_string(int(c.status));
        EXPECT_EQ(credentialBadgeText(source).value_or(QString()), c.en) << name;
        EXPECT_EQ(CredentialTexts().badgeText(QVariant::fromValue(source)), c.en) << name;
        // The same source is asked again after the switch, so the text must be chosen at the time
        // of the call.
        LocaleSettings::instance().setLocale(AppLocale::zh);
        EXPECT_EQ(credentialBadgeText(source).value_or(QString()), c.zh) << name;
        // Without this step the next row's English comparison would run in Chinese.
        LocaleSettings::instance().setLocale(AppLocale::en);
    }
    EXPECT_EQ(CredentialTexts().badgeText(QVariant(QStringLiteral("not a source"))), QString());
    // Turning a status into its name and back must give the same status, since QML passes statuses
    // as names. A status left out of either direction would fail here.
    for (const CredentialStatus status :
         {CredentialStatus::ok, CredentialStatus::pending, CredentialStatus::unavailable,
          CredentialStatus::needsReentry, CredentialStatus::rejectedByServer})
        EXPECT_EQ(credentialStatusNamed(credentialStatusName(status)), status);
}

} // namespace
} // namespace kestro
