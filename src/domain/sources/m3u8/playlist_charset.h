#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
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

// A playlist's text, read one line at a time. From bytes whose charset ends lines with the
// ASCII bytes (UTF-8, GBK, Latin-1 and the other registered ones but UTF-16 and UTF-32), each
// line is decoded only as it is read, so the whole decoded text, twice the bytes for most
// lists, never lives beside the channels built from it. Any other text is decoded whole.
class PlaylistText {
public:
    // Views `text`, which outlives this.
    explicit PlaylistText(QStringView text) : view_(text) {}
    // The text PlaylistCharset::decode makes of `bytes`, which outlive this.
    static PlaylistText fromBytes(const QByteArray& bytes,
                                  const std::optional<QString>& contentType = std::nullopt);
    // The same, owning `bytes`, which the last reading (forEachLastLine) may then give back.
    static PlaylistText fromBytes(QByteArray&& bytes,
                                  const std::optional<QString>& contentType = std::nullopt);

    // The text's length, or the count of the bytes read line by line.
    qsizetype sizeHint() const;
    // Calls `visit` with every trimmed, non-empty line until it answers false, as
    // playlist_lines::forEachLine does; a line's view ends when `visit` returns.
    void forEachLine(const std::function<bool(QStringView)>& visit) const;
    // The same, as the text's last reading: from bytes it alone owns, the memory of the lines
    // already read goes back to the system as it reads on, so that a list of many megabytes
    // does not live whole beside the channels built from it. Nothing can be read after.
    void forEachLastLine(const std::function<bool(QStringView)>& visit) &&;

private:
    enum class LineDecoder { none, utf8, gbk, latin1, named };

    PlaylistText() = default;
    // Picks the decoder PlaylistCharset::decode would use for bytes_, or decodes them whole.
    void chooseDecoder(const std::optional<QString>& contentType);
    // Whether every line decodes cleanly with `decoder`, which is then the one used.
    bool readsAs(LineDecoder decoder, const char* name = nullptr);
    // Feeds `visit` each decoded line; false when one does not decode. With `handBack`, the
    // writable start of bytes_, the pages of the lines read are given back on the way.
    bool decodeLines(const std::function<bool(QStringView)>& visit,
                     char* handBack = nullptr) const;

    QStringView view_;
    QString whole_;
    // The bytes when this text owns them; bytes_ views them.
    QByteArray owned_;
    QByteArrayView bytes_;
    LineDecoder decoder_ = LineDecoder::none;
    const char* name_ = nullptr;
};

} // namespace kestro
