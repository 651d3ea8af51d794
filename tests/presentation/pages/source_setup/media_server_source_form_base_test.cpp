/*
 * Checks how the host text, the protocol choice and the port text become one server address, and
 * which message appears when they cannot. The functions are called directly, without a form, a
 * server or an event loop. A scheme or port written in the host text outranks the other two
 * controls; the address builder, the port validator and the port helper must agree on this, so
 * similar hosts turn up in the tests of all three. The last test covers which spelling of an
 * address is stored.
 */
#include <gtest/gtest.h>
#include <optional>

#include "core/localization/locale_settings.h"
#include "presentation/pages/source_setup/media_server_source_form_base.h"

namespace kestro::test {
namespace {

// The whole message is compared, in English; Chinese texts are written out where a test switches
// the language.
const QString kPortText = QStringLiteral("The port must be a number from 1 to 65535");
const QString kFromAddress = QStringLiteral("Set by the address above");

// Two tests switch the process-wide locale to Chinese. It is reset on both sides, and TearDown
// also runs after a failed assertion, so no later test inherits the wrong language.
class MediaServerFormRulesTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(MediaServerFormRulesTest, TheThreeControlsMakeOneAddress) {
    struct Case {
        const char* host;
        bool https;
        const char* port;
        const char* url;
    };
    const Case cases[] = {
        // The port field counts only when the host text names neither a scheme nor a port.
        {"192.168.1.10", false, "8096", "http://192.168.1.10:8096"},
        {"192.168.1.10", true, " 8920 ", "https://192.168.1.10:8920"},
        {"192.168.1.10:8096", false, "abc", "http://192.168.1.10:8096"},
        {"https://media.lan", false, "8096", "https://media.lan"},
        {"http://media.lan", true, "8920", "http://media.lan"},
        // Lenient reading: a sign and "0x"; never octal.
        {"media.lan", false, "+0x1FA0", "http://media.lan:8096"},
        {"media.lan", false, "010", "http://media.lan:10"},
        {"media.lan/emby", true, "443", "https://media.lan/emby"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mediaServerAddressFromForm(c.host, c.https, c.port).url(), c.url)
            << c.host << " " << c.port;
    }
    // A port field that is no integer leaves no port, so the scheme's own applies (the port
    // validator is what refuses it); a number out of range makes the parse refuse.
    for (const char* port : {"", "abc"}) {
        EXPECT_EQ(mediaServerAddressFromForm(QStringLiteral("192.168.1.10"), true, port).url(),
                  "https://192.168.1.10")
            << port;
    }
    // 0 and 65536 lie just outside the range. 99999999999 does not fit into 32 bits, so it must be
    // refused rather than wrapped to some smaller number.
    for (const char* port : {"0", "65536", "99999999999"}) {
        // ADD_FAILURE is reached when nothing was thrown. It does not end the test, so the
        // remaining ports are still tried.
        try {
            mediaServerAddressFromForm(QStringLiteral("192.168.1.10"), true, port);
            ADD_FAILURE() << port;
        } catch (const MediaServerUrlException& error) {
            EXPECT_EQ(error.issue(), MediaServerUrlIssue::invalidPort) << port;
        }
    }
}

TEST_F(MediaServerFormRulesTest, PortFieldIsJudgedOnlyWhenItCounts) {
    struct Case {
        const char* host;
        // An absent value and an empty text are separate inputs; both are refused when the port
        // counts.
        std::optional<QString> port;
        bool accepted;
    };
    const Case cases[] = {
        {"192.168.1.10:8096", QStringLiteral("abc"), true},
        {"https://media.lan", QStringLiteral(""), true},
        {"192.168.1.10", std::nullopt, false},
        {"192.168.1.10", QStringLiteral(""), false},
        {"192.168.1.10", QStringLiteral(" 8920 "), true},
        {"192.168.1.10", QStringLiteral("0"), false},
        {"192.168.1.10", QStringLiteral("1"), true},
        {"192.168.1.10", QStringLiteral("65535"), true},
        {"192.168.1.10", QStringLiteral("65536"), false},
        {"192.168.1.10", QStringLiteral("-1"), false},
    };
    for (const Case& c : cases) {
        const auto message = validateMediaServerPortField(c.port, c.host);
        EXPECT_EQ(message, c.accepted ? std::nullopt : std::optional<QString>(kPortText))
            << c.host << " " << c.port.value_or("<absent>").toStdString();
    }
}

// Each row gives one host and its message in both languages, or no message when the host is
// accepted. An absent host and one made of blanks get the same text. "media.lan:0" gets the port
// message although the fault is in the host field, because that is where this port was written.
TEST_F(MediaServerFormRulesTest, HostFieldNamesTheProblemInBothLanguages) {
    struct Case {
        std::optional<QString> host;
        bool https;
        std::optional<QString> english;
        std::optional<QString> chinese;
    };
    const Case cases[] = {
        {std::nullopt, false, QStringLiteral("Enter the server address"),
         QStringLiteral("请输入服务器地址")},
        {QStringLiteral("  "), true, QStringLiteral("Enter the server address"),
         QStringLiteral("请输入服务器地址")},
        {QStringLiteral("ftp://media.lan"), false,
         QStringLiteral("Only http:// and https:// addresses are supported"),
         QStringLiteral("只支持 http:// 或 https:// 开头的地址")},
        {QStringLiteral("ana@media.lan"), false,
         QStringLiteral("Don't put a user name or password in the address. Sign in below instead"),
         QStringLiteral("地址里不要带用户名或密码，请在下方登录")},
        {QStringLiteral("media.lan/emby?x=1"), false,
         QStringLiteral("Remove everything from “?” or “#” on. The address ends at its path, "
                        "e.g. https://media.example.com/jellyfin"),
         QStringLiteral("请删掉「?」或「#」及其后面的内容。地址只写到路径为止，例如 "
                        "https://media.example.com/jellyfin")},
        {QStringLiteral("media.lan:0"), false,
         QStringLiteral("The port must be a number from 1 to 65535"),
         QStringLiteral("端口必须是 1 到 65535 之间的数字")},
        {QStringLiteral("http://:8096"), false,
         QStringLiteral("The address has no server name or IP"),
         QStringLiteral("地址里缺少服务器名或 IP")},
        {QStringLiteral("media lan"), false, QStringLiteral("This isn't a valid server address"),
         QStringLiteral("这不是有效的服务器地址")},
        // Hosts no request could reach: an empty label, a byte that is not UTF-8.
        {QStringLiteral("http://media..lan"), false,
         QStringLiteral("This isn't a valid server address"),
         QStringLiteral("这不是有效的服务器地址")},
        {QString::fromUtf8("media\xff.lan:8096"), false,
         QStringLiteral("This isn't a valid server address"),
         QStringLiteral("这不是有效的服务器地址")},
        // The web client's page is cut off by the parse, its query with it.
        {QStringLiteral("media.lan/web/index.html#!/home"), false, std::nullopt, std::nullopt},
        {QStringLiteral("[::1]:8096"), true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string label = c.host.value_or("<absent>").toStdString();
        LocaleSettings::instance().setLocale(AppLocale::en);
        EXPECT_EQ(validateMediaServerHostField(c.host, c.https), c.english) << label;
        // The message is made in the language set at the time of the call, so the same input is
        // validated again after the switch.
        LocaleSettings::instance().setLocale(AppLocale::zh);
        EXPECT_EQ(validateMediaServerHostField(c.host, c.https), c.chinese) << label;
    }
}

// The helper names the default of the chosen protocol, 8096 for http and 8920 for https, unless
// the host text brings a scheme or a port of its own.
TEST_F(MediaServerFormRulesTest, PortHelperFollowsTheHostTextAndTheLanguage) {
    EXPECT_EQ(mediaServerPortHelper(QStringLiteral("192.168.1.10:8096"), false), kFromAddress);
    EXPECT_EQ(mediaServerPortHelper(QStringLiteral("https://media.lan"), false), kFromAddress);
    EXPECT_EQ(mediaServerPortHelper(QStringLiteral("192.168.1.10"), false),
              QStringLiteral("Default: 8096"));
    // An empty host names neither a scheme nor a port, so the default still shows.
    EXPECT_EQ(mediaServerPortHelper(QStringLiteral(""), true), QStringLiteral("Default: 8920"));
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(mediaServerPortHelper(QStringLiteral("192.168.1.10"), false),
              QStringLiteral("默认：8096"));
    // The scheme in the host text wins, although https is chosen.
    EXPECT_EQ(mediaServerPortHelper(QStringLiteral("http://media.lan"), true),
              QStringLiteral("由上面的地址决定"));
}

TEST_F(MediaServerFormRulesTest, AnUntouchedAddressKeepsItsStoredText) {
    // Capitals and a final slash make this text differ from the normal form while it names the
    // same address.
    const QString stored = QStringLiteral("HTTP://192.168.1.10:8096/");
    const MediaServerAddress same =
        mediaServerAddressFromForm(QStringLiteral("192.168.1.10"), false, QStringLiteral("8096"));
    EXPECT_EQ(mediaServerUrlToStore(same, stored), stored);
    EXPECT_EQ(mediaServerUrlToStore(same, std::nullopt), "http://192.168.1.10:8096");
    // Another port makes another address, so the stored spelling is given up.
    const MediaServerAddress moved =
        mediaServerAddressFromForm(QStringLiteral("192.168.1.10"), false, QStringLiteral("8097"));
    EXPECT_EQ(mediaServerUrlToStore(moved, stored), "http://192.168.1.10:8097");
    // A stored text that no longer parses is replaced.
    EXPECT_EQ(mediaServerUrlToStore(same, QStringLiteral("ftp://x")), "http://192.168.1.10:8096");
}

} // namespace
} // namespace kestro::test
