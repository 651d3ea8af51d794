/*
 * Builds the node status query and reads a machine name out of the reply, as pure functions on
 * byte arrays with no I/O. The parser relies on fixed offsets and does not check the header, so
 * the caller must make sure the datagram came from the host it asked.
 */
#include "domain/sources/discovery/netbios.h"

#include <QtEndian>

namespace kestro {

namespace {

// An answer this long or shorter holds no name entry.
constexpr int kShortestAnswerWithoutNames = 58;
// 12 header bytes, a 34-byte encoded name, then type, class, time-to-live and data length (2 + 2 +
// 4 + 2) put the count at 56.
constexpr int kNameCountOffset = 56;
constexpr int kFirstEntryOffset = 57;
// 15 name bytes, one suffix byte and two flag bytes.
constexpr int kEntryBytes = 18;
constexpr int kNameBytes = 15;

void appendBigEndian16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

QByteArray netbiosFirstLevelEncode(const QByteArray& name) {
    QByteArray encoded;
    encoded.reserve(name.size() * 2);
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // '*' is 0x2A and becomes "CK"; a zero byte becomes "AA".
        encoded.append(static_cast<char>('A' + (byte >> 4)));
        encoded.append(static_cast<char>('A' + (byte & 0x0F)));
    }
    return encoded;
}

QByteArray netbiosNodeStatusQuery() {
    QByteArray query;
    query.reserve(50);
    appendBigEndian16(query, 0x0001); // transaction id
    appendBigEndian16(query, 0x0000); // flags: standard query
    appendBigEndian16(query, 0x0001); // one question
    appendBigEndian16(query, 0x0000); // answers
    appendBigEndian16(query, 0x0000); // authority records
    appendBigEndian16(query, 0x0000); // additional records
    QByteArray wildcard(16, '\0');
    wildcard[0] = '*';
    const QByteArray encoded = netbiosFirstLevelEncode(wildcard);
    // The 16-byte name encodes to 32 letters, so the query is 12 + 1 + 32 + 1 + 4 = 50 bytes.
    query.append(static_cast<char>(encoded.size()));
    query.append(encoded);
    query.append('\0');               // end of name
    appendBigEndian16(query, 0x0021); // NBSTAT
    appendBigEndian16(query, 0x0001); // class IN
    return query;
}

std::optional<QString> parseNetbiosResponse(const QByteArray& answer) {
    if (answer.size() <= kShortestAnswerWithoutNames)
        return std::nullopt;
    // Without the unsigned cast, a count above 127 could turn negative and skip every entry.
    const int count = static_cast<unsigned char>(answer[kNameCountOffset]);
    for (int i = 0; i < count; ++i) {
        const int offset = kFirstEntryOffset + i * kEntryBytes;
        // The count comes from the sender, so the datagram's real size bounds the loop too.
        if (offset + kEntryBytes > answer.size())
            break;
        const auto suffix = static_cast<unsigned char>(answer[offset + kNameBytes]);
        if (suffix != 0x00 && suffix != 0x20)
            continue;
        const QString raw = QString::fromLatin1(answer.constData() + offset, kNameBytes).trimmed();
        QString name;
        for (QChar c : raw) {
            if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
                name.append(c);
        }
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

} // namespace kestro
