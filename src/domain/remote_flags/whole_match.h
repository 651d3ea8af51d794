#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>

namespace kestro {

// Whether `text` matches `pattern`, which anchors itself. Documents test the same few patterns
// against every id and value, so each is compiled once per thread and kept.
inline bool matchesWhole(const QString& pattern, const QString& text) {
    thread_local QHash<QString, QRegularExpression> compiled;
    auto found = compiled.constFind(pattern);
    if (found == compiled.constEnd())
        found = compiled.insert(pattern, QRegularExpression(pattern));
    return found->match(text).hasMatch();
}

} // namespace kestro
