#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace kestro {

// Where an exit still came from.
enum class ExitStillOrigin { player, headless };
QString toString(ExitStillOrigin origin); // "player"

struct ExitStill {
    QByteArray bytes;
    ExitStillOrigin origin = ExitStillOrigin::player;
    bool operator==(const ExitStill&) const = default;
};

// Takes a still as JPEG bytes; none when there is nothing to take.
using StillSource = std::function<QCoro::Task<std::optional<QByteArray>>()>;

// The player's own screenshot first; when it gives nothing, is empty or fails, the headless
// engine's still when there is one. None when neither gives bytes.
QCoro::Task<std::optional<ExitStill>> captureExitStill(StillSource headless, StillSource player);

} // namespace kestro
