#include "presentation/pages/source_setup/folder_picker.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include "toolkit/method_channel.h"

namespace kestro {

namespace {

const QByteArray kDialog = R"(
import QtQuick
import QtQuick.Dialogs
FolderDialog {
    // 1 once accepted, 2 once rejected.
    property int outcome: 0
    onAccepted: outcome = 1
    onRejected: outcome = 2
}
)";

// Told by the dialog's outcome notifier, which is a QML signal with no C++ member to await.
class OutcomeWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void notify() { emit changed(); }
signals:
    void changed();
};

QQmlEngine* engineOf(QQuickWindow* window) {
    if (!window)
        return nullptr;
    for (QQuickItem* item : window->contentItem()->childItems()) {
        if (QQmlEngine* engine = qmlEngine(item))
            return engine;
    }
    return nullptr;
}

QQuickWindow* focusedQuickWindow() {
    if (auto* focused = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()))
        return focused;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible())
            return quick;
    }
    return nullptr;
}

} // namespace

QCoro::Task<std::optional<QString>> pickFolderInWindow(QQuickWindow* window) {
    QQmlEngine* engine = engineOf(window);
    if (!engine)
        throw PlatformException(QStringLiteral("invalid_format_type"),
                                QStringLiteral("No window to show the folder dialog in"));
    QQmlComponent component(engine);
    component.setData(kDialog, QUrl(QStringLiteral("qrc:/kestro/FolderPicker.qml")));
    QObject* dialog = component.createWithInitialProperties(
        {{QStringLiteral("parentWindow"), QVariant::fromValue<QWindow*>(window)}});
    if (!dialog)
        throw PlatformException(QStringLiteral("invalid_format_type"), component.errorString());
    // The window owns it, so a window that goes first takes it along.
    dialog->setParent(window);
    dialog->setObjectName(QStringLiteral("folderPickerDialog"));
    QMetaObject::invokeMethod(dialog, "open");
    QPointer<QObject> watched = dialog;
    OutcomeWatch watch;
    QObject::connect(dialog, SIGNAL(outcomeChanged()), &watch, SLOT(notify()));
    QObject::connect(dialog, &QObject::destroyed, &watch, &OutcomeWatch::notify);
    while (watched && watched->property("outcome").toInt() == 0) {
        auto outcome = qCoro(&watch, &OutcomeWatch::changed);
        co_await std::move(outcome);
    }
    if (!watched)
        co_return std::nullopt;
    watched->deleteLater();
    if (watched->property("outcome").toInt() != 1)
        co_return std::nullopt;
    const QUrl folder = watched->property("selectedFolder").toUrl();
    if (!folder.isLocalFile())
        throw PlatformException(QStringLiteral("unknown_path"), folder.toString());
    co_return folder.toLocalFile();
}

const Provider<LocalDirectoryAccess> localDirectoryAccessProvider{
    "localDirectoryAccessProvider", [](ProviderContainer&) {
        return std::make_shared<LocalDirectoryAccess>(
            [] { return pickFolderInWindow(focusedQuickWindow()); });
    }};

} // namespace kestro

#include "folder_picker.moc"
