/*
 * Generates playlist text of a requested size for benchmarks. Each pass of one loop draws a number
 * whose remainders choose the group, the name, the optional player line and the form of the URL,
 * then appends the entry to a single string. An entry with two lines counts as two channels, so
 * the total matches the request exactly.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <random>

namespace kestro::bench {

// Entries as provider lists write them: the usual #EXTINF attributes, Chinese and Latin names
// and groups, long tokenised URLs; one in ten entries with two "#"-joined lines carrying
// "$" labels, one in twenty with a "|" header suffix, a few #EXTVLCOPT lines.
inline QString providerPlaylist(int channels) {
    // The seed is fixed and the standard defines this generator's sequence, so every run gets the
    // same text.
    std::mt19937 random(20240501);
    const QStringList groups{QString::fromUtf16(u"央视频道"),
                             QString::fromUtf16(u"卫视频道"),
                             "Sports HD",
                             "Movies",
                             "News",
                             QString::fromUtf16(u"地方频道"),
                             "Documentary",
                             "Kids"};
    QString text;
    text.reserve(channels * 200);
    text += QStringLiteral("#EXTM3U x-tvg-url=\"http://epg.example.net/e.xml.gz\" "
                           "refresh=\"3600\"\n");
    int made = 0;
    // `i` numbers the entries and `made` counts channels; `i` falls behind after each two-line
    // entry.
    for (int i = 0; made < channels; ++i) {
        // For example, n = 41 picks group 1, a Latin name, no player line and the two-line form.
        const unsigned n = random();
        const QString group = groups[n % groups.size()];
        const QString name =
            n % 3 == 0 ? QStringLiteral("CCTV-%1 %2").arg(i).arg(QString::fromUtf16(u"综合高清"))
                       : QStringLiteral("Channel %1 HD").arg(i);
        text += QStringLiteral("#EXTINF:-1 tvg-id=\"c%1\" tvg-name=\"%2\" "
                               "tvg-logo=\"http://img.example.tv/%1.png\" "
                               "group-title=\"%3\",%2\n")
                    .arg(i)
                    .arg(name, group);
        if (n % 25 == 0)
            text += QStringLiteral("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Linux) Player/2\n");
        // The path number is padded to four digits (41 becomes 0041) and the token to eight hex
        // digits.
        const QString url = QStringLiteral("http://s%1.example.tv:8080/u%2/%3/%4.m3u8")
                                .arg(n % 9)
                                .arg(n % 10000, 4, 10, QChar(u'0'))
                                .arg(random() % 100000000, 8, 16, QChar(u'0'))
                                .arg(i);
        ++made;
        // With one channel left to make, a two-line draw falls through to a plain URL, so the
        // count never overshoots.
        if (n % 10 == 1 && made < channels) {
            ++made;
            text += url + QString::fromUtf16(u"$线路一#") + url + QStringLiteral("?b=2") +
                    QString::fromUtf16(u"$备用") + u'\n';
        } else if (n % 20 == 2) {
            text += url + QStringLiteral("|User-Agent=okhttp/4.9&Referer=http://r.example.net/\n");
        } else {
            text += url + u'\n';
        }
    }
    return text;
}

} // namespace kestro::bench
