/*
 * Builds the immutable item handed to the player and copies it for another address.
 */
#include "domain/playback/player_media_item.h"

#include <utility>

namespace kestro {

namespace {

// Folding empty text into none here lets callers test sourceId() and path() for presence alone,
// without a second check for emptiness.
std::optional<QString> noneIfEmpty(std::optional<QString> text) {
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

PlayerMediaItem::PlayerMediaItem(QString url, QString title, std::optional<QString> sourceId,
                                 std::optional<QString> path, Extras extras)
    : url_(std::move(url)), title_(std::move(title)), sourceId_(noneIfEmpty(std::move(sourceId))),
      path_(noneIfEmpty(std::move(path))), extras_(std::move(extras)) {}

PlayerMediaItem PlayerMediaItem::withUrl(QString url) const {
    PlayerMediaItem copy = *this;
    copy.url_ = std::move(url);
    return copy;
}

} // namespace kestro
