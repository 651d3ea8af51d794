#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/kestro_error.h"
#include "toolkit/timestamp.h"

namespace kestro {

// A channel an XMLTV document declares.
struct XmltvChannel {
    QString id;               // never empty
    QStringList displayNames; // trimmed, non-empty, in document order
    bool operator==(const XmltvChannel&) const = default;
};

// Malformed or truncated XML, with where the XML reader stopped.
class XmltvFormatError : public KestroError {
public:
    XmltvFormatError(const QString& reason, qint64 line, qint64 column);
    QString reason;
    qint64 line = 0;
    qint64 column = 0;
};

// A guide larger than the reader takes; the message names the limit.
class XmltvLimitError : public KestroError {
public:
    using KestroError::KestroError;
};

// A corrupt gzip layer.
class XmltvGzipError : public KestroError {
public:
    using KestroError::KestroError;
};

// The bounds of one read; none is set by the guide format itself. A large real guide inflates
// to about 150 MB, far under the default.
struct XmltvReaderLimits {
    qint64 maxInflatedBytes = qint64(2) * 1024 * 1024 * 1024;
    // Expat rescans an unfinished token with every block, so a huge one costs time and memory
    // without end; no real guide has a tag or text run anywhere near this.
    qint64 maxTokenBytes = 1024 * 1024;
};

// Reads an XMLTV document pushed in blocks of any size: up to two gzip layers, lenient UTF-8
// (broken sequences and the characters XML forbids become U+FFFD), expat, and the scan that
// reports channels and programmes in document order. Programmes without a channel, a parsable
// start and stop, start before stop and a title are skipped.
class XmltvReader {
public:
    static constexpr qsizetype kBlockBytes = 256 * 1024;

    using ChannelHandler = std::function<void(XmltvChannel channel)>;
    using ProgrammeHandler = std::function<void(const QString& channelId, Timestamp start,
                                                Timestamp stop, const QString& title)>;

    XmltvReader(ChannelHandler onChannel, ProgrammeHandler onProgramme,
                XmltvReaderLimits limits = {});
    ~XmltvReader();
    XmltvReader(const XmltvReader&) = delete;
    XmltvReader& operator=(const XmltvReader&) = delete;

    // Throws XmltvFormatError, XmltvGzipError or XmltvLimitError; the reader is then spent.
    void feed(QByteArrayView block);
    // The end of the document: "XMLTV document ended with elements open" when it stopped short.
    void finish();

    // An XMLTV time ("20240501203000 +0800") as a UTC instant; a zone in another form ("Z",
    // "+08:00") is not read, so the time counts as UTC.
    static std::optional<Timestamp> parseTimestamp(QStringView text);
    static std::optional<Timestamp> parseTimestamp(QByteArrayView text);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace kestro
