#include "domain/playback/run/playback_run.h"

#include "domain/playback/run/player_session.h"

namespace kestro {

PlaybackRun::PlaybackRun(PlaybackRunView& view, const PlaybackRunServices& services)
    : view_(view), services_(services), reports_(std::make_unique<PlaybackReports>(*this)) {}

PlaybackRun::~PlaybackRun() = default;

bool PlaybackRun::holdsLease() const { return services_.session && services_.session->holds(lease); }

} // namespace kestro
