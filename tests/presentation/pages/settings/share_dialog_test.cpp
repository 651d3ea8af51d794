#include <QGuiApplication>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "domain/diagnostics/share/diagnostics_share.h"
#include "support/settings_scene.h"
#include "support/x_keyboard.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

// Fetches the share's archive from 127.0.0.1; answers the HTTP status.
int fetch(int port, const QString& path) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000))
        return -1;
    socket.write("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    processEventsUntil(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10s);
    answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : -1;
}

// The share dialog over the real bundle and share server, bound to loopback.
class ShareDialogTest : public SettingsFixture {
protected:
    ShareDialogTest() {
        settings->bindAddress = QHostAddress::LocalHost;
        settings->interfaces = [] { return std::vector<ShareInterface>{}; };
    }
    bool openShare() {
        if (!openSettings())
            return false;
        takeKeyboard();
        app->router().openModal(RouteComponent::ofType(QStringLiteral("ShareDiagnosticsDialog")));
        return processEventsUntil([&] { return textOf("shareHost").startsWith("127.0.0.1:"); }, 30s);
    }
    int port() { return textOf("shareHost").section(':', 1).toInt(); }

    ScopedInstance<ShareServerSettings> settings{ShareServerSettings{}};
};

TEST_F(ShareDialogTest, ItShowsTheAddressCountsFetchesAndStopsOnRequest) {
    ASSERT_TRUE(openShare()) << textOf("shareOutcome").toStdString();
    EXPECT_EQ(textOf("shareScheme"), "http://");
    const QString token = textOf("shareToken");
    ASSERT_TRUE(token.startsWith("/d/"));
    EXPECT_EQ(textOf("shareCommand"),
              "curl -o diagnostics.zip \\\n  http://" + textOf("shareHost") + token);
    EXPECT_EQ(textOf("shareStatus"), "Retrieved 0 time(s) · Stops in 10:00");

    EXPECT_EQ(fetch(port(), token), 200);
    timers.advance(1s);
    EXPECT_TRUE(processEventsUntil([&] { return textOf("shareStatus") == "Retrieved 1 time(s) · Stops in 9:59"; }))
        << textOf("shareStatus").toStdString();

    // Stop: the next tick shows it stopped.
    ASSERT_TRUE(processEventsUntil([&] { return app->focused() == "shareStop"; }, 2s)) << app->focused();
    timers.advance(500ms);
    tap(XK_Return);
    timers.advance(1s);
    EXPECT_TRUE(processEventsUntil([&] { return textOf("shareOutcome") == "Sharing stopped"; }));
    EXPECT_NE(fetch(port(), token), 200);
}

TEST_F(ShareDialogTest, MinimisingStopsTheShareAndAnotherWindowDoesNot) {
    ASSERT_TRUE(openShare());
    const int served = port();
    const QString token = textOf("shareToken");
    // Another window takes the focus: still sharing.
    QWindow other;
    other.resize(100, 100);
    other.show();
    keyboard.focus(other);
    processEventsFor(200ms);
    timers.advance(1s);
    EXPECT_EQ(fetch(served, token), 200);
    EXPECT_FALSE(item("shareOutcome")->isVisible());

    app->window().showMinimized();
    processEventsUntil([&] { return app->window().visibility() == QWindow::Minimized; }, 2s);
    timers.advance(1s);
    EXPECT_TRUE(processEventsUntil([&] { return item("shareOutcome")->isVisible(); }));
    EXPECT_NE(fetch(served, token), 200);
}

TEST_F(ShareDialogTest, ClosingTheDialogStopsTheShare) {
    ASSERT_TRUE(openShare());
    const int served = port();
    const QString token = textOf("shareToken");
    tap(XK_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return item("shareDiagnosticsDialog") == nullptr; }));
    EXPECT_TRUE(processEventsUntil([&] { return fetch(served, token) != 200; }, 5s));
}

} // namespace
} // namespace kestro::test
