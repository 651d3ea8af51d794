#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "domain/sources/m3u8/m3u8_playlist.h"
#include "domain/sources/m3u8/playlist_charset.h"

namespace kestro {

// What a channel list holds, without its channels: their number, the groups and the name.
struct M3u8PlaylistSummary {
    // As many as M3u8Parser::parse would build.
    qsizetype channelCount = 0;
    // As M3u8Playlist::groups.
    QStringList groups;
    // The file's #PLAYLIST: name.
    std::optional<QString> name;

    bool operator==(const M3u8PlaylistSummary&) const = default;
};

// Turns the decoded text of an IPTV playlist, in the extended M3U form or the plain TXT form
// ("name,url" lines under "group,#genre#" lines), into a playlist. Pure and synchronous: it
// never fails, it skips what it cannot use.
class M3u8Parser {
public:
    // The adapter passes the source's name as `playlistName`; without one the file's own
    // #PLAYLIST: name is used.
    static M3u8Playlist parse(QStringView content,
                              const std::optional<QString>& playlistName = std::nullopt);
    static M3u8Playlist parse(const PlaylistText& content,
                              const std::optional<QString>& playlistName = std::nullopt);
    // The same, reading `content` for the last time (PlaylistText::forEachLastLine).
    static M3u8Playlist parse(PlaylistText&& content,
                              const std::optional<QString>& playlistName = std::nullopt);

    // The same parse, reading `content` for the last time, keeping only the summary: a list of
    // tens of thousands of channels then never lives whole in memory.
    static M3u8PlaylistSummary summarize(PlaylistText&& content);

    // Non-empty and beginning, with exact case, with one of the stream schemes players open
    // ("http://", "rtmp://", "udp://" ...).
    static bool isStreamUrl(QStringView text);
};

} // namespace kestro
