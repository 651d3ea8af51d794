#pragma once

#include <QCoroTask>

namespace kestro {

class MpvChannel;

// Asks the engine to draw the current frame again without moving the playhead (the native
// video plane does after attaching); answers the reply code of "seek 0 relative+exact".
QCoro::Task<int> queueSeekInPlace(MpvChannel& channel);

} // namespace kestro
