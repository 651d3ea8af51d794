/*
 * Queues work on the application object, so the QCoreApplication must exist before the first call.
 */
#include "toolkit/main_loop.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kestro {

void postToMainLoop(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace kestro
