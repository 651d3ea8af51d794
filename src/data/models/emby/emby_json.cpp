#include "data/models/emby/emby_json.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>

#include "core/formatting/iso_date_time.h"

namespace kestro {

namespace {

using EmbyJson = nlohmann::ordered_json;

// Deeper answers are refused: no record of a media server nests near this far.
constexpr std::size_t kMaxDepth = 64;
// The tree and the builder's stacks may take this many bytes per byte of the answer, and a
// small answer this many in all: with the answer's own bytes and what the heap keeps beside
// its blocks, a read holds at most 8 times the answer.
constexpr std::size_t kBytesPerByte = 6;
constexpr std::size_t kSmallAnswerBytes = 64 * 1024;
// What the heap takes for a block: the asked size, its header and the rounding to 16.
constexpr std::size_t heapBlock(std::size_t bytes) {
    return bytes == 0 ? 0 : (bytes + sizeof(std::size_t) + 15) / 16 * 16;
}

// nlohmann's reading events built into its tree: values wait on a stack until their array or
// object ends, which then takes them all over at once. A key given twice keeps its first place
// and its last value, as nlohmann's builder does; a hash index over the object's keys finds it,
// so a wide object costs no more per key than a narrow one. The builder counts what the tree
// and its stacks take from the heap and refuses a document that would take more than its
// budget, or that nests deeper than kMaxDepth; `refusal()` then says which.
class EmbyJsonBuilder {
public:
    using number_integer_t = EmbyJson::number_integer_t;
    using number_unsigned_t = EmbyJson::number_unsigned_t;
    using number_float_t = EmbyJson::number_float_t;
    using string_t = EmbyJson::string_t;
    using binary_t = EmbyJson::binary_t;

    explicit EmbyJsonBuilder(std::size_t documentBytes)
        : budget_(std::max(documentBytes * kBytesPerByte, kSmallAnswerBytes)) {}

    bool null() { return push(nullptr); }
    bool boolean(bool value) { return push(value); }
    bool number_integer(number_integer_t value) { return push(value); }
    bool number_unsigned(number_unsigned_t value) { return push(value); }
    bool number_float(number_float_t value, const string_t&) { return push(value); }
    // The lexer clears its buffer before each token, so the text can be taken.
    bool string(string_t& value) {
        treeBytes_ += heapBlock(sizeof(string_t)) + textBytes(value);
        return push(std::move(value));
    }
    bool binary(binary_t& value) {
        treeBytes_ += heapBlock(sizeof(binary_t)) + heapBlock(value.capacity());
        return push(std::move(value));
    }
    bool key(string_t& value) {
        treeBytes_ += textBytes(value);
        keys_.push_back(std::move(value));
        return true;
    }
    bool start_object(std::size_t) { return opening(); }
    bool end_object() {
        const Open open = closing();
        const std::size_t count = values_.size() - open.values;
        EmbyJson object = EmbyJson::object();
        auto& members = object.get_ref<EmbyJson::object_t&>();
        members.reserve(count);
        indexKeys(count);
        auto name = keys_.begin() + static_cast<std::ptrdiff_t>(open.keys);
        for (auto value = values_.begin() + static_cast<std::ptrdiff_t>(open.values);
             value != values_.end(); ++value, ++name) {
            std::uint32_t& slot = slotOf(*name, members);
            if (slot != kEmptySlot) {
                members.begin()[slot].second = std::move(*value);
            } else {
                slot = static_cast<std::uint32_t>(members.size());
                members.emplace_back(std::move(*name), std::move(*value));
            }
        }
        keys_.resize(open.keys);
        treeBytes_ += heapBlock(sizeof(EmbyJson::object_t)) +
                      heapBlock(members.capacity() * sizeof(EmbyJson::object_t::value_type));
        return close(open.values, std::move(object));
    }
    bool start_array(std::size_t) { return opening(); }
    bool end_array() {
        const Open open = closing();
        EmbyJson array = EmbyJson::array();
        auto& elements = array.get_ref<EmbyJson::array_t&>();
        elements.reserve(values_.size() - open.values);
        std::move(values_.begin() + static_cast<std::ptrdiff_t>(open.values), values_.end(),
                  std::back_inserter(elements));
        treeBytes_ += heapBlock(sizeof(EmbyJson::array_t)) +
                      heapBlock(elements.capacity() * sizeof(EmbyJson));
        return close(open.values, std::move(array));
    }
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

    EmbyJson takeRoot() { return std::move(values_.front()); }
    // Why the document was refused though it may be JSON; empty when it was not.
    const QString& refusal() const { return refusal_; }

private:
    struct Open {
        std::size_t values;
        std::size_t keys;
    };
    static constexpr std::uint32_t kEmptySlot = std::numeric_limits<std::uint32_t>::max();

    static std::size_t textBytes(const std::string& text) {
        // Texts up to this long sit inside the string itself.
        constexpr std::size_t kInline = 15;
        return text.capacity() > kInline ? heapBlock(text.capacity() + 1) : 0;
    }

    bool opening() {
        if (open_.size() == kMaxDepth) {
            refusal_ = QStringLiteral("nests deeper than %1 levels").arg(kMaxDepth);
            return false;
        }
        open_.push_back({values_.size(), keys_.size()});
        return true;
    }
    Open closing() {
        const Open open = open_.back();
        open_.pop_back();
        return open;
    }
    template <typename Value> bool push(Value&& value) {
        values_.emplace_back(std::forward<Value>(value));
        return withinBudget();
    }
    bool close(std::size_t first, EmbyJson&& container) {
        values_.resize(first);
        values_.push_back(std::move(container));
        return withinBudget();
    }

    // An index of `count` keys: a power of two at least twice as large, all slots empty.
    void indexKeys(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        index_.assign(size, kEmptySlot);
    }
    // The index slot of `name`: the member's place when the object has it, else the empty slot
    // it takes.
    std::uint32_t& slotOf(const std::string& name, const EmbyJson::object_t& members) {
        const std::size_t mask = index_.size() - 1;
        std::size_t at = std::hash<std::string_view>{}(name)&mask;
        while (index_[at] != kEmptySlot && members.begin()[index_[at]].first != name)
            at = (at + 1) & mask;
        return index_[at];
    }

    bool withinBudget() {
        // Both stacks are deques: they grow by blocks and never copy what they hold.
        const std::size_t held = treeBytes_ + values_.size() * sizeof(EmbyJson) +
                                 keys_.size() * sizeof(std::string) +
                                 index_.capacity() * sizeof(std::uint32_t);
        if (held <= budget_)
            return true;
        refusal_ =
            QStringLiteral("would take more than %1 times its size in memory").arg(kBytesPerByte);
        return false;
    }

    std::size_t budget_;
    std::size_t treeBytes_ = 0;
    std::deque<EmbyJson> values_;
    std::deque<std::string> keys_;
    std::vector<Open> open_;
    std::vector<std::uint32_t> index_;
    QString refusal_;
};

} // namespace

std::optional<nlohmann::ordered_json> parseEmbyJson(const char* begin, const char* end,
                                                    const QString& document) {
    EmbyJsonBuilder builder(static_cast<std::size_t>(end - begin));
    if (EmbyJson::sax_parse(begin, end, &builder))
        return builder.takeRoot();
    if (!builder.refusal().isEmpty())
        throw MediaServerFormatError(document + u' ' + builder.refusal());
    return std::nullopt;
}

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
