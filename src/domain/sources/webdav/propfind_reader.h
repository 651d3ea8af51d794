#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "domain/sources/webdav/webdav_client.h"

namespace kestro {

// Reads a multistatus body handed over in chunks, as it arrives; the entries and the error are
// the same whatever the cut between the chunks. A quick reader of our own takes the UTF-8
// bodies servers send. Whatever it is not certain of (a DOCTYPE, another encoding, an unknown
// entity, markup it does not know, an attribute or href limit, a body that ends early) hands
// the whole body from its first byte to QXmlStreamReader, whose outcome is then the listing's.
class PropfindReader {
public:
    enum class Readers { quickFirst, xmlStreamOnly };

    // A chunk of at least twice this many bytes is read in parts of about this size on two
    // threads at once, with the outcome of reading it whole.
    static constexpr qsizetype kPartBytes = 128 * 1024;

    // The entry of the server folder `folder`, when one is given, is left out of the listing
    // (with or without a trailing "/" on either side).
    explicit PropfindReader(Readers readers = Readers::quickFirst, qsizetype partBytes = kPartBytes,
                            QString folder = {});
    PropfindReader(const PropfindReader&) = delete;
    PropfindReader& operator=(const PropfindReader&) = delete;
    ~PropfindReader();

    // An href that cannot be decoded throws WebDavHrefError.
    void feed(const QByteArray& chunk);
    // The entries so far; once no more chunks come, the error tells whether the body was whole.
    WebDavListing finish();
    // Whether the body so far already ends the listing with an error: later chunks are not
    // read, so the caller may stop fetching them.
    bool failed() const;
    // Whether the quick reader has kept the body so far.
    bool readsQuickly() const { return quick_ != nullptr; }

    class Quick;
    class XmlStream;

private:
    void handOver();

    qsizetype partBytes_;
    QString leftOut_; // the folder whose entry is left out, in the form hrefs are compared in

    std::unique_ptr<Quick> quick_;
    std::unique_ptr<XmlStream> xml_;
    // The chunks the quick reader has read, kept (shared, not copied) until the body ends, so
    // that the XML reader can start again from the first byte.
    std::vector<QByteArray> chunks_;
};

} // namespace kestro
