// The media-server browsing screens on loopback.
//
// Source home: the home page's view model over an Emby adapter on the fake server, which holds
// 8 shown libraries and 12 series of 200 episodes, each with an episode in progress. Goals:
// the content (hero, continue row, library rows) within 300 ms of the library list's answer,
// the continue row resolved per series within 1 s of that, and no stall of the UI loop above
// 16 ms.
//
// Poster grid: 2,000 media cards in the library page's grid metrics, in a 1920 x 1080 window,
// scrolled at 3,000 px/s (50 px a frame at 60 Hz) with every poster fetched from a loopback
// server through the image cache. Goal: the UI thread's work at most 8 ms a frame at p95, and
// no card decoding on the UI thread (every card image is an asynchronous image of the cache's
// provider, which decodes on its workers). The software rasteriser's own time runs on its own
// threads and is not counted.
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <vector>

#include "core/image_cache/kestro_image_provider.h"
#include "domain/sources/emby/emby_adapter.h"
#include "domain/sources/source_providers.h"
#include "poster_server.h"
#include "presentation/pages/media_server/library_category_page_model.h"
#include "presentation/pages/media_server/source_browser_page_model.h"
#include "support/fake_media_server.h"
#include "support/media_server_items.h"
#include "support/media_server_sources.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/provider_container.h"
#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

using namespace kestro;

namespace {

using Json = nlohmann::ordered_json;
using bench::PosterServer;
using bench::scrollFrames;
using bench::threadCpuMs;
using bench::waitForFrame;

double elapsedMs(const QElapsedTimer& since) {
    return static_cast<double>(since.nsecsElapsed()) / 1e6;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The longest gap between turns of the UI loop while it runs, as a 1 ms ticker sees it.
class UiLoopStalls {
public:
    UiLoopStalls() {
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, elapsedMs(sinceTick_));
            sinceTick_.restart();
        });
    }
    void start() {
        longest_ = 0;
        sinceTick_.start();
        ticker_.start();
    }
    double stop() {
        ticker_.stop();
        return longest_;
    }

private:
    QTimer ticker_;
    QElapsedTimer sinceTick_;
    double longest_ = 0;
};

// The real adapter, noting when the library list has answered.
class LibraryListTimedAdapter : public EmbyAdapter {
public:
    using EmbyAdapter::EmbyAdapter;
    QCoro::Task<std::vector<MediaItem>> getLibraries() override {
        QCoro::Task<std::vector<MediaItem>> listing = EmbyAdapter::getLibraries();
        std::vector<MediaItem> libraries = co_await std::move(listing);
        answeredAt = clock.isValid() ? elapsedMs(clock) : 0;
        co_return libraries;
    }
    QElapsedTimer clock;
    double answeredAt = 0;
};

// Four more shown libraries beside the fixture's four, 20 movies each, and 12 series of 200
// episodes in the shows library, each with its fifth episode in progress (watched within the
// last day, so all twelve lead the continue list).
void fillHomeServer(test::FakeMediaServer& server) {
    std::vector<Json> views;
    std::vector<Json> items;
    for (int library = 1; library <= 4; ++library) {
        const std::string id = "lib-more-" + std::to_string(library);
        views.push_back({{"Name", "More " + std::to_string(library)},
                         {"Id", id},
                         {"CollectionType", library % 2 ? "movies" : "mixed"},
                         {"Type", "CollectionFolder"},
                         {"IsFolder", true},
                         {"LocationType", "FileSystem"}});
        for (int n = 1; n <= 20; ++n)
            items.push_back(test::browserItem(id + "-m" + std::to_string(n), "Movie", id,
                                              "2025-06-01T00:00:00.0000000Z"));
    }
    for (int series = 1; series <= 12; ++series) {
        const std::string id = "bench-series-" + std::to_string(series);
        const std::string when = "2026-12-16T" + std::string(series < 10 ? "0" : "") +
                                 std::to_string(series) + ":00:00.0000000Z";
        std::vector<Json> episodes = test::browserSeries(id, 200, [&](int n) {
            if (n < 5)
                return test::browserUserData(0, true, when);
            return n == 5 ? test::browserUserData(300, false, when, 50) : Json();
        });
        items.insert(items.end(), std::make_move_iterator(episodes.begin()),
                     std::make_move_iterator(episodes.end()));
    }
    server.addViews(std::move(views));
    server.addItems(std::move(items));
}

