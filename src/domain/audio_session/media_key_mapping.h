#pragma once

#include <functional>
#include <optional>

#include "domain/audio_session/media_command.h"

class QKeyEvent;

namespace kestro {

// The command a media key stands for (a Qt::Key), none for any other key.
std::optional<MediaCommandKind> mediaCommandKindForKey(int key);

// Offers a key event to the media keys: true when its key is one (the caller then treats the
// event as handled). A press makes a command; of the auto-repeats only fast-forward's and
// rewind's do, so holding play/pause toggles once while holding rewind keeps seeking. Releases,
// auto-repeat ones included, are swallowed.
bool dispatchMediaKey(const QKeyEvent& event,
                      const std::function<void(const MediaCommand&)>& onCommand);

} // namespace kestro
