// A directional focus move among 300 focus stops (a 20×15 grid of cards in a real window): the
// walk of the item tree, the scene rectangles and the scoring on every arrow key. Goal: a move
// at most 1 ms, so a held arrow key never waits on it.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <memory>

#include "domain/tv_focus/directional_focus.h"

namespace {

const QByteArray kGrid = R"(
import QtQuick
Item {
    width: 1920; height: 1080
    Repeater {
        model: 300
        Item {
            objectName: "card" + index
            activeFocusOnTab: true
            x: (index % 20) * 96; y: Math.floor(index / 20) * 72
            width: 88; height: 64
            Rectangle { anchors.fill: parent; color: "#334155" }
            Text { text: index; color: "white" }
        }
    }
}
)";

// Repeater items are no QObject children of the scene: look along the item tree.
QQuickItem* cardNamed(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
    }
    return nullptr;
}

void BM_DirectionalMoveAmong300(benchmark::State& state) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kGrid, QUrl(QStringLiteral("qrc:/kestro-bench/Grid.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    if (!root) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    QQuickWindow window;
    window.resize(1920, 1080);
    root->setParentItem(window.contentItem());
    window.show();
    // Between two cards in the grid's middle, down and back up.
    QQuickItem* upper = cardNamed(root.get(), QStringLiteral("card150"));
    QQuickItem* lower = cardNamed(root.get(), QStringLiteral("card170"));
    if (!upper || !lower) {
        state.SkipWithError("no cards");
        return;
    }
    upper->forceActiveFocus();
    bool down = true;
    for (auto _ : state) {
        QQuickItem* from = window.activeFocusItem();
        const bool moved = kestro::DirectionalFocus::move(
            from, down ? kestro::FocusDirection::down : kestro::FocusDirection::up, root.get());
        benchmark::DoNotOptimize(moved);
        down = !down;
    }
    if (window.activeFocusItem() != upper && window.activeFocusItem() != lower)
        state.SkipWithError("the moves went astray");
    root.reset();
}
BENCHMARK(BM_DirectionalMoveAmong300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
