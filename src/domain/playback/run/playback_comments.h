#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kestro {

class PlaybackRun;
class PlayerMediaItem;

// Whether the item's kind gets bullet comments: an episode, or a film with a production year.
bool danmakuEligible(const PlayerMediaItem& item);
// The item's metadata as the comment service reads it; empty without any.
QVariantMap danmakuMetadataOf(const PlayerMediaItem& item);

// The bullet comments of the run's item: cleared when an item comes, loaded after the page's
// first open, after every switch and when the viewer switches them on; the count shows once a
// load found an episode. Without the run's comment service it does nothing.
class PlaybackComments {
public:
    explicit PlaybackComments(PlaybackRun& run) : run_(run) {}

    void clear();
    // The page's first open that played: the first call loads, later ones (retries) do not.
    void afterFirstOpen();
    // A switch to another item opened it.
    void afterSwitch();
    // The comments switch moved; on from off, with no load tried for the item and none
    // running, loads.
    void switched(bool wasOn, bool isOn);
    // Loads the item's comments when they are on: an eligible item asks the servers, another
    // is marked skipped.
    QCoro::Task<> load();

    // The item's media-ref id, none without a source id or a path.
    std::optional<QString> mediaRefId() const;
    bool requested() const { return requested_; }

private:
    PlaybackRun& run_;
    bool requested_ = false;
};

} // namespace kestro
