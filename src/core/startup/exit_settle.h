#pragma once

#include <QCoroTask>

namespace kestro {

// What an exit does last, after its handlers: the preferences' pending writes reach their file,
// and then the log's queue, so that the lines the exit's own work wrote are in the log before
// the process ends (the next periodic flush would come too late).
QCoro::Task<> settleForExit();

} // namespace kestro
