#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestro {

// Turns downloaded playlist bytes into text: the UTF-8 or UTF-16 a byte-order mark names when
// it decodes cleanly, else the charset the content type declares when it decodes cleanly, else
// strict UTF-8, else strict GBK, else UTF-8 with U+FFFD for every malformed sequence. A UTF-8
// byte-order mark is kept as U+FEFF (the parser's trimming drops it).
class PlaylistCharset {
public:
    static QString decode(const QByteArray& bytes,
                          const std::optional<QString>& contentType = std::nullopt);
};

} // namespace kestro
