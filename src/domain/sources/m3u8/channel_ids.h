#pragma once

#include <QStringView>
#include <array>
#include <string>

namespace kestro {

// The ids of a parse's channels, as M3u8Channel::idForUrl gives them, made several at a time:
// the MD5 behind an id is one long chain of dependent steps, so the URLs of eight channels are
// digested side by side in the lanes of two vectors, whose chains run interleaved.
class ChannelIds {
public:
    // Writes the 16 hex digits of the id of a channel with `url` to `hex`, at the latest by
    // the next finish(); `hex` must stay where it is until then.
    void add(QStringView url, char16_t* hex);
    // Writes every id still pending.
    void finish();

private:
    // Four to a vector.
    static constexpr int kLanes = 8;

    // The pending URLs in UTF-8, padded to whole MD5 blocks by finish().
    std::array<std::string, kLanes> messages_;
    std::array<size_t, kLanes> lengths_{};
    std::array<char16_t*, kLanes> targets_{};
    int pending_ = 0;
};

} // namespace kestro
