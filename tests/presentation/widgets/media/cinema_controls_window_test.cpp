// The cinema pill and icon buttons and the ambient backdrop in the app's window: keys, the
// navigation cooldown, pointer taps and the backdrop following the shared hero image.
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/providers/home_providers.h"
#include "presentation/widgets/media/cinema_ambient_backdrop.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The page counts activations in `plays` and `backs`, which the tests read back as properties.
// Only the play button asks for focus; the favorite button has no handler and serves as the
// unfocused neighbour.
const QByteArray kControlsPage = R"(
import QtQuick
import Kestro

Item {
    id: page
    objectName: "page"
    property int plays: 0
    property int backs: 0
    Row {
        spacing: 20
        CinemaPillButton {
            objectName: "play"
            icon: "play_arrow"
            label: "Play"
            primary: true
            autofocus: true
            onActivated: page.plays += 1
        }
        CinemaPillButton {
            objectName: "favorite"
            icon: "favorite_border"
            label: "Favorite"
        }
        LandscapeFocusableIconButton {
            objectName: "back"
            onActivated: page.backs += 1
        }
    }
}
)";

// The clock and the device facts are declared before `app`, so they are in place when it is built
// and outlive it. `page` stays null until a test shows the page, and plays() reads through it, so
// each test assigns it first.
class CinemaControlsTest : public ::testing::Test {
protected:
    // Sends one key event straight to `item` and answers whether the item took it.
    bool send(QQuickItem* item, QEvent::Type type, int key, bool autoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        // A new event starts out accepted. Clearing the flag makes the result tell whether the
        // item itself took the key; otherwise a key it ignored would look taken.
        event.ignore();
        QCoreApplication::sendEvent(item, &event);
        return event.isAccepted();
    }
    int plays() { return page->property("plays").toInt(); }

    ScriptedClock clock;
    ScopedInstance<DeviceFacts> facts{DeviceFacts{}};
    AppViewFixture app;
    QQuickItem* page = nullptr;
};

TEST_F(CinemaControlsTest, SelectKeyDownActivatesOnceOutsideTheNavigationCooldown) {
    page = app.showPage(kControlsPage);
    ASSERT_TRUE(page);
    QQuickItem* play = app.item(QStringLiteral("play"));
    ASSERT_TRUE(processEventsUntil([&] { return play->hasActiveFocus(); })) << app.focused();

    // Held: the key-down acts, its repeats pass on, the key-up is taken with no effect.
    EXPECT_TRUE(send(play, QEvent::KeyPress, Qt::Key_Return));
    EXPECT_FALSE(send(play, QEvent::KeyPress, Qt::Key_Return, true));
    EXPECT_FALSE(send(play, QEvent::KeyPress, Qt::Key_Return, true));
    EXPECT_TRUE(send(play, QEvent::KeyRelease, Qt::Key_Return));
    EXPECT_EQ(plays(), 1);
    // Space is not one of the keys that activate the button: it is passed on and the count stays
    // at 1.
    EXPECT_FALSE(send(play, QEvent::KeyPress, Qt::Key_Space));
    EXPECT_EQ(plays(), 1);

    // Within 500 ms of a marked navigation nothing happens; the key-up is still taken. The
    // icon button does not consult the cooldown.
    app.container().read(tvFocusManagerProvider).markNavigation();
    // The clock is scripted, so the edge of the cooldown can be hit exactly: 499 ms is still
    // inside the 500 ms.
    clock.advance(499ms);
    EXPECT_TRUE(send(play, QEvent::KeyPress, Qt::Key_Enter));
    EXPECT_TRUE(send(play, QEvent::KeyRelease, Qt::Key_Enter));
    EXPECT_EQ(plays(), 1);
    // The button need not have the focus here, because send() hands the event to the item
    // directly.
    QQuickItem* back = app.item(QStringLiteral("back"));
    EXPECT_TRUE(send(back, QEvent::KeyPress, Qt::Key_Select));
    EXPECT_EQ(page->property("backs").toInt(), 1);
    // A direction key is left untaken, so it stays available for moving the focus.
    EXPECT_FALSE(send(back, QEvent::KeyPress, Qt::Key_Left));
    // 499 + 2 = 501 ms since the navigation, so the cooldown is over and the same button acts
    // again.
    clock.advance(2ms);
    EXPECT_TRUE(send(play, QEvent::KeyPress, Qt::Key_Select));
    EXPECT_EQ(plays(), 2);
}

