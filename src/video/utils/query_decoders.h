#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestro {

// One property of the core at this handle address, read as text off the UI loop within
// 1500 ms; nothing when the read failed, timed out or libmpv cannot be found.
QCoro::Task<std::optional<QString>> readMpvPropertyOffWorker(qint64 handle, QString name);

// The names of the core's decoders (repeats possible), read off the UI loop within 3 s;
// nothing on failure or time-out.
QCoro::Task<std::optional<QStringList>> queryDecoderNamesOffWorker(qint64 handle);

} // namespace kestro
