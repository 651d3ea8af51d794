#pragma once

#include <QString>

namespace kestro {

// What the first bytes of a database file say, read without SQLite and without opening the
// file for writing.
struct DatabaseFileHeader {
    enum class Kind {
        missing,    // no file at the path
        empty,      // a zero-length file: SQLite treats it as a new database
        sqlite,     // the 16-byte "SQLite format 3\0" header; userVersion is valid
        notSqlite,  // non-empty, but no SQLite header
        unreadable, // something at the path that cannot be read (a folder, no permission)
    };
    Kind kind = Kind::missing;
    int userVersion = 0; // bytes 60..63, big-endian
    QString error;       // the reason, for unreadable
};

DatabaseFileHeader readDatabaseFileHeader(const QString& path);

} // namespace kestro