void BM_SourceHomeEightLibrariesTwelveSeries(benchmark::State& state) {
    test::FakeMediaServer server(test::MediaServerKind::Emby);
    fillHomeServer(server);
    auto manager = std::make_shared<test::SourceMapSourceManager>();
    const MediaSource source = test::mediaServerSource(server);
    manager->sources.insert(source.id, source);
    ProviderContainer container;
    container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));

    std::vector<double> content;
    std::vector<double> resolved;
    std::vector<double> stalls;
    std::vector<double> uiCpu;
    std::size_t sections = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        // A fresh adapter each round: nothing cached from the round before.
        auto adapter = std::make_shared<LibraryListTimedAdapter>(source, SavedLoginObserver{});
        manager->adapters[source.id] = adapter;
        SourceBrowserPageModel model;
        model.setContainer(&container);
        model.setProperty("sourceId", source.id);

        UiLoopStalls loop;
        loop.start();
        const double cpu0 = threadCpuMs();
        // Looked at on every change the model announces, as the page's bindings would.
        std::optional<double> contentAt;
        std::optional<double> resolvedAt;
        QEventLoop waiting;
        QTimer::singleShot(20'000, &waiting, &QEventLoop::quit);
        const auto look = [&] {
            if (!contentAt && !model.isLoading())
                contentAt = elapsedMs(adapter->clock);
            if (contentAt && !resolvedAt) {
                const std::vector<ContinueRow> shown = model.continueRowsForDisplay();
                if (!shown.empty() && std::all_of(shown.begin(), shown.end(), [](const ContinueRow& row) {
                        return row.entry.has_value();
                    }))
                    resolvedAt = elapsedMs(adapter->clock);
                if (resolvedAt)
                    waiting.quit();
            }
        };
        QObject::connect(&model, &SourceBrowserPageModel::changed, &model, look);
        QObject::connect(&model, &SourceBrowserPageModel::continueChanged, &model, look);
        adapter->clock.start();
        model.start();
        if (!resolvedAt)
            waiting.exec();
        uiCpu.push_back(threadCpuMs() - cpu0);
        stalls.push_back(loop.stop());
        if (!resolvedAt || !model.errorText().isEmpty()) {
            state.SkipWithError("the home never resolved its continue row");
            return;
        }
        content.push_back(*contentAt - adapter->answeredAt);
        resolved.push_back(*resolvedAt - adapter->answeredAt);
        sections = model.librarySections().size();
        rows = model.continueRowsForDisplay().size();
    }
    state.counters["content_after_library_list_ms_median"] = medianOf(content);
    state.counters["content_after_library_list_ms_max"] = *std::max_element(content.begin(), content.end());
    state.counters["resolved_after_library_list_ms_median"] = medianOf(resolved);
    state.counters["resolved_after_library_list_ms_max"] = *std::max_element(resolved.begin(), resolved.end());
    state.counters["longest_ui_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["ui_thread_cpu_ms_median"] = medianOf(uiCpu);
    state.counters["library_rows"] = static_cast<double>(sections);
    state.counters["continue_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SourceHomeEightLibrariesTwelveSeries)->Unit(benchmark::kMillisecond)->Iterations(7);

// ---- the poster grid ----

constexpr int kPosters = 2000;
constexpr double kStepPerFrame = 3000.0 / 60.0;

// A 600 x 900 poster with some detail.
QByteArray posterJpeg() {
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 110));
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 97) % 540, (i * 211) % 840, 60, 60, QColor::fromHsv(i * 9, 200, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The library page's grid: its metrics, its card, 2,000 cards.
const QByteArray kGrid = R"(
import QtQuick
import Kestro
GridView {
    id: grid
    property var cards: []
    property var layout: ({})
    width: 1920; height: 1080
    leftMargin: 16
    rightMargin: 16
    model: cards
    cellWidth: layout.cellWidth + layout.spacing
    cellHeight: layout.cellWidth / layout.ratio + layout.spacing
    delegate: MediaCard {
        required property var modelData
        width: grid.layout.cellWidth
        height: grid.layout.cellWidth / grid.layout.ratio
        card: modelData
    }
}
)";

