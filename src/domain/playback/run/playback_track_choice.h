#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/media/playback_handle.h"
#include "domain/playback/player_media_item.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PlaybackRun;
class SidecarLoad;

// The automatic audio and subtitle choice of each file that starts, and the subtitle files it
// brings in: the external files a server's handle lists, the files beside a finished download
// and the sidecars streamed from the video's folder; copies of another video's sidecars are
// taken out of the engine again. Each pass has a generation; a newer pass, a close or a new file makes
// the old one stop at its next step. Its state is the run's TrackChoiceState.
class PlaybackTrackChoice {
public:
    explicit PlaybackTrackChoice(PlaybackRun& run) : run_(run) {}

    // The viewer's earlier pick (kept by the subtitle holder), else the server's default from
    // the handle, else the preferred language over the embedded and streamed tracks.
    QCoro::Task<> applySmartSubtitle();
    // Picks the audio track for the file that started, once its tracks are listed (2 s at most)
    // and the decoder knowledge is in; a newer choice or the run's end stops it.
    QCoro::Task<> applySmartAudioTrack();
    // The same stream opened anew: the viewer's subtitle pick carries over and both choices
    // run again.
    void chooseAgain();
    // Image subtitles count only where the engine draws them.
    static bool isSubtitleUsable(const SubtitleTrackInfo& track);
    // The stem of the playing file's name, for matching sidecar subtitles.
    QString playingFileStem() const;
    // Stops the streamed sidecars of the current file; answers the stopped load, if any.
    std::shared_ptr<SidecarLoad> retireStreamingSidecars();
    // Each position of the engine: the first playback start and the late-switch window.
    void onPosition(std::chrono::microseconds position);

private:
    // The subtitle files beside the item's finished download, loaded while `current` holds.
    QCoro::Task<> loadLocalSubtitles(PlayerMediaItem item, std::function<bool()> current);
    // Answers whether the pass is still current after loading.
    QCoro::Task<bool> loadHandleExternalSubtitles(PlaybackHandle handle,
                                                  std::function<bool()> current);
    QCoro::Task<std::shared_ptr<SidecarLoad>>
    startStreamingSidecars(PlayerMediaItem item, std::optional<qint64> epoch, int generation,
                           QString preferredLanguage);
    QCoro::Task<> removeStraySidecars(std::shared_ptr<SidecarLoad> old,
                                      std::optional<qint64> epoch, int generation);
    QCoro::Task<> removeStraySidecarTracks(std::function<bool()> current, QSet<QString> kept);
    // The run is live, the pass current, the lease held and the media the same.
    std::function<bool()> sidecarPassCurrent(std::optional<qint64> epoch, int generation) const;

    PlaybackRun& run_;
};

} // namespace kestro
