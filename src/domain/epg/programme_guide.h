#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/epg/diyp.h"
#include "domain/epg/epg_service.h"
#include "domain/epg/xmltv/xmltv_guide_cache.h"

namespace kestro {

class PreferencesStore;

struct ProgrammeGuideOptions {
    XmltvSourceOptions xmltv;
    // The DIYP endpoints to ask, in order, read at each lookup; unset: the two built-in ones
    // whose hosts the preferences name.
    std::function<std::vector<DiypEndpoint>()> diypEndpoints;
};

// The programme guide of the run: the playlist's XMLTV guide first, then the DIYP endpoints,
// whose answers are kept per channel and day.
class ProgrammeGuide final : public EpgService {
public:
    // Makes no client, worker or file: they come with the first lookup.
    explicit ProgrammeGuide(std::shared_ptr<PreferencesStore> preferences,
                            ProgrammeGuideOptions options = {});
    ~ProgrammeGuide() override;

    QCoro::Task<EpgNowNext> nowNext(QString channelName, std::optional<QString> tvgId,
                                    std::optional<QString> guideUrl) override;
    void registerChannels(const QString& epgUrl, std::vector<GuideChannel> channels) override;
    void dispose() override;

    // The endpoints the preferences name; none while their hosts are empty.
    static std::vector<DiypEndpoint> configuredEndpoints(const PreferencesStore* preferences);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace kestro
