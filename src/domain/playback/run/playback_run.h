#pragma once

#include "domain/playback/run/playback_run_states.h"
#include "domain/playback/run/playback_run_view.h"

namespace kestro {

// One opened item's run over the player session: it holds the state of each concern and
// talks back to its screen only through the view.
class PlaybackRun {
public:
    explicit PlaybackRun(PlaybackRunView& view) : view_(view) {}
    PlaybackRun(const PlaybackRun&) = delete;
    PlaybackRun& operator=(const PlaybackRun&) = delete;

    PlaybackRunView& view() const { return view_; }

    OpenState open;
    RecoveryState recovery;
    ResumeState resume;
    ReportState report;
    TrackChoiceState trackChoice;

private:
    PlaybackRunView& view_;
};

} // namespace kestro
