#include "domain/media/media_person.h"

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

QString MediaPerson::toString() const {
    return recordText("MediaPerson",
                      {QStringLiteral("id: ") + text(id), QStringLiteral("name: ") + text(name),
                       QStringLiteral("role: ") + text(role), QStringLiteral("kind: ") + text(kind),
                       QStringLiteral("imageUrl: ") + urlText(imageUrl)});
}

nlohmann::ordered_json MediaPerson::toJson() const {
    Json j = Json::object();
    j["id"] = json(id);
    j["name"] = json(name);
    j["role"] = json(role);
    j["kind"] = json(kind);
    j["imageUrl"] = json(imageUrl);
    return j;
}

size_t qHash(const MediaPerson& person, size_t seed) {
    return ValueHash("MediaPerson", seed)
        .add(person.id)
        .add(person.name)
        .add(person.role)
        .add(person.kind)
        .add(person.imageUrl)
        .value();
}

} // namespace kestro
