#pragma once

#include <QCoroTask>
#include <QString>
#include <stdexcept>

#include "data/models/media_source.h"
#include "domain/epg/live_open.h"

namespace kestro {

class ProviderContainer;

// The error an IPTV open ends with while live TV is not part of the build.
class LiveTvMissingError : public std::runtime_error {
public:
    LiveTvMissingError() : std::runtime_error("Live TV is not in this build") {}
};

// The message a failed open shows; none for a cancelled one.
std::optional<QString> liveOpenFailureText(const LiveOpenFailed& failed);

// Opens an IPTV source from the home grid: the progress dialog while the loader works (closing
// it cancels), then the live player with the channels registered with the guide, or a snack
// bar saying what failed. A cancelled open says nothing.
QCoro::Task<> openIptvSource(ProviderContainer& container, MediaSource source);

} // namespace kestro
