/*
 * Gives a set of artwork URLs its text, JSON and hash forms, each walking the members in
 * declaration order through the shared media_forms helpers. A new member has to be added to all
 * three by hand.
 */
#include "domain/media/media_image_set.h"

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

QString MediaImageSet::toString() const {
    return recordText("MediaImageSet", {QStringLiteral("posterUrl: ") + urlText(posterUrl),
                                        QStringLiteral("backdropUrl: ") + urlText(backdropUrl),
                                        QStringLiteral("thumbUrl: ") + urlText(thumbUrl),
                                        QStringLiteral("logoUrl: ") + urlText(logoUrl),
                                        QStringLiteral("bannerUrl: ") + urlText(bannerUrl),
                                        QStringLiteral("extra: ") + text(extra)});
}

// ordered_json keeps insertion order, so the order of these assignments is the key order of the
// output. All six keys are assigned whatever the set holds.
nlohmann::ordered_json MediaImageSet::toJson() const {
    Json j = Json::object();
    j["posterUrl"] = json(posterUrl);
    j["backdropUrl"] = json(backdropUrl);
    j["thumbUrl"] = json(thumbUrl);
    j["logoUrl"] = json(logoUrl);
    j["bannerUrl"] = json(bannerUrl);
    j["extra"] = json(extra);
    return j;
}

// Covers the same members as the defaulted operator==.
size_t qHash(const MediaImageSet& images, size_t seed) {
    return ValueHash("MediaImageSet", seed)
        .add(images.posterUrl)
        .add(images.backdropUrl)
        .add(images.thumbUrl)
        .add(images.logoUrl)
        .add(images.bannerUrl)
        .add(images.extra)
        .value();
}

} // namespace kestro
