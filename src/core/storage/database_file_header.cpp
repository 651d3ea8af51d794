/*
 * Sorts a path into a kind by ever closer looks: the entry itself, whether it opens, then its
 * length and magic bytes. The version is decoded for a file that passes them all and stays 0
 * otherwise.
 */
#include "core/storage/database_file_header.h"

#include <QFile>
#include <QFileInfo>

namespace kestro {

namespace {
constexpr char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                   'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr qint64 kHeaderBytes = 100;
constexpr int kUserVersionOffset = 60;
} // namespace

DatabaseFileHeader readDatabaseFileHeader(const QString& path) {
    DatabaseFileHeader header;
    const QFileInfo info(path);
    // exists() follows links, so a dangling link counts as absent there; the second test sends it
    // on to unreadable instead of missing.
    if (!info.exists() && !info.isSymLink())
        return header;
    if (!info.isFile()) {
        header.kind = DatabaseFileHeader::Kind::unreadable;
        header.error = QStringLiteral("not a regular file");
        return header;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        header.kind = DatabaseFileHeader::Kind::unreadable;
        header.error = file.errorString();
        return header;
    }
    const QByteArray bytes = file.read(kHeaderBytes);
    if (bytes.isEmpty()) {
        header.kind = DatabaseFileHeader::Kind::empty;
        return header;
    }
    // A file cut off within its first 100 bytes is notSqlite even when the magic matches.
    if (bytes.size() < kHeaderBytes ||
        !bytes.startsWith(QByteArray::fromRawData(kSqliteMagic, sizeof(kSqliteMagic)))) {
        header.kind = DatabaseFileHeader::Kind::notSqlite;
        return header;
    }
    header.kind = DatabaseFileHeader::Kind::sqlite;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + kUserVersionOffset;
    // Bytes 00 00 01 02 give 1 * 256 + 2 = 258.
    header.userVersion = int(qint32((quint32(p[0]) << 24) | (quint32(p[1]) << 16) |
                                    (quint32(p[2]) << 8) | quint32(p[3])));
    return header;
}

} // namespace kestro
