// A keystroke in the Emby form's host field, in a real window: the key reaches the text input,
// the form's model resets its sign-in state, the port helper and the bindings follow, and the
// window draws. Reports the UI thread's CPU time per keystroke (its 95th percentile, and the
// worst), from the key until the frame is swapped. Goal: at most 4 ms at p95.

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using kestro::bench::threadCpuMs;
using kestro::bench::waitForFrame;

constexpr int kKeystrokes = 400;

const QByteArray kForm = R"(
import QtQuick
import Kestro
Flickable {
    width: 1000; height: 900
    contentHeight: form.implicitHeight
    EmbySourceForm { id: form; width: 960; focus: true }
}
)";

void sendKey(QQuickWindow& window, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &release);
}

void BM_FormKeystroke(benchmark::State& state) {
    for (auto _ : state) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kForm, QUrl(QStringLiteral("qrc:/kestro-bench/Form.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            const std::string errors = component.errorString().toStdString();
            state.SkipWithError(errors.c_str());
            return;
        }
        QQuickWindow window;
        window.resize(1000, 900);
        root->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        waitForFrame(window);
        auto* host = root->findChild<QQuickItem*>(QStringLiteral("hostField"));
        if (host) {
            if (auto* editor = host->property("editor").value<QQuickItem*>())
                editor->forceActiveFocus();
        }
        waitForFrame(window);
        if (!window.activeFocusItem() ||
            window.activeFocusItem()->objectName() != QLatin1String("premiumTextFieldInput")) {
            state.SkipWithError("the host field has no focus");
            return;
        }

        std::vector<double> strokes;
        for (int i = 0; i < kKeystrokes; ++i) {
            const double start = threadCpuMs();
            // Typing a host: characters, and now and then one taken back.
            if (i % 5 == 4)
                sendKey(window, Qt::Key_Backspace, QString());
            else
                sendKey(window, Qt::Key_A, QString(QChar(u'a' + i % 26)));
            if (!waitForFrame(window)) {
                state.SkipWithError("the window stopped drawing");
                return;
            }
            strokes.push_back(threadCpuMs() - start);
        }
        // 400 strokes, one in five a backspace: 240 characters stay.
        if (host->property("text").toString().size() != kKeystrokes * 3 / 5) {
            state.SkipWithError("the keys did not reach the host field");
            return;
        }
        std::sort(strokes.begin(), strokes.end());
        state.counters["keystrokes"] = double(strokes.size());
        state.counters["ui_ms_p95"] = strokes[std::size_t(double(strokes.size() - 1) * 0.95)];
        state.counters["ui_ms_max"] = strokes.back();
    }
}
BENCHMARK(BM_FormKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
