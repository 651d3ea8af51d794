// Feeds arbitrary bytes (plain or gzip) through the XMLTV reader, whole and cut into blocks of a
// size the input chooses: neither may crash or hang, both must report the same channels and
// programmes and fail alike, and every programme starts before it stops.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "domain/epg/xmltv/xmltv_reader.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

namespace {

QStringList transcriptOf(const QByteArray& bytes, qsizetype block) {
    QStringList lines;
    XmltvReaderLimits limits;
    limits.maxInflatedBytes = 64 * 1024 * 1024;
    XmltvReader reader(
        [&](XmltvChannel channel) {
            require(!channel.id.isEmpty());
            lines << QStringLiteral("c ") + channel.id + QLatin1Char(' ') +
                         channel.displayNames.join(QLatin1Char('|'));
        },
        [&](const QString& id, Timestamp start, Timestamp stop, const QString& title) {
            require(start < stop);
            require(!id.isEmpty() && !title.isEmpty());
            lines << QStringLiteral("p %1 %2 %3 ")
                             .arg(id)
                             .arg(start.microsSinceEpoch)
                             .arg(stop.microsSinceEpoch) +
                         title;
        },
        limits);
    try {
        for (qsizetype at = 0; at < bytes.size(); at += block)
            reader.feed(QByteArrayView(bytes).sliced(at, std::min(block, bytes.size() - at)));
        reader.finish();
    } catch (const XmltvFormatError&) {
        // Expat words an error after the root element by where its block ended; that it failed,
        // and after which facts, is what must agree.
        lines << QStringLiteral("format error");
    } catch (const KestroError& error) {
        lines << QStringLiteral("e ") + error.message();
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const qsizetype block = qsizetype(input.byte() % 64) + 1;
    const QByteArray bytes = input.rest();
    const QStringList whole = transcriptOf(bytes, std::max<qsizetype>(bytes.size(), 1));
    const QStringList split = transcriptOf(bytes, block);
    if (split != whole)
        std::fprintf(stderr, "whole:\n%s\nin blocks of %lld:\n%s\n",
                     qPrintable(whole.join(QLatin1Char('\n'))), qlonglong(block),
                     qPrintable(split.join(QLatin1Char('\n'))));
    require(split == whole);
    return 0;
}
