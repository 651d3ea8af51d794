/*
 * Shows a QML folder dialog from C++ and suspends the caller until it is accepted, rejected or
 * destroyed. pickFolderInWindow() borrows the engine of the window's content, creates the dialog
 * from inline QML and compares the window's popups before and after opening to find those to
 * recolour. It then waits on the dialog's outcome property through OutcomeWatch and converts the
 * selected URL to a path. The provider at the end ties this to the window in use at the time of
 * each pick.
 */
#include "presentation/pages/source_setup/folder_picker.h"

#include <QCoroSignal>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QUrl>

#include "presentation/theme/app_theme_data.h"
#include "toolkit/method_channel.h"

namespace kestro {

namespace {

// The handlers fold two signals into one property, so one change notifier wakes the waiter and an
// outcome set before the wait begins can still be read.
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
    // The engine comes from the first direct child of the content item that has one. A window with
    // no such child yields null, which makes the pick fail.
    for (QQuickItem* item : window->contentItem()->childItems()) {
        if (QQmlEngine* engine = qmlEngine(item))
            return engine;
    }
    return nullptr;
}

// The popups standing in the window: their items, which carry their palettes.
QSet<QQuickItem*> popupItemsIn(QQuickItem* item) {
    QSet<QQuickItem*> found;
    for (QQuickItem* child : item->childItems()) {
        // The class is matched by name because it belongs to Qt's private API. The walk goes on
        // below a match, so nested popups are found as well.
        if (child->inherits("QQuickPopupItem"))
            found.insert(child);
        found.unite(popupItemsIn(child));
    }
    return found;
}

// Qt's fallback dialog is a popup in the window drawn with Qt's controls, which take their
// colours from the popup's palette: the popups that opening the dialog added get the app's. A
// platform dialog adds none and keeps its own look.
void styleFallbackDialog(const QSet<QQuickItem*>& popups) {
    // Each name is a property of the QML palette object, paired with the QPalette role that
    // supplies its colour.
    static constexpr std::pair<const char*, QPalette::ColorRole> kRoles[] = {
        {"window", QPalette::Window},
        {"windowText", QPalette::WindowText},
        {"base", QPalette::Base},
        {"alternateBase", QPalette::AlternateBase},
        {"text", QPalette::Text},
        {"placeholderText", QPalette::PlaceholderText},
        {"button", QPalette::Button},
        {"buttonText", QPalette::ButtonText},
        {"brightText", QPalette::BrightText},
        {"light", QPalette::Light},
        {"midlight", QPalette::Midlight},
        {"mid", QPalette::Mid},
        {"dark", QPalette::Dark},
        {"shadow", QPalette::Shadow},
        {"highlight", QPalette::Highlight},
        {"highlightedText", QPalette::HighlightedText},
        {"link", QPalette::Link},
        {"linkVisited", QPalette::LinkVisited},
        {"toolTipBase", QPalette::ToolTipBase},
        {"toolTipText", QPalette::ToolTipText},
    };
    const QPalette palette = kDefaultAppThemeData.toPalette();
    for (QQuickItem* popup : popups) {
        // Reached as a plain QObject through the property system, which avoids Qt's private
        // palette type.
        auto* colors = popup->property("palette").value<QObject*>();
        if (!colors)
            continue;
        for (const auto& [name, role] : kRoles)
            colors->setProperty(name, palette.color(QPalette::Active, role));
    }
}

QQuickWindow* focusedQuickWindow() {
    // The focus window is null while another application is active, and it may not be a Quick
    // window; the first visible Quick window then stands in. With none of those, the null result
    // makes pickFolderInWindow() throw.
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
    // The QML text comes from kDialog; the URL is the base for resolving relative references and
    // names the source in error messages.
    component.setData(kDialog, QUrl(QStringLiteral("qrc:/kestro/FolderPicker.qml")));
    QObject* dialog = component.createWithInitialProperties(
        {{QStringLiteral("parentWindow"), QVariant::fromValue<QWindow*>(window)},
         {QStringLiteral("currentFolder"), QUrl::fromLocalFile(QDir::homePath())}});
    if (!dialog)
        throw PlatformException(QStringLiteral("invalid_format_type"), component.errorString());
    // The window owns it, so a window that goes first takes it along.
    dialog->setParent(window);
    dialog->setObjectName(QStringLiteral("folderPickerDialog"));
    // The fallback dialog takes the focus into its popup; the item that had it gets it back.
    const QPointer<QQuickItem> opener = window->activeFocusItem();
    // Taken before open(), which runs directly on this thread. Subtracting this set afterwards
    // leaves popups that were already showing with their own colours.
    const QSet<QQuickItem*> popupsBefore = popupItemsIn(window->contentItem());
    QMetaObject::invokeMethod(dialog, "open");
    styleFallbackDialog(popupItemsIn(window->contentItem()).subtract(popupsBefore));
    QPointer<QObject> watched = dialog;
    OutcomeWatch watch;
    QObject::connect(dialog, SIGNAL(outcomeChanged()), &watch, SLOT(notify()));
    // Destruction wakes the same wait as an outcome; otherwise a dialog that goes with its window
    // would leave the coroutine suspended.
    QObject::connect(dialog, &QObject::destroyed, &watch, &OutcomeWatch::notify);
    // The outcome is tested before each wait, so one set during open() is not missed. Qt clears a
    // QPointer before it emits destroyed(), so that wake-up finds `watched` null and ends the
    // loop.
    while (watched && watched->property("outcome").toInt() == 0) {
        auto outcome = qCoro(&watch, &OutcomeWatch::changed);
        co_await std::move(outcome);
    }
    if (opener)
        opener->forceActiveFocus(Qt::PopupFocusReason);
    if (!watched)
        co_return std::nullopt;
    // Deletion waits for the event loop, and nothing below suspends, so the outcome and the folder
    // can still be read.
    watched->deleteLater();
    if (watched->property("outcome").toInt() != 1)
        co_return std::nullopt;
    const QUrl folder = watched->property("selectedFolder").toUrl();
    // For a URL with another scheme toLocalFile() would give an empty string, so this is reported
    // as an error and not as a cancel.
    if (!folder.isLocalFile())
        throw PlatformException(QStringLiteral("unknown_path"), folder.toString());
    co_return folder.toLocalFile();
}

const Provider<LocalDirectoryAccess> localDirectoryAccessProvider{
    "localDirectoryAccessProvider", [](ProviderContainer&) {
        // The window is looked up inside the callback, at each pick, and not when the provider
        // builds the access.
        return std::make_shared<LocalDirectoryAccess>(
            [] { return pickFolderInWindow(focusedQuickWindow()); });
    }};

} // namespace kestro

#include "folder_picker.moc"
