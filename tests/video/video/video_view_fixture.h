#pragma once

// A video view over a scripted player and an output whose texture and rectangle the test
// sets, shown in a real window.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QImage>
#include <QMutex>
#include <QQuickWindow>
#include <QSGTexture>
#include <memory>

#include "player/platform_player.h"
#include "player/player.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "toolkit/texture_item.h"
#include "toolkit/texture_registry.h"
#include "video/utils/screen_saver_inhibitor.h"
#include "video/utils/wakelock.h"
#include "video/video/video_view_model.h"
#include "video/video_controller/platform_video_controller.h"

namespace kestro::velune {

// A player whose state the test pushes, as the native player would on engine events.
class ScriptedPlayer : public PlatformPlayer {
public:
    explicit ScriptedPlayer(PlayerConfiguration configuration) : PlatformPlayer(configuration) {}

    void setVideoSize(std::optional<int> width, std::optional<int> height) {
        setState(state().copyWith({.width = width, .height = height}));
        controllers().width.add(width);
        controllers().height.add(height);
    }
    void setPlaying(bool playing) {
        setState(state().copyWith({.playing = playing}));
        controllers().playing.add(playing);
    }
    void setSubtitle(std::array<QString, 2> subtitle) {
        setState(state().copyWith({.subtitle = subtitle}));
        controllers().subtitle.add(subtitle);
    }

    // A made-up core address: no engine stands behind this player.
    QCoro::Task<qint64> handle() override { co_return address; }

    QCoro::Task<> pause() override {
        ++pauses;
        setPlaying(false);
        co_return;
    }

    int pauses = 0;
    qint64 address = 0;
};

// An output whose texture and rectangle the test reports, as the native side would.
class ScriptedOutput : public PlatformVideoController {
public:
    explicit ScriptedOutput(Player& player) : PlatformVideoController(player, {}) {}

    void report(std::optional<qint64> id, std::optional<QRectF> rect) {
        setId(id);
        setRect(rect);
    }
    QCoro::Task<> setSize(std::optional<int>, std::optional<int>) override { co_return; }
};

// A texture made from an image: red, green, blue and yellow quadrants clockwise from the
// top-left, so that a turned, flipped or mis-scaled picture shows.
class QuadrantTexture : public TextureSource {
public:
    static constexpr QRgb kTopLeft = 0xFFFF0000;
    static constexpr QRgb kTopRight = 0xFF00FF00;
    static constexpr QRgb kBottomRight = 0xFFFFFF00;
    static constexpr QRgb kBottomLeft = 0xFF0000FF;

    QuadrantTexture() : image_(160, 90, QImage::Format_RGB32) {
        for (int y = 0; y < image_.height(); ++y) {
            for (int x = 0; x < image_.width(); ++x) {
                const bool right = x >= image_.width() / 2;
                const bool bottom = y >= image_.height() / 2;
                image_.setPixel(x, y,
                                bottom ? (right ? kBottomRight : kBottomLeft)
                                       : (right ? kTopRight : kTopLeft));
            }
        }
        id_ = TextureRegistry::instance().registerTexture(this);
    }
    // The texture belongs to the window's scene graph, which is gone by now: it is left to it.
    ~QuadrantTexture() override { TextureRegistry::instance().unregisterTexture(id_); }

    qint64 id() const { return id_; }
    QSize size() const { return image_.size(); }

    QSGTexture* texture(QQuickWindow* window) override {
        QMutexLocker lock(&mutex_);
        // One texture per window: each test window has a scene graph of its own.
        if (window && window != window_) {
            window_ = window;
            texture_ = window->createTextureFromImage(image_);
        }
        return texture_;
    }
    QSize textureSize() const override { return image_.size(); }

private:
    QImage image_;
    qint64 id_ = 0;
    QMutex mutex_;
    QQuickWindow* window_ = nullptr;
    QSGTexture* texture_ = nullptr;
};

class VideoViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TextureItem::registerQmlType(); }

    void SetUp() override {
        // No screen saver here: the wake lock only counts.
        Wakelock::setInhibitor(&inhibitor);
    }
    void TearDown() override {
        window.reset();
        view.reset();
        output.reset();
        player.reset();
        Wakelock::setInhibitor(nullptr);
    }

    void makePlayer(PlayerConfiguration configuration = {.renderSubtitles = false}) {
        auto scripted = std::make_unique<ScriptedPlayer>(configuration);
        scripted_ = scripted.get();
        player = std::make_unique<Player>(std::move(scripted));
        output = std::make_unique<ScriptedOutput>(*player);
    }
    ScriptedPlayer& scripted() { return *scripted_; }

    // A view of the output in a shown window of the given size.
    void show(VideoDescription description, QSize size = QSize(400, 300)) {
        if (!player)
            makePlayer();
        view = std::make_unique<VideoViewModel>(*output, std::move(description));
        window = std::make_unique<test::QmlWindowFixture>(size);
        ASSERT_TRUE(window->loadType(QStringLiteral("Video"),
                                     {{QStringLiteral("viewModel"),
                                       QVariant::fromValue(static_cast<QObject*>(view.get()))}}));
        ASSERT_TRUE(window->show());
    }

    // Shows the quadrant texture at its own size as the output, the video playing at that
    // size.
    void reportPicture(QRectF rect = QRectF(0, 0, 160, 90)) {
        scripted().setVideoSize(160, 90);
        output->report(texture.id(), rect);
    }

    QImage grab() {
        window->waitForFrame();
        return window->grab();
    }

    ScreenSaverInhibitor inhibitor{QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/kestro-bus"), QStringLiteral("kestro-no-bus"))};
    std::unique_ptr<Player> player;
    std::unique_ptr<ScriptedOutput> output;
    std::unique_ptr<VideoViewModel> view;
    std::unique_ptr<test::QmlWindowFixture> window;
    QuadrantTexture texture;

private:
    ScriptedPlayer* scripted_ = nullptr;
};

} // namespace kestro::velune
