#pragma once

#include <mpv/client.h>

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace kestro::velune {

class MPV;

// A libmpv node as a plain value: none is null, flag a boolean, int64 an integer, double a
// floating number, strings UTF-8 text, arrays and maps (in node order) arrays and objects, and a
// byte array a binary value. It owns its memory and outlives the node it came from.
using MpvValue = nlohmann::ordered_json;

// Converts a node and everything under it. Text is decoded as UTF-8 with malformed sequences
// replaced; a null string reads as null, a null list as an empty array or map, a null key as "",
// and of repeated keys the last value wins. Node-in-node (format 6) and unknown formats read as
// null.
MpvValue mpvNodeToValue(const mpv_node& node);

// A node tree that we build for libmpv to read (property values, command arguments). Every block
// comes zero-filled from the C heap and is released, strings first and the top node last, when
// the tree goes; libmpv copies what it keeps.
class MpvNodeTree {
public:
    // null -> none, boolean -> flag, integer -> int64, floating -> double, text -> string, array ->
    // node array, object -> node map (in object order), binary -> byte array.
    explicit MpvNodeTree(const MpvValue& value);
    static MpvNodeTree stringList(const QStringList& values);
    static MpvNodeTree stringMap(const std::vector<std::pair<QString, QString>>& entries);

    MpvNodeTree(MpvNodeTree&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    MpvNodeTree& operator=(MpvNodeTree&& other) noexcept;
    MpvNodeTree(const MpvNodeTree&) = delete;
    MpvNodeTree& operator=(const MpvNodeTree&) = delete;
    ~MpvNodeTree();

    mpv_node* node() const { return node_; }

private:
    MpvNodeTree() = default;
    mpv_node* node_ = nullptr;
};

// Calls `body` with a temporary node map of the entries (in order) and answers what it answers;
// the map is released when `body` returns or throws.
template <typename Body>
auto withStringMapNode(const std::vector<std::pair<QString, QString>>& entries, Body&& body) {
    const MpvNodeTree tree = MpvNodeTree::stringMap(entries);
    return std::forward<Body>(body)(tree.node());
}

// The same with a node array of strings.
template <typename Body> auto withStringArrayNode(const QStringList& values, Body&& body) {
    const MpvNodeTree tree = MpvNodeTree::stringList(values);
    return std::forward<Body>(body)(tree.node());
}

// A zero-filled node for libmpv to fill (a node-format property read, a command's result). What
// libmpv put inside belongs to libmpv and goes back through mpv_free_node_contents when this goes.
class MpvNodeResult {
public:
    explicit MpvNodeResult(const MPV& mpv) : mpv_(mpv) {}
    MpvNodeResult(const MpvNodeResult&) = delete;
    MpvNodeResult& operator=(const MpvNodeResult&) = delete;
    ~MpvNodeResult();

    mpv_node* node() { return &node_; }
    MpvValue value() const { return mpvNodeToValue(node_); }

private:
    const MPV& mpv_;
    mpv_node node_{};
};

} // namespace kestro::velune
