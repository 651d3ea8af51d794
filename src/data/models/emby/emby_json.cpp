#include "data/models/emby/emby_json.h"

#include <string_view>

#include "core/formatting/iso_date_time.h"

namespace kestro {

QString jsonTypeName(const nlohmann::ordered_json* value) {
    return value ? QString::fromLatin1(value->type_name()) : QStringLiteral("null");
}

EmbyJsonObject::EmbyJsonObject(const nlohmann::ordered_json& value, const char* record)
    : value_(value), record_(record) {
    if (!value.is_object()) {
        throw MediaServerFormatError(QLatin1String(record) +
                                     QStringLiteral(": expected an object, got ") +
                                     jsonTypeName(&value));
    }
}

void EmbyJsonObject::refuse(const char* key, const char* expected,
                            const nlohmann::ordered_json& found) const {
    throw MediaServerFormatError(QLatin1String(record_) + QStringLiteral(" \"") +
                                 QLatin1String(key) + QStringLiteral("\": expected ") +
                                 QLatin1String(expected) + QStringLiteral(", got ") +
                                 jsonTypeName(&found));
}

const nlohmann::ordered_json* EmbyJsonObject::find(const char* key) const {
    // The object keeps its keys in a list; comparing lengths first passes most of them by.
    const std::string_view wanted(key);
    for (const auto& [name, value] : value_.get_ref<const nlohmann::ordered_json::object_t&>()) {
        if (name.size() == wanted.size() && name == wanted)
            return value.is_null() ? nullptr : &value;
    }
    return nullptr;
}

std::optional<QString> EmbyJsonObject::text(const char* key) const {
    const auto* value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        refuse(key, "string", *value);
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<qint64> EmbyJsonObject::integer(const char* key) const {
    const auto* value = find(key);
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            refuse(key, "integer", *value);
        return static_cast<qint64>(u);
    }
    if (!value->is_number_integer())
        refuse(key, "integer", *value);
    return value->get<qint64>();
}

std::optional<int> EmbyJsonObject::integer32(const char* key) const {
    const std::optional<qint64> wide = integer(key);
    if (!wide)
        return std::nullopt;
    if (*wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        refuse(key, "32-bit integer", *find(key));
    return static_cast<int>(*wide);
}

std::optional<double> EmbyJsonObject::number(const char* key) const {
    const auto* value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        refuse(key, "number", *value);
    return value->get<double>();
}

std::optional<bool> EmbyJsonObject::flag(const char* key) const {
    const auto* value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        refuse(key, "boolean", *value);
    return value->get<bool>();
}

const nlohmann::ordered_json* EmbyJsonObject::object(const char* key) const {
    const auto* value = find(key);
    if (value && !value->is_object())
        refuse(key, "object", *value);
    return value;
}

const nlohmann::ordered_json* EmbyJsonObject::array(const char* key) const {
    const auto* value = find(key);
    if (value && !value->is_array())
        refuse(key, "array", *value);
    return value;
}

std::optional<QStringList> EmbyJsonObject::texts(const char* key) const {
    const auto* list = array(key);
    if (!list)
        return std::nullopt;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(list->size()));
    for (const auto& element : *list) {
        if (!element.is_string())
            refuse(key, "array of strings", element);
        texts.append(QString::fromStdString(element.get_ref<const std::string&>()));
    }
    return texts;
}

nlohmann::ordered_json embyJson(const QString& value) {
    return value.toStdString();
}
nlohmann::ordered_json embyJson(bool value) {
    return value;
}
nlohmann::ordered_json embyJson(int value) {
    return value;
}
nlohmann::ordered_json embyJson(qint64 value) {
    return value;
}
nlohmann::ordered_json embyJson(double value) {
    return value;
}
nlohmann::ordered_json embyJson(const Timestamp& value) {
    return formatIsoDateTime(value).toStdString();
}
nlohmann::ordered_json embyJson(const QStringList& value) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& text : value)
        list.push_back(text.toStdString());
    return list;
}
nlohmann::ordered_json embyJson(const std::map<QString, QString>& value) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [key, text] : value)
        map[key.toStdString()] = text.toStdString();
    return map;
}

QString embyText(const QString& value) {
    return value;
}
QString embyText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString embyText(int value) {
    return QString::number(value);
}
QString embyText(qint64 value) {
    return QString::number(value);
}
QString embyText(double value) {
    return QString::number(value);
}
QString embyText(const Timestamp& value) {
    return formatDateTimeText(value);
}
QString embyText(const QStringList& value) {
    return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
}
QString embyText(const std::map<QString, QString>& value) {
    QStringList parts;
    for (const auto& [key, text] : value)
        parts.append(key + QStringLiteral(": ") + text);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

size_t embyHash(const nlohmann::ordered_json& form, size_t seed) {
    return qHash(QByteArray::fromStdString(form.dump()), seed);
}

} // namespace kestro
