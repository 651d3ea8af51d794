// Live TV end to end: an IPTV source saved in the library, opened from its home card through
// the app's loader, played through a refused first line, zapped, and left by the exit question.
#include <QImage>

#include "presentation/pages/live/window/live_window_fixture.h"

namespace kestro::test {
namespace {

using LiveFromHomeTest = LiveWindowFixture;

inline const QByteArray kLiveHomeQml = R"(
import QtQuick
import Kestro
HomePage {
    objectName: "page"
}
)";

// Whether the middle of the window shows a picture rather than black.
bool showsPicture(const QImage& frame) {
    int lit = 0;
    for (int y = frame.height() / 3; y < 2 * frame.height() / 3; y += 8) {
        for (int x = frame.width() / 3; x < 2 * frame.width() / 3; x += 8) {
            const QRgb pixel = frame.pixel(x, y);
            if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 90)
                ++lit;
        }
    }
    return lit > 20;
}

TEST_F(LiveFromHomeTest, ARefusedLineGivesWayChannelsZapAndTheExitReleasesThePlayer) {
    const QString refused = QStringLiteral("http://127.0.0.1:%1/dead.ts").arg(refusedPort());
    const QString good = url("/good.ts");
    server.route(
        "GET", "/list.m3u",
        HttpReply::bytes(("#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\n" + refused + "#" + good +
                          "\n#EXTINF:-1 group-title=\"News\",Two\n" + good + "#" + refused + "\n")
                             .toStdString(),
                         "application/x-mpegurl"));
    const QString tv = saveIptvSource(QStringLiteral("TV"), url("/list.m3u"));
    ASSERT_NE(app.showPage(kLiveHomeQml), nullptr);
    const QString card = "libraryCard_" + tv;
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == card.toStdString(); }, 20s))
        << app.focused();
    type(Qt::Key_Return);
    ASSERT_TRUE(pageCame());

    // Line 1 is refused; line 2 plays, and its first frame commits line 1 as unreachable.
    ASSERT_TRUE(processEventsUntil([&] { return playing(good); }, 30s));
    EXPECT_EQ(model->notice(), "Switched to Line 2: the previous line could not connect");
    EXPECT_EQ(model->lineBadge(), "Source 2/2");
    EXPECT_TRUE(positionMoves());
    EXPECT_TRUE(processEventsUntil([&] { return showsPicture(app.window().grabWindow()); }, 20s));
    EXPECT_TRUE(processEventsUntil(
        [&] {
            const QStringList commits = log.lines(QStringLiteral("commit ch=\"One\""));
            return !commits.isEmpty() && commits.back().contains("[1:unreachable ");
        },
        20s))
        << log.lines(QStringLiteral("LiveLine")).join('\n').toStdString();
    const QStringList lines = log.lines(QStringLiteral("LiveLine"));
    ASSERT_FALSE(log.lines(QStringLiteral("host=127.0.0.1:")).isEmpty());
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("/dead.ts") || line.contains("/good.ts")) << line.toStdString();

    // Down, then Up: one tune each, after the debounce; the last channel is saved.
    const QString lastChannel = PreferenceKeys::iptvLastChannelName(tv);
    const auto zapTo = [&](Qt::Key key, const QString& name) {
        log.skip();
        type(key);
        EXPECT_TRUE(
            processEventsUntil([&] { return model->channelName() == name && playing(good); }, 30s))
            << name.toStdString();
        EXPECT_TRUE(processEventsUntil([&] { return prefs->getString(lastChannel) == name; }, 20s));
        EXPECT_EQ(log.lines(QStringLiteral("tune   ch=")).size(), 1)
            << log.lines(QStringLiteral("LiveLine")).join('\n').toStdString();
    };
    zapTo(Qt::Key_Down, QStringLiteral("Two"));
    zapTo(Qt::Key_Up, QStringLiteral("One"));

    // Back asks; the keys move from Cancel to Exit and press it: the lease goes, home shows.
    type(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "exitConfirmCancel"; }, 20s))
        << app.focused();
    type(Qt::Key_Right);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "exitConfirmConfirm"; }, 20s))
        << app.focused();
    type(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return model.isNull(); }, 20s));
    EXPECT_FALSE(notifier->isEngagedNow());
    EXPECT_TRUE(processEventsUntil(
        [&] {
            QQuickItem* shown = visual(card);
            return shown && shown->isVisible() && app.focused() == card.toStdString();
        },
        20s))
        << app.focused();
}

} // namespace
} // namespace kestro::test
