/*
 * Converts between libmpv's C node trees and JSON-like values in both directions. Trees built here
 * come from the C heap and are freed by releaseContents, while nodes filled by libmpv go back to
 * it through MpvNodeResult; the two ways must not be mixed. Building relies on one order
 * throughout: a block is attached to its parent before the next allocation, and a count is set
 * only after its arrays exist. A failure at any step therefore leaves a tree that can be released.
 */
#include "mpv/mpv_node.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "mpv/mpv.h"

namespace kestro::velune {

namespace {

// Going through QString replaces malformed bytes; kept as they are, they would make a later JSON
// dump throw by default.
std::string textOf(const char* utf8) {
    return QString::fromUtf8(utf8).toStdString();
}

// Zero-filled, as libmpv expects of every node, list and argument block it reads.
template <typename T> T* zeroed(std::size_t count = 1) {
    // calloc may answer null for zero elements, which would look like a failure below. An empty
    // list thus has null arrays and a count of 0.
    if (count == 0)
        return nullptr;
    // Zero is also MPV_FORMAT_NONE, so a fresh node already reads as empty.
    void* block = std::calloc(count, sizeof(T));
    if (!block)
        throw std::bad_alloc();
    return static_cast<T*>(block);
}

char* copyText(const std::string& text) {
    // The extra byte stays zero and ends the string: "abc" takes 4 bytes, and an empty text still
    // gets a block of its own.
    char* copy = zeroed<char>(text.size() + 1);
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

// Releases what we allocated inside a node. Zero-filled parts hold nothing, so a tree that a
// failed allocation left half built is released the same way.
void releaseContents(mpv_node& node) {
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        std::free(node.u.string);
        break;
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP:
        if (mpv_node_list* list = node.u.list) {
            // Children go before the arrays that hold them. Keys not yet copied are null, which
            // free ignores.
            for (int i = 0; i < list->num; ++i) {
                releaseContents(list->values[i]);
                if (list->keys)
                    std::free(list->keys[i]);
            }
            std::free(list->values);
            std::free(list->keys);
            std::free(list);
        }
        break;
    case MPV_FORMAT_BYTE_ARRAY:
        if (mpv_byte_array* bytes = node.u.ba) {
            std::free(bytes->data);
            std::free(bytes);
        }
        break;
    // Flags, integers and doubles sit in the node itself and have nothing to free.
    default:
        break;
    }
    // Cleared so that releasing the node again frees nothing.
    node.u = {};
    node.format = MPV_FORMAT_NONE;
}

// libmpv counts entries in an int, so 2147483648 entries throw instead of wrapping to a negative
// count.
int checkedCount(std::size_t size) {
    if (size > std::size_t(std::numeric_limits<int>::max()))
        throw std::length_error("too many entries for a libmpv node list");
    return int(size);
}

// Expects a zero-filled node. When it throws, the partly built tree stays in place and the caller
// releases it.
void fill(mpv_node& node, const MpvValue& value) {
    switch (value.type()) {
    case MpvValue::value_t::boolean:
        node.format = MPV_FORMAT_FLAG;
        node.u.flag = value.get<bool>() ? 1 : 0;
        break;
    case MpvValue::value_t::number_integer:
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = value.get<std::int64_t>();
        break;
    case MpvValue::value_t::number_unsigned: {
        const auto unsignedValue = value.get<std::uint64_t>();
        // 9223372036854775807 still fits; one more would turn negative in the cast, so it throws.
        if (unsignedValue > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw std::out_of_range("integer too large for a libmpv int64 node");
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = std::int64_t(unsignedValue);
        break;
    }
    case MpvValue::value_t::number_float:
        node.format = MPV_FORMAT_DOUBLE;
        node.u.double_ = value.get<double>();
        break;
    case MpvValue::value_t::string:
        // Copied before the format is set: if the copy fails, the node still reads as none.
        node.u.string = copyText(value.get_ref<const std::string&>());
        node.format = MPV_FORMAT_STRING;
        break;
    case MpvValue::value_t::array:
    case MpvValue::value_t::object: {
        const bool isMap = value.is_object();
        const int count = checkedCount(value.size());
        mpv_node_list* list = zeroed<mpv_node_list>();
        node.u.list = list;
        node.format = isMap ? MPV_FORMAT_NODE_MAP : MPV_FORMAT_NODE_ARRAY;
        list->values = zeroed<mpv_node>(std::size_t(count));
        if (isMap)
            list->keys = zeroed<char*>(std::size_t(count));
        // From here release walks all entries. If copying "b" of ["a", "b"] fails, entry 0 is
        // freed and entry 1 is still none.
        list->num = count;
        int i = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++i) {
            // Only object iterators have a key; asking an array iterator for one throws.
            if (isMap)
                list->keys[i] = copyText(it.key());
            fill(list->values[i], *it);
        }
        break;
    }
    case MpvValue::value_t::binary: {
        const auto& bytes = value.get_binary();
        mpv_byte_array* array = zeroed<mpv_byte_array>();
        node.u.ba = array;
        node.format = MPV_FORMAT_BYTE_ARRAY;
        array->data = zeroed<unsigned char>(bytes.size());
        // Empty input leaves `data` null, which must not reach memcpy.
        if (!bytes.empty())
            std::memcpy(array->data, bytes.data(), bytes.size());
        array->size = bytes.size();
        break;
    }
    case MpvValue::value_t::null:
    case MpvValue::value_t::discarded:
        node.format = MPV_FORMAT_NONE;
        break;
    }
}

} // namespace

MpvValue mpvNodeToValue(const mpv_node& node) {
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return node.u.string ? MpvValue(textOf(node.u.string)) : MpvValue();
    case MPV_FORMAT_FLAG:
        return MpvValue(node.u.flag != 0);
    case MPV_FORMAT_INT64:
        return MpvValue(std::int64_t(node.u.int64));
    case MPV_FORMAT_DOUBLE:
        return MpvValue(node.u.double_);
    case MPV_FORMAT_NODE_ARRAY: {
        // Made an array explicitly, as a default value would read as null when the list is empty.
        MpvValue array = MpvValue::array();
        if (const mpv_node_list* list = node.u.list) {
            for (int i = 0; i < list->num; ++i)
                array.push_back(mpvNodeToValue(list->values[i]));
        }
        return array;
    }
    case MPV_FORMAT_NODE_MAP: {
        MpvValue map = MpvValue::object();
        if (const mpv_node_list* list = node.u.list) {
            for (int i = 0; i < list->num; ++i) {
                const char* key = list->keys ? list->keys[i] : nullptr;
                // A repeated key keeps its first position but takes the last value: a=1, b=2, a=3
                // gives a=3, b=2.
                map[key ? textOf(key) : std::string()] = mpvNodeToValue(list->values[i]);
            }
        }
        return map;
    }
    case MPV_FORMAT_BYTE_ARRAY: {
        MpvValue::binary_t::container_type bytes;
        if (const mpv_byte_array* array = node.u.ba; array && array->data) {
            const auto* data = static_cast<const std::uint8_t*>(array->data);
            bytes.assign(data, data + array->size);
        }
        // A bare byte vector would become an array of numbers.
        return MpvValue::binary(std::move(bytes));
    }
    default:
        return MpvValue();
    }
}