TEST_F(CinemaControlsTest, ATapDraggedOffIsCancelledAndATapInsideActivates) {
    page = app.showPage(kControlsPage);
    ASSERT_TRUE(page);
    QQuickItem* play = app.item(QStringLiteral("play"));
    const QPoint centre = play->mapToScene({play->width() / 2, play->height() / 2}).toPoint();
    // The point lies 80 below the button's lower edge, so the release happens outside it.
    const QPoint outside = play->mapToScene({play->width() / 2, play->height() + 80}).toPoint();
    QTest::mousePress(&app.window(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(play->property("pressed").toBool());
    QTest::mouseMove(&app.window(), outside);
    QTest::mouseRelease(&app.window(), Qt::LeftButton, {}, outside);
    EXPECT_FALSE(play->property("pressed").toBool());
    EXPECT_EQ(plays(), 0);
    // The scale is polled, since it may take some time to return to its resting size after the
    // press.
    EXPECT_TRUE(processEventsUntil([&] { return play->scale() == 1.0; }));

    // A full click at the same point shows that the cancelled tap left no state behind that blocks
    // the next one.
    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(plays(), 1);
}

// The focused look shows on a TV, and elsewhere while the focus is moved by keys.
TEST(CinemaPillButtonLook, TheFocusedLookShowsWhenFocusShows) {
    for (const FocusShowCase& c : kFocusShowCases) {
        SCOPED_TRACE(c.what);
        // The device facts and the highlight mode are set before the view is built, so the page
        // starts with them. Both the facts and the view are scoped to one round, which gives every
        // case a fresh window.
        ScopedInstance<DeviceFacts> device{DeviceFacts{.isTV = c.tv}};
        FocusHighlight::instance().setMode(c.mode);
        AppViewFixture view;
        QQuickItem* shown = view.showPage(kControlsPage);
        ASSERT_TRUE(shown);
        QQuickItem* play = view.item(QStringLiteral("play"));
        ASSERT_TRUE(processEventsUntil([&] { return play->hasActiveFocus(); }));
        EXPECT_EQ(play->property("highlighted").toBool(), c.shown);
        // The highlight property is checked at once, but the scale is waited for until it reaches
        // exactly 1.04 or 1.0.
        EXPECT_TRUE(processEventsUntil([&] { return play->scale() == (c.shown ? 1.04 : 1.0); }))
            << play->scale();
        EXPECT_FALSE(view.item(QStringLiteral("favorite"))->property("highlighted").toBool());
    }
}

TEST(CinemaAmbientBackdropRules, BlurFadeDecodeWidthAndImageSource) {
    EXPECT_DOUBLE_EQ(ambientBlurSigma({1920, 1080}, CinemaAmbientIntensity::hero, true), 108);
    EXPECT_DOUBLE_EQ(ambientBlurSigma({1080, 1920}, CinemaAmbientIntensity::page, false), 115.2);
    EXPECT_EQ(ambientFadeMillis(true), 240);
    EXPECT_EQ(ambientFadeMillis(false), 600);
    EXPECT_EQ(ambientDecodeWidth(1.0), 256);
    // The width grows with the ratio: 256 * 1.5 = 384.
    EXPECT_EQ(ambientDecodeWidth(1.5), 384);
    EXPECT_EQ(toString(CinemaAmbientIntensity::page), "CinemaAmbientIntensity.page");

    ScopedInstance<ThumbnailBaseDirectory> base{ThumbnailBaseDirectory{"/cache/root"}};
    using S = AmbientImageSource;
    EXPECT_EQ(ambientImageSource("HTTP://h/a.jpg"), (S{true, "HTTP://h/a.jpg"}));
    EXPECT_EQ(ambientImageSource("hTtPs://h/a.jpg"), (S{true, "hTtPs://h/a.jpg"}));
    EXPECT_EQ(ambientImageSource("file:///data/a.jpg"), (S{false, "/data/a.jpg"}));
    // A prefix in capitals is no scheme: the whole text is a path under the thumbnail folder.
    const std::optional<S> capitals = ambientImageSource("FILE://x");
    ASSERT_TRUE(capitals);
    EXPECT_FALSE(capitals->network);
    EXPECT_TRUE(capitals->location.startsWith("/cache/root/")) << capitals->location.toStdString();
    // Joining the text to the folder may fold the double slash into one, so both spellings are
    // accepted.
    EXPECT_TRUE(capitals->location.endsWith("FILE:/x") || capitals->location.endsWith("FILE://x"))
        << capitals->location.toStdString();
    EXPECT_EQ(ambientImageSource(""), std::nullopt);
    // Replaces the folder set above for the rest of the test. A relative path then has nothing to
    // be resolved against and yields no source.
    ScopedInstance<ThumbnailBaseDirectory> unset{ThumbnailBaseDirectory{}};
    EXPECT_EQ(ambientImageSource("thumbnails/a.jpg"), std::nullopt) << "the folder is not known";
}

// The intensity is given as a string in QML, while the rules above take the enum value.
const QByteArray kBackdropPage = R"(
import QtQuick
import Kestro

Item {
    objectName: "page"
    anchors.fill: parent
    CinemaAmbientBackdrop {
        objectName: "backdrop"
        intensity: "hero"
    }
}
)";

// The backdrop has two layers and a `front` index, where 0 is layer A and 1 is layer B. A new URL
// goes to the layer that is not in front, then the two cross-fade. The thumbnail folder is set
// after `app`, because it points into the app's temporary directory, and the images are written
// before any URL names them.
TEST(CinemaAmbientBackdropView, FollowsTheHeroImageAndFadesOnlyOnANewUrl) {
    ScopedInstance<DeviceFacts> facts{DeviceFacts{}};
    AppViewFixture app;
    ScopedInstance<ThumbnailBaseDirectory> base{ThumbnailBaseDirectory{app.temp().path()}};
    for (const char* name : {"thumbnails/a.png", "thumbnails/b.png"}) {
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(QString::fromLatin1(name).contains('a') ? Qt::red : Qt::blue);
        QDir().mkpath(app.temp().filePath("thumbnails"));
        ASSERT_TRUE(image.save(app.temp().filePath(QString::fromLatin1(name))));
    }
    auto& hero = app.container().read(heroBackdropUrlProvider);
    // Set before the page is shown, so the backdrop has to pick up the value that is already
    // there, not just later changes.
    hero.set(QStringLiteral("thumbnails/a.png"));
    ASSERT_TRUE(app.showPage(kBackdropPage));
    QQuickItem* backdrop = app.item(QStringLiteral("backdrop"));
    QQuickItem* a = app.item(QStringLiteral("ambientLayerA"));
    QQuickItem* b = app.item(QStringLiteral("ambientLayerB"));
    EXPECT_EQ(a->property("url").toString(), "thumbnails/a.png");
    // Loading is asynchronous, so the test waits for the image first and looks at the opacity
    // after that.
    ASSERT_TRUE(processEventsUntil([&] { return a->property("ready").toBool(); }));
    EXPECT_TRUE(processEventsUntil([&] { return a->opacity() == 1.0; }));
    EXPECT_EQ(app.item(QStringLiteral("ambientDimming"))->property("color").value<QColor>().alpha(),
              0xB8);

    // The same URL again keeps the layer; a new one fades in on the other layer.
    hero.set(QStringLiteral("thumbnails/a.png"));
    // show() is also called directly, so the case of an unchanged URL is tested even if the
    // provider does not report an equal value.
    QMetaObject::invokeMethod(backdrop, "show", Q_ARG(QVariant, QStringLiteral("thumbnails/a.png")));
    EXPECT_EQ(backdrop->property("front").toInt(), 0);
    hero.set(QStringLiteral("thumbnails/b.png"));
    // The front index and the URL change at once, before the new image has loaded; only the
    // opacities follow later.
    EXPECT_EQ(backdrop->property("front").toInt(), 1);
    EXPECT_EQ(b->property("url").toString(), "thumbnails/b.png");
    ASSERT_TRUE(processEventsUntil([&] { return b->property("ready").toBool(); }));
    // Both ends of the cross-fade have to hold at the same moment: the new layer fully opaque and
    // the old one gone.
    EXPECT_TRUE(processEventsUntil([&] { return b->opacity() == 1.0 && a->opacity() == 0.0; }));

    // None shows the base layers only.
    hero.set(std::nullopt);
    // Clearing the image is also a switch of layers: A comes to the front with an empty URL while
    // B fades out.
    EXPECT_EQ(backdrop->property("front").toInt(), 0);
    EXPECT_EQ(a->property("url").toString(), "");
    EXPECT_TRUE(processEventsUntil([&] { return b->opacity() == 0.0; }));
}

} // namespace
} // namespace kestro::test
