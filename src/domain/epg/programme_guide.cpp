/*
 * Answers what is on now and next by trying sources in turn: the XMLTV guide, the cached DIYP day,
 * then each DIYP endpoint until one has programmes. A source that fails or knows nothing only
 * passes the question on. The state lives in Core, and each lookup holds its own reference to it,
 * so a lookup still waiting when the guide is destroyed finds it intact. Waiting also means that
 * dispose() can run in between, which is why the disposed flag is read again before the day cache
 * is written.
 */
#include "domain/epg/programme_guide.h"

#include <QHash>
#include <QUrl>

#include "core/logging/file_log_service.h"
#include "core/network/http_client.h"
#include "core/preferences/preferences_store.h"
#include "domain/live/channel_name_normalizer.h"
#include "toolkit/clock.h"

namespace kestro {

using namespace Qt::StringLiterals;

namespace {

const QString kGuideTag = u"EpgService"_s;
constexpr qint64 kMaxDiypAnswerBytes = 1024 * 1024;
// 30 minutes, in microseconds: how long a channel for which no endpoint had programmes goes
// unasked.
constexpr std::int64_t kEmptyEntryLifetimeMicros = 1800LL * 1'000'000;
constexpr std::int64_t kDayMicros = 24LL * 3600 * 1'000'000;

// One channel's DIYP programmes for one day, or the note that no endpoint had any.
struct CachedDay {
    std::vector<EpgProgramme> programmes;
    bool empty = false;
    Timestamp createdAt;

    // Only an empty entry ages: created at 12:00:00, it still holds at exactly 12:30:00 and is
    // expired after that. A day with programmes stays until store() drops it by its date.
    bool isExpired(Timestamp now) const {
        return empty && now.microsSinceEpoch - createdAt.microsSinceEpoch > kEmptyEntryLifetimeMicros;
    }
};

} // namespace

struct ProgrammeGuide::Core {
    Core(std::shared_ptr<PreferencesStore> store, ProgrammeGuideOptions guideOptions)
        : preferences(std::move(store)), options(std::move(guideOptions)),
          guideCache(options.xmltv) {}

    std::shared_ptr<PreferencesStore> preferences;
    ProgrammeGuideOptions options;
    // Built from options.xmltv, so it must stay declared after options: members are initialised in
    // declaration order.
    XmltvGuideCache guideCache;
    std::unique_ptr<HttpClient> diypClient; // made by the first DIYP request
    QHash<QString, CachedDay> dayCache;
    bool disposed = false;

    HttpClient& client() {
        if (!diypClient) {
            HttpClientOptions http;
            http.connectTimeout = std::chrono::seconds(6);
            http.receiveTimeout = std::chrono::seconds(8);
            diypClient = std::make_unique<HttpClient>(std::move(http));
        }
        return *diypClient;
    }

    // A function set in the options wins even when it returns no endpoint; the preferences are not
    // read then.
    std::vector<DiypEndpoint> endpoints() const {
        return options.diypEndpoints ? options.diypEndpoints()
                                     : configuredEndpoints(preferences.get());
    }

    // Lookups only ask for today, so entries of other days than today and yesterday go.
    void store(const QString& key, CachedDay day, Timestamp now) {
        const QString today = DiypEpgParser::queryDate(now);
        const QString yesterday =
            DiypEpgParser::queryDate(Timestamp::fromMicros(now.microsSinceEpoch - kDayMicros));
        // The date is the part after the last "|", so a name that contains the sign itself is
        // still read right: "a|b|2024-05-01" gives "2024-05-01".
        dayCache.removeIf([&](const QHash<QString, CachedDay>::iterator& entry) {
            const QString date = entry.key().section(u'|', -1);
            return date != today && date != yesterday;
        });
        dayCache.insert(key, std::move(day));
    }

    // Static, with its arguments by value, because the coroutine may be resumed after the caller's
    // objects are gone.
    static QCoro::Task<EpgNowNext> fromXmltv(std::shared_ptr<Core> core, QString url,
                                             QString channelName, std::optional<QString> tvgId,
                                             Timestamp now) {
        try {
            QCoro::Task<std::shared_ptr<const XmltvGuideIndex>> finding =
                core->guideCache.guideFor(url, channelName, tvgId);
            const std::shared_ptr<const XmltvGuideIndex> index = co_await std::move(finding);
            // The guide may have been disposed during the wait.
            if (core->disposed || !index)
                co_return EpgNowNext::empty();
            // Without an id from the playlist, the guide cache is asked for one by name; it may
            // have none, and then the name alone has to match.
            if (!tvgId || tvgId->isEmpty()) {
                QCoro::Task<std::optional<QString>> naming =
                    core->guideCache.tvgIdFor(url, channelName);
                tvgId = co_await std::move(naming);
            }
            co_return EpgNowNext::resolve(index->programmesFor(channelName, tvgId), now);
        } catch (...) {
            // The error ends only the XMLTV step: the empty answer below sends nowNext() on to the
            // DIYP sources.
            fileLog().debug(kGuideTag, u"xmltv lookup failed for "_s + url + u": "_s +
                                      describeException(std::current_exception()));
        }
        co_return EpgNowNext::empty();
    }

