// 1,000 media cards, each with the thumbnail of its own 640 × 360 JPEG, scrolled through in a
// real window at fling speed (40 px a frame). Reports the UI thread's CPU time per frame (its
// 95th percentile, and the worst) and the process's resident memory after the scroll. Goals:
// at most 8 ms a frame at p95 and at most 250 MB resident. Thumbnails decode at their box size
// times the pixel ratio, never at the 1280 px cap.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "resident_memory.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"
#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using kestro::bench::scrollFrames;
using kestro::bench::waitForFrame;

constexpr int kCards = 1000;
constexpr double kStepPerFrame = 40.0;

// A 640 × 360 still with some detail, different for every card.
QByteArray stillJpeg(int index) {
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 160, 120));
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i)
        painter.fillRect((i * 53 + index) % 600, (i * 29) % 330, 40, 30,
                         QColor::fromHsv((index + i * 30) % 360, 200, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

const QByteArray kList = R"(
import QtQuick
import Kestro
ListView {
    id: list
    property var paths: []
    width: 480; height: 1000
    model: paths.length
    // Lists of focusable cards move focus by the kit, not by the view's own keys, and keep
    // one viewport of cards ready on each side.
    keyNavigationEnabled: false
    cacheBuffer: height
    spacing: 8
    delegate: VideoItemCard {
        width: list.width
        mediaRefId: "bench:/" + index
        title: "Episode " + index
        subtitle: "Season 1 · 42 min"
        thumbnailUrl: list.paths[index]
        progress: (index % 10) / 10
        durationText: "12:34"
        showPlayButton: true
        dismissible: true
        dismissAction: function() {}
    }
}
)";

void BM_ScrollThousandCards(benchmark::State& state) {
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 0; i < kCards; ++i) {
        const QString path = folder.filePath(QStringLiteral("still%1.jpg").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(stillJpeg(i)) < 0) {
            state.SkipWithError("cannot write the stills");
            return;
        }
        paths << path;
    }
    // The cards read their stored thumbnails and tags from the library, as in the app.
    kestro::ProviderContainer registry;
    registry.provide(kestro::databaseProvider,
                     std::shared_ptr<kestro::AppDatabase>(kestro::AppDatabase::openFile(
                         folder.filePath(QStringLiteral("kestro.db")))));
    const double before = double(residentKb()) / 1024.0;
    for (auto _ : state) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        kestro::setEngineRegistry(engine, &registry);
        QQmlComponent component(&engine);
        component.setData(kList, QUrl(QStringLiteral("qrc:/kestro-bench/Cards.qml")));
        std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("paths"), paths}})));
        if (!list) {
            const std::string errors = component.errorString().toStdString();
            state.SkipWithError(errors.c_str());
            return;
        }
        QQuickWindow window;
        window.resize(480, 1000);
        list->setParentItem(window.contentItem());
        window.show();
        waitForFrame(window);

        const std::optional<std::vector<double>> scrolled =
            scrollFrames(window, *list, kStepPerFrame, [](std::size_t) {});
        if (!scrolled) {
            state.SkipWithError("the window stopped drawing");
            return;
        }
        const std::vector<double>& frames = *scrolled;
        state.counters["frames"] = double(frames.size());
        state.counters["ui_ms_p95"] = frames[std::size_t(double(frames.size() - 1) * 0.95)];
        state.counters["ui_ms_max"] = frames.back();
        state.counters["rss_mb"] = double(residentKb()) / 1024.0;
        state.counters["rss_mb_before_window"] = before;
    }
}
BENCHMARK(BM_ScrollThousandCards)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
