/*
 * Checks the discovery page's server cards and its scanning card against text and events the page
 * collects. The server cards are driven with Return, and whatever they do not take reaches the
 * page's own key handlers. The scanning card is driven through page properties that it is bound
 * to, and its lines are then read back by object name.
 */
#include <QQuickItem>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/source/form_kit_scene.h"

namespace kestro {
namespace {

const QByteArray kDiscovery = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    property int progress: 37
    property bool scanning: true
    property var prefixes: []
    Keys.onPressed: (event) => { if (event.key === Qt.Key_Return && !event.isAutoRepeat) page.events += "page.press " }
    Keys.onReleased: (event) => { if (event.key === Qt.Key_Return && !event.isAutoRepeat) page.events += "page.release " }
    Column {
        x: 20; y: 20; width: 460; spacing: 8
        ScanningStateCard {
            objectName: "scanning"; width: 460
            progress: page.progress; isScanning: page.scanning; networkPrefixes: page.prefixes
        }
        DiscoveredServerCard {
            objectName: "smb"; width: 460; host: "192.168.1.20"; port: 445; serverType: "smb"; name: "nas"
            onPressed: page.events += "smb "
        }
        DiscoveredServerCard {
            objectName: "jellyfin"; width: 460; host: "192.168.1.30"; port: 8096; serverType: "jellyfin"
            name: "Den"; serverInfo: "Jellyfin Server"
            onPressed: page.events += "jellyfin "
        }
    }
}
)";

class DiscoveryCardsTest : public test::FormKitScene {
protected:
    // The expected titles are English, so the locale is fixed before a page is built.
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    // Both names must match an item in the shown scene, because the found item is used directly.
    QString textOf(const char* card, const char* part) {
        return test::findVisualItem(app.item(QString::fromLatin1(card)), QString::fromLatin1(part))
            ->property("text")
            .toString();
    }
    bool shown(const char* card, const char* part) {
        // isVisible() is the effective state in Qt Quick: a part inside a hidden parent also
        // counts as not shown.
        return test::findVisualItem(app.item(QString::fromLatin1(card)), QString::fromLatin1(part))->isVisible();
    }
};

TEST_F(DiscoveryCardsTest, AServerCardActsOnTheKeyDownAndShowsItsProductOnlyWhenKnown) {
    ASSERT_TRUE(show(kDiscovery));
    focus("jellyfin");
    press();
    EXPECT_EQ(events(), "jellyfin") << "on the key-down";
    // The page ignores repeats in its log. So "page.release" alone shows that the card did not act
    // a second time on the repeat and that it let the release through.
    press(true);
    release();
    EXPECT_EQ(events(), "page.release") << "the repeat and the release pass on";

    EXPECT_EQ(textOf("smb", "serverCardAddress"), "192.168.1.20:445");
    EXPECT_FALSE(shown("smb", "serverCardInfo")) << "SMB has no product line";
    EXPECT_TRUE(shown("jellyfin", "serverCardInfo"));
    EXPECT_EQ(textOf("jellyfin", "serverCardInfo"), "Jellyfin Server");
    EXPECT_TRUE(shown("smb", "serverCardIcon")) << "SMB has no logo: its icon stands in the tile";
}

TEST_F(DiscoveryCardsTest, TheScanningCardFollowsTheScan) {
    ASSERT_TRUE(show(kDiscovery));
    struct Case {
        bool scanning;
        QVariantList prefixes;
        QString title;
        QString subtitle;
        QString searched; // empty: no line
    };
    // The 37 comes from the page's progress property. In the second case each prefix gets ".x" and
    // the results are joined with a comma, so "192.168.1" and "10.0.0" read "192.168.1.x,
    // 10.0.0.x".
    const Case cases[] = {
        {true, {}, QStringLiteral("Scanning Network..."), QStringLiteral("Looking for media servers (37%)"), {}},
        {false, {QStringLiteral("192.168.1"), QStringLiteral("10.0.0")}, QStringLiteral("No Servers Found"),
         QStringLiteral("Try adding a source manually below"), QStringLiteral("Searched 192.168.1.x, 10.0.0.x")},
    };
    for (const Case& c : cases) {
        page->setProperty("scanning", c.scanning);
        page->setProperty("prefixes", c.prefixes);
        EXPECT_EQ(textOf("scanning", "scanningCardTitle"), c.title);
        EXPECT_EQ(textOf("scanning", "scanningCardSubtitle"), c.subtitle);
        // Without prefixes the line has to be hidden, not just blank.
        EXPECT_EQ(shown("scanning", "scanningCardSearched"), !c.searched.isEmpty()) << c.title.toStdString();
        if (!c.searched.isEmpty()) {
            EXPECT_EQ(textOf("scanning", "scanningCardSearched"), c.searched);
        }
    }
}

} // namespace
} // namespace kestro
