#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "domain/sources/local/local_directory_access.h"
#include "toolkit/state/provider_container.h"

class QQuickWindow;

namespace kestro {

// Opens a QtQuick.Dialogs FolderDialog over `window` in the user's home folder (without a
// platform theme, the one drawn in the window, in the app's colours) and answers the chosen
// folder's path, or none when the user cancels. Once it closes, the focus goes back to the item
// that had it. A window without a QML engine, or a dialog module that cannot be loaded, fails
// with the PlatformException "invalid_format_type", which the access reads as no picker.
QCoro::Task<std::optional<QString>> pickFolderInWindow(QQuickWindow* window);

// The local folder form's access: no storage permission here, and the folder dialog over the
// window that has the focus.
extern const Provider<LocalDirectoryAccess> localDirectoryAccessProvider;

} // namespace kestro