    static QCoro::Task<std::optional<DiypEpgResult>> fetch(std::shared_ptr<Core> core,
                                                           DiypEndpoint endpoint,
                                                           QString channelName, QString queryDate,
                                                           Timestamp day) {
        try {
            HttpRequest request;
            request.url = QUrl(endpoint.resolve(channelName, queryDate));
            request.maxResponseBytes = kMaxDiypAnswerBytes;
            QCoro::Task<HttpResponse> sending = core->client().send(std::move(request));
            const HttpResponse response = co_await std::move(sending);
            // No body and a failed request both give none, which nowNext() treats like an answer
            // without programmes: it asks the next endpoint.
            if (response.body.isEmpty())
                co_return std::nullopt;
            co_return DiypEpgParser::parse(response.body, day);
        } catch (...) {
            fileLog().debug(kGuideTag, u"no guide from "_s + endpoint.urlTemplate + u" for "_s +
                                      channelName + u": "_s +
                                      describeException(std::current_exception()));
        }
        co_return std::nullopt;
    }
};

ProgrammeGuide::ProgrammeGuide(std::shared_ptr<PreferencesStore> preferences,
                               ProgrammeGuideOptions options)
    : core_(std::make_shared<Core>(std::move(preferences), std::move(options))) {}

ProgrammeGuide::~ProgrammeGuide() {
    // Does nothing when dispose() has already been called.
    dispose();
}

std::vector<DiypEndpoint> ProgrammeGuide::configuredEndpoints(const PreferencesStore* preferences) {
    std::vector<DiypEndpoint> endpoints;
    if (!preferences)
        return endpoints;
    // An unset preference reads as an empty host, which yields no endpoint. The order here is the
    // order in which they are asked.
    if (auto endpoint = DiypEndpoint::first(preferences->getString(DiypEndpoint::kHost1Key).value_or("")))
        endpoints.push_back(*endpoint);
    if (auto endpoint = DiypEndpoint::second(preferences->getString(DiypEndpoint::kHost2Key).value_or("")))
        endpoints.push_back(*endpoint);
    return endpoints;
}

QCoro::Task<EpgNowNext> ProgrammeGuide::nowNext(QString channelName, std::optional<QString> tvgId,
                                                std::optional<QString> guideUrl) {
    // From the first wait on, this object may be gone, so the rest of the lookup goes through the
    // local reference only.
    const std::shared_ptr<Core> core = core_;
    if (core->disposed)
        co_return EpgNowNext::empty();
    // One instant serves the whole lookup, so the date, the expiry check and the final answer
    // agree even when a request runs past midnight.
    const Timestamp now = Clock::instance().now();
    const QString queryDate = DiypEpgParser::queryDate(now);
    const QString nameKey = ChannelNameNormalizer::key(channelName);
    if (nameKey.isEmpty())
        co_return EpgNowNext::empty();
    if (guideUrl && !guideUrl->isEmpty()) {
        QCoro::Task<EpgNowNext> asking = Core::fromXmltv(core, *guideUrl, channelName, tvgId, now);
        const EpgNowNext answer = co_await std::move(asking);
        // A guide that knows the channel but has nothing now or later counts as no answer, and the
        // DIYP sources get their turn.
        if (answer.isNotEmpty())
            co_return answer;
    }
    // Spellings with the same name key share an entry. The date is that of UTC+8, so the key
    // changes at 16:00 UTC: at 16:30 UTC on 1 May it ends in "2024-05-02".
    const QString cacheKey = nameKey + u'|' + queryDate;
    // The whole day is stored and resolved anew for each lookup, so now and next move on without a
    // request. The iterator is used up before the next wait, since a change to the cache could
    // invalidate it.
    if (const auto cached = core->dayCache.constFind(cacheKey);
        cached != core->dayCache.constEnd() && !cached->isExpired(now))
        co_return EpgNowNext::resolve(cached->programmes, now);
    const std::vector<DiypEndpoint> endpoints = core->endpoints();
    // Without a host the user chose, no channel name leaves the machine.
    if (endpoints.empty())
        co_return EpgNowNext::empty();
    const std::optional<Timestamp> day = DiypEpgParser::dayFromQueryDate(queryDate);
    for (const DiypEndpoint& endpoint : endpoints) {
        QCoro::Task<std::optional<DiypEpgResult>> fetching =
            Core::fetch(core, endpoint, channelName, queryDate, day.value_or(now));
        const std::optional<DiypEpgResult> result = co_await std::move(fetching);
        if (result && !result->programmes.empty()) {
            if (!core->disposed)
                core->store(cacheKey, CachedDay{result->programmes, false, now}, now);
            co_return EpgNowNext::resolve(result->programmes, now);
        }
    }
    // Reached once every endpoint was asked in vain, whether by failure or by an empty answer. A
    // lookup without endpoints returned earlier and stored nothing, so it does not delay the first
    // request after a host is set.
    if (!core->disposed)
        core->store(cacheKey, CachedDay{{}, true, now}, now);
    co_return EpgNowNext::empty();
}

void ProgrammeGuide::registerChannels(const QString& epgUrl, std::vector<GuideChannel> channels) {
    if (core_->disposed || epgUrl.isEmpty())
        return;
    core_->guideCache.addChannels(epgUrl, std::move(channels));
}

void ProgrammeGuide::dispose() {
    if (core_->disposed)
        return;
    // Set first: a lookup that resumes later sees it and leaves the cleared cache empty.
    core_->disposed = true;
    core_->dayCache.clear();
    core_->guideCache.dispose();
    // Running DIYP requests finish; later ones fail.
    if (core_->diypClient)
        core_->diypClient->close(false);
}

} // namespace kestro
