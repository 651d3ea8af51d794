#include "domain/media/media_marker.h"

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

QString MediaMarker::toString() const {
    return recordText("MediaMarker", {QStringLiteral("position: ") + text(position),
                                      QStringLiteral("endPosition: ") + text(endPosition),
                                      QStringLiteral("kind: ") + text(kind),
                                      QStringLiteral("label: ") + text(label),
                                      QStringLiteral("index: ") + text(index)});
}

nlohmann::ordered_json MediaMarker::toJson() const {
    Json j = Json::object();
    j["position"] = json(position);
    j["endPosition"] = json(endPosition);
    j["kind"] = json(kind);
    j["label"] = json(label);
    j["index"] = json(index);
    return j;
}

size_t qHash(const MediaMarker& marker, size_t seed) {
    return ValueHash("MediaMarker", seed)
        .add(marker.position)
        .add(marker.endPosition)
        .add(marker.kind)
        .add(marker.label)
        .add(marker.index)
        .value();
}

} // namespace kestro
