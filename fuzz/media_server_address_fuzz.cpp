// Feeds arbitrary texts to the media-server address parser, as the form's host field and its
// port field give them: it fails only with its own exception, and an address it gives is one a
// request can reach (QUrl takes its URL whole) and reads back as itself.

#include <QUrl>
#include <cstddef>
#include <cstdint>

#include "domain/sources/media_server/media_server_address.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

namespace {

// The web client's own page stands for the server, so an address whose path ends in it reads
// back as the server's base.
bool endsAtTheWebClient(const QString& path) {
    return path.endsWith(QStringLiteral("/web"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral("/web/index.html"), Qt::CaseInsensitive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const QString scheme = input.choice(2) ? QStringLiteral("https") : QStringLiteral("http");
    const std::uint8_t portChoice = input.byte();
    std::optional<int> port;
    if (portChoice % 4 == 1)
        port = (int(input.byte()) << 8 | input.byte()) + (portChoice % 8 == 1 ? 0 : 65535);
    // The host field's text whole, line breaks and all.
    const QString text = fuzz::fieldsOf(input.rest()).join(QLatin1Char('\n'));

    std::optional<MediaServerAddress> address;
    try {
        address = MediaServerAddress::parse(text, port, scheme);
    } catch (const MediaServerUrlException& refused) {
        if (!port)
            require(MediaServerAddress::issueOf(text, scheme) == refused.issue());
        return 0;
    }
    const QUrl url(address->url());
    require(url.isValid() && !url.host().isEmpty());
    require(url.scheme() == address->scheme());
    require(address->port() >= 1 && address->port() <= 65535);

    const std::optional<MediaServerAddress> again = MediaServerAddress::tryParse(address->url());
    require(again.has_value());
    if (!endsAtTheWebClient(address->path()))
        require(*again == *address && again->url() == address->url());
    return 0;
}
