#pragma once

#include <QCoroTask>
#include <QString>

namespace kestro {

class AppDatabase;

// The outcome of one scrub run.
struct SideChannelScrubResult {
    // The database was scrubbed before; nothing was looked at.
    bool alreadyDone = false;
    // media_refs rows changed.
    qint64 mediaRefs = 0;
    // downloads rows changed.
    qint64 downloads = 0;

    bool operator==(const SideChannelScrubResult&) const = default;
    // "SideChannelScrubResult(alreadyDone)" or "SideChannelScrubResult(mediaRefs: 1, downloads:
    // 0)".
    QString toString() const;
};

// Removes credentials left in side channels of one database (thumbnail URLs stored with media
// references, stored download error texts), once per database. A database it changed is
// marked for a VACUUM so that the old values leave the file's free pages too.
class SideChannelScrub {
public:
    // `clock` stamps the done marker; nullptr reads the process clock.
    explicit SideChannelScrub(AppDatabase& db);

    // One transaction: either the changes and the done marker land together or neither does.
    // A failure rolls back and propagates.
    QCoro::Task<SideChannelScrubResult> run();

private:
    AppDatabase& db_;
};

} // namespace kestro