// The destructor does not run when a constructor throws, so the catch block has to release the
// tree itself.
MpvNodeTree::MpvNodeTree(const MpvValue& value) : node_(zeroed<mpv_node>()) {
    try {
        fill(*node_, value);
    } catch (...) {
        releaseContents(*node_);
        std::free(node_);
        node_ = nullptr;
        throw;
    }
}

// `tree` is already a complete object here, so its destructor cleans up if a later allocation
// throws.
MpvNodeTree MpvNodeTree::stringList(const QStringList& values) {
    MpvNodeTree tree;
    tree.node_ = zeroed<mpv_node>();
    mpv_node_list* list = zeroed<mpv_node_list>();
    tree.node_->u.list = list;
    tree.node_->format = MPV_FORMAT_NODE_ARRAY;
    list->values = zeroed<mpv_node>(std::size_t(values.size()));
    list->num = checkedCount(std::size_t(values.size()));
    for (int i = 0; i < list->num; ++i) {
        list->values[i].u.string = copyText(values[i].toStdString());
        list->values[i].format = MPV_FORMAT_STRING;
    }
    return tree;
}

// Unlike a tree built from an object value, this keeps repeated keys, each as its own entry in the
// given order.
MpvNodeTree MpvNodeTree::stringMap(const std::vector<std::pair<QString, QString>>& entries) {
    MpvNodeTree tree;
    tree.node_ = zeroed<mpv_node>();
    mpv_node_list* list = zeroed<mpv_node_list>();
    tree.node_->u.list = list;
    tree.node_->format = MPV_FORMAT_NODE_MAP;
    list->values = zeroed<mpv_node>(entries.size());
    list->keys = zeroed<char*>(entries.size());
    list->num = checkedCount(entries.size());
    for (int i = 0; i < list->num; ++i) {
        list->keys[i] = copyText(entries[std::size_t(i)].first.toStdString());
        list->values[i].u.string = copyText(entries[std::size_t(i)].second.toStdString());
        list->values[i].format = MPV_FORMAT_STRING;
    }
    return tree;
}

MpvNodeTree& MpvNodeTree::operator=(MpvNodeTree&& other) noexcept {
    // Without this check, assigning a tree to itself would free it and leave it null.
    if (this != &other) {
        // Takes the old tree and frees it at the end of this block, after the new one is in place.
        MpvNodeTree released(std::move(*this));
        node_ = std::exchange(other.node_, nullptr);
    }
    return *this;
}

MpvNodeTree::~MpvNodeTree() {
    // Null after a move, when another tree owns the node.
    if (node_) {
        releaseContents(*node_);
        std::free(node_);
    }
}

// A node libmpv never filled is still none and needs no call. The MPV object is held by reference,
// so it must outlive this result.
MpvNodeResult::~MpvNodeResult() {
    if (node_.format != MPV_FORMAT_NONE)
        mpv_.mpv_free_node_contents(&node_);
}

} // namespace kestro::velune
