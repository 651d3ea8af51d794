#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

#include "domain/media/media_item.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One entry per series: each keeps the place of its first episode and shows its most
// recently played one. Items of no series stay as they are.
std::vector<MediaItem> collapseResumeBySeries(const std::vector<MediaItem>& items);
// The latest time each series was watched (played or resumed) in the recent episodes.
QHash<QString, Timestamp> seriesActivityOf(const std::vector<MediaItem>& recent);
// The series whose recent episodes were all only opened, none watched.
QSet<QString> seriesOnlyOpenedIn(const std::vector<MediaItem>& recent);
// The continue-watching row: resume items moved on to their series' next episode when the
// series was watched since, next-up items of series not yet shown, newest first.
std::vector<MediaItem> mergeResumeAndNextUp(const std::vector<MediaItem>& nextUp,
                                            const QSet<QString>& openedOnly,
                                            const std::vector<MediaItem>& resume,
                                            const QHash<QString, Timestamp>& activity,
                                            int limit = 12);

} // namespace kestro
