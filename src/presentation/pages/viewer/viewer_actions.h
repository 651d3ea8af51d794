#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace kestro {

// Asks "Delete this file?" about `title` over the view's router and, on Delete, deletes the
// file through the registry's file operations and renews the listing of `directoryPath`; a
// failure shows "Failed to delete: …". True once the file is gone. Once the view is gone
// nothing more happens, and the answer is false.
QCoro::Task<bool> confirmAndDeleteFile(QObject* view, QString sourceId, QString path,
                                       QString title, QString directoryPath);
// Starts the focus manager's navigation cool-down, as every exit of a viewer does.
void markViewerExit(const QObject& viewer);

} // namespace kestro