// Every card image below `item`: whether each decodes off the UI thread, and how many show.
struct CardImages {
    int offThread = 0;
    int onThread = 0;
    int ready = 0;
};
void countCardImages(QQuickItem* item, CardImages& images) {
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == QStringLiteral("mediaCardImage")) {
            const QString source = child->property("source").toUrl().toString();
            const bool viaProvider = source.startsWith(QStringLiteral("image://") +
                                                       KestroImageProvider::kProviderId + u'/');
            if (!source.isEmpty()) {
                (viaProvider && child->property("asynchronous").toBool() ? images.offThread
                                                                          : images.onThread) += 1;
                images.ready += child->property("status").toInt() == 1; // Image.Ready
            }
        }
        countCardImages(child, images);
    }
}

void BM_PosterGridTwoThousandAt3000PxPerSecond(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    PosterServer server(posterJpeg());
    QVariantList cards;
    for (int n = 0; n < kPosters; ++n)
        cards << QVariantMap{{QStringLiteral("title"), QStringLiteral("Title %1").arg(n)},
                             {QStringLiteral("subtitle"), QStringLiteral("2024")},
                             {QStringLiteral("imageUrl"), server.url(n).toString()},
                             {QStringLiteral("isPlayed"), n % 7 == 0},
                             {QStringLiteral("isFavorite"), n % 11 == 0},
                             {QStringLiteral("progress"), n % 5 == 0 ? 0.4 : 0.0}};
    for (auto _ : state) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        KestroImageProvider::install(engine);
        QQmlComponent component(&engine);
        component.setData(kGrid, QUrl(QStringLiteral("qrc:/kestro-bench/PosterGrid.qml")));
        std::unique_ptr<QQuickItem> grid(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("cards"), cards},
             {QStringLiteral("layout"), mediaGridLayout(1920)}})));
        if (!grid) {
            const std::string errors = component.errorString().toStdString();
            state.SkipWithError(errors.c_str());
            return;
        }
        QQuickWindow window;
        window.resize(1920, 1080);
        grid->setParentItem(window.contentItem());
        window.show();
        waitForFrame(window);

        CardImages images;
        const std::optional<std::vector<double>> scrolled =
            scrollFrames(window, *grid, kStepPerFrame, [&](std::size_t frame) {
                if (frame % 60 == 0)
                    countCardImages(grid.get(), images);
            });
        if (!scrolled) {
            state.SkipWithError("the window stopped drawing");
            return;
        }
        const std::vector<double>& frames = *scrolled;
        state.counters["frames"] = double(frames.size());
        state.counters["ui_ms_p50"] = frames[frames.size() / 2];
        state.counters["ui_ms_p95"] = frames[std::size_t(double(frames.size() - 1) * 0.95)];
        state.counters["ui_ms_max"] = frames.back();
        state.counters["card_images_seen_off_ui_thread"] = images.offThread;
        state.counters["card_images_seen_on_ui_thread"] = images.onThread;
        state.counters["card_images_seen_ready"] = images.ready;
    }
}
BENCHMARK(BM_PosterGridTwoThousandAt3000PxPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
