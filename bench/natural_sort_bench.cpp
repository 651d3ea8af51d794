// Sorting a large folder listing in natural order. Goal: 50,000 names in at most 40 ms.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

#include "core/formatting/natural_sort.h"

namespace {

using kestro::compareNatural;

// Names as big media folders hold them: series episodes sharing long prefixes, camera files
// with long digit runs, numbered tracks, mixed case and some non-ASCII titles, in random order.
QStringList folderNames(int count) {
    std::mt19937 random(20240115);
    const QStringList shows{"The Expanse",
                            "the expanse",
                            "Planet Earth II",
                            "Dark",
                            QString::fromUtf16(u"三体"),
                            QString::fromUtf16(u"Amélie"),
                            "Doctor Who (2005)"};
    const QStringList titles{"Pilot",
                             "Dulcinea",
                             "The Big Empty",
                             "Remember the Cant",
                             QString::fromUtf16(u"第一章"),
                             "Back to the Butcher"};
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const unsigned pick = random() % 10;
        const unsigned n = random();
        if (pick < 6) {
            names << QStringLiteral("%1 - S%2E%3 - %4.%5")
                         .arg(shows[n % shows.size()])
                         .arg(n % 12 + 1, 2, 10, QChar(u'0'))
                         .arg(n / 12 % 200 + 1, pick % 2 ? 2 : 3, 10, QChar(u'0'))
                         .arg(titles[n / 7 % titles.size()])
                         .arg(pick % 3 ? QStringLiteral("mkv") : QStringLiteral("srt"));
        } else if (pick < 8) {
            names << QStringLiteral("IMG_2023%1_%2.JPG")
                         .arg(n % 1231 + 101, 4, 10, QChar(u'0'))
                         .arg(random() % 1000000, 6, 10, QChar(u'0'));
        } else {
            names << QStringLiteral("Album %1 CD%2 - Track %3.flac")
                         .arg(n % 4 + 1)
                         .arg(n / 4 % 30 + 1)
                         .arg(n / 120 % 99 + 1);
        }
    }
    return names;
}

void BM_SortFolderListing(benchmark::State& state) {
    const QStringList shuffled = folderNames(int(state.range(0)));
    for (auto _ : state) {
        QStringList names = shuffled; // shares the strings: only the list is copied
        names.detach();
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return compareNatural(a, b) < 0; });
        benchmark::DoNotOptimize(names.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortFolderListing)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
