#pragma once

#include <QCoroTask>
#include <QString>

namespace kestro {

// "ca-" + the first 16 lower-case hex digits of the SHA-256 of the text's UTF-8 bytes + ".pem":
// equal content always gets the same name.
QString bundleFileNameFor(const QString& pemText);

// Writes the text into `directory` (created with its parents) under its content name and
// answers the file's path. A file that already holds exactly these bytes is left alone;
// otherwise a temporary file beside it is written, flushed to disk and renamed onto the
// target, so a failure never leaves a half-written bundle. Blocking: call it off the UI
// thread. Throws KestroError.
QString writeBundleFile(const QString& directory, const QString& pemText);

// writeBundleFile on the store's own file thread.
QCoro::Task<QString> writeBundleAtomically(QString directory, QString pemText);

} // namespace kestro
