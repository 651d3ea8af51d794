// Feeds arbitrary downloaded bytes, under the content types servers send, through charset
// detection and the IPTV parser: neither may crash or hang, every channel stays playable, and no
// request header can carry a second header line.

#include <array>
#include <cstddef>
#include <cstdint>

#include "domain/sources/m3u8/m3u8_parser.h"
#include "domain/sources/m3u8/playlist_charset.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

namespace {

bool breaksLine(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::optional<QString>, 7> contentTypes{
        std::nullopt,
        QStringLiteral("audio/x-mpegurl"),
        QStringLiteral("text/plain; charset=utf-8"),
        QStringLiteral("text/plain; charset=GBK"),
        QStringLiteral("application/vnd.apple.mpegurl; charset=\"iso-8859-1\""),
        QStringLiteral("text/plain; charset=utf-16"),
        QStringLiteral("text/plain; charset=no-such-charset"),
    };
    fuzz::InputReader input(data, size);
    const std::optional<QString>& contentType = contentTypes[input.choice(contentTypes.size())];
    const bool named = input.byte() & 1;
    const QByteArray bytes = input.rest();

    const QString text = PlaylistCharset::decode(bytes, contentType);
    // Without a declared charset, text that is UTF-8 reads as UTF-8 (a leading byte-order mark
    // is the parser's to drop).
    if (!contentType && fuzz::isUtf8(bytes) && !bytes.startsWith("\xEF\xBB\xBF"))
        require(text == QString::fromUtf8(bytes));

    const std::optional<QString> name =
        named ? std::optional<QString>(QStringLiteral("Fuzzed list")) : std::nullopt;
    const M3u8Playlist playlist = M3u8Parser::parse(text, name);
    if (named)
        require(playlist.name == name);

    const qsizetype uncategorized = playlist.groups.indexOf(QStringLiteral("Uncategorized"));
    require(uncategorized < 0 || uncategorized == playlist.groups.size() - 1);
    require(QSet<QString>(playlist.groups.cbegin(), playlist.groups.cend()).size() ==
            playlist.groups.size());
    for (const M3u8Channel& channel : playlist.channels) {
        require(!channel.url.isEmpty() && M3u8Parser::isStreamUrl(channel.url));
        require(channel.id == M3u8Channel::idForUrl(channel.url));
        require(!channel.name.isEmpty());
        require(playlist.groups.contains(channel.group));
        for (const auto& [header, value] : channel.headers.entries()) {
            require(!header.isEmpty() && !value.isEmpty());
            require(!header.contains(QLatin1Char(':')) && !breaksLine(header) &&
                    !breaksLine(value));
        }
    }

    // Stored texts are read back with QString::fromStdString, which drops a leading U+FEFF.
    const nlohmann::ordered_json json = playlist.toJson();
    if (!QByteArray::fromStdString(json.dump()).contains("\"\xEF\xBB\xBF"))
        require(M3u8Playlist::fromJson(json) == playlist);
    return 0;
}
