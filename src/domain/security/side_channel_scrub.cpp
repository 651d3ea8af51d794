#include "domain/security/side_channel_scrub.h"

#include "data/database/app_database.h"
#include "data/database/app_meta_store.h"
#include "data/database/daos/download_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "toolkit/clock.h"

namespace kestro {

QString SideChannelScrubResult::toString() const {
    if (alreadyDone)
        return QStringLiteral("SideChannelScrubResult(alreadyDone)");
    return QStringLiteral("SideChannelScrubResult(mediaRefs: %1, downloads: %2)")
        .arg(mediaRefs)
        .arg(downloads);
}

SideChannelScrub::SideChannelScrub(AppDatabase& db) : db_(db) {}

QCoro::Task<SideChannelScrubResult> SideChannelScrub::run() {
    // The DAOs are made on this thread; the body only uses them on the connection thread.
    const MediaRefDao& mediaRefs = db_.mediaRefDao();
    const DownloadDao& downloads = db_.downloadDao();
    const AppMetaStore meta(db_);
    const Clock& clock = Clock::instance();
    auto body = [&mediaRefs, &downloads, meta, &clock](DbConnection& c) {
        SideChannelScrubResult result;
        if (meta.read(c, QString::fromLatin1(AppMetaStore::kScrubV1Done))) {
            result.alreadyDone = true;
            return result;
        }
        result.mediaRefs = mediaRefs.scrubStoredUrlCredentials(c);
        result.downloads = downloads.scrubErrorTexts(c);
        if (result.mediaRefs + result.downloads > 0)
            meta.write(c, QString::fromLatin1(AppMetaStore::kVacuumPending), QStringLiteral("1"));
        meta.write(c, QString::fromLatin1(AppMetaStore::kScrubV1Done),
                   clock.now().toUtc().toIso8601());
        return result;
    };
    const SideChannelScrubResult result = co_await db_.transaction(std::move(body));
    co_return result;
}

} // namespace kestro
