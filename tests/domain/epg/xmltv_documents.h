#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

#include "domain/epg/xmltv/xmltv_guide_index.h"
#include "domain/epg/xmltv/xmltv_reader.h"
#include "support/gzip_bytes.h"

namespace kestro::test {

// The block sizes every document is also read in; each must give what the whole one gives.
inline constexpr qsizetype kSplitSizes[] = {1, 3, 4096};

// An XMLTV document around the given body.
inline QByteArray guide(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n" + body + "</tv>\n";
}

// A channel element with display names.
inline QByteArray channel(const QByteArray& id, std::initializer_list<QByteArray> names = {}) {
    QByteArray element = "<channel id=\"" + id + "\">";
    for (const QByteArray& name : names)
        element += "<display-name>" + name + "</display-name>";
    return element + "</channel>\n";
}

inline QByteArray programme(const QByteArray& channelId, const QByteArray& start,
                            const QByteArray& stop, const QByteArray& title) {
    return "<programme channel=\"" + channelId + "\" start=\"" + start + "\" stop=\"" + stop +
           "\"><title lang=\"en\">" + title + "</title><desc>about it</desc></programme>\n";
}

// Feeds `document` in blocks of `block` bytes (the whole at once for 0).
inline void feedIn(const QByteArray& document, qsizetype block,
                   const std::function<void(QByteArrayView)>& feed) {
    if (block <= 0) {
        feed(document);
        return;
    }
    for (qsizetype at = 0; at < document.size(); at += block)
        feed(QByteArrayView(document).sliced(at, std::min(block, document.size() - at)));
}

// What the reader reports, one line per fact, and its error last.
inline QStringList readIn(const QByteArray& document, qsizetype block,
                          XmltvReaderLimits limits = {}) {
    QStringList lines;
    XmltvReader reader(
        [&](XmltvChannel found) {
            lines << QStringLiteral("channel %1 [%2]").arg(found.id, found.displayNames.join(u'|'));
        },
        [&](const QString& id, Timestamp start, Timestamp stop, const QString& title) {
            lines << QStringLiteral("programme %1 %2 %3 %4")
                         .arg(id, start.toIso8601(), stop.toIso8601(), title);
        },
        limits);
    try {
        feedIn(document, block, [&](QByteArrayView bytes) { reader.feed(bytes); });
        reader.finish();
    } catch (const XmltvFormatError& error) {
        lines << QStringLiteral("format error: %1 at %2:%3")
                     .arg(error.reason)
                     .arg(error.line)
                     .arg(error.column);
    } catch (const KestroError& error) {
        lines << QStringLiteral("error: ") + error.message();
    }
    return lines;
}

} // namespace kestro::test
