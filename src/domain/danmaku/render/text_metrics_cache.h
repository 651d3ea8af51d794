#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <list>
#include <utility>

namespace kestro {

struct DanmakuTextSize {
    double width = 0;
    double height = 0;
    bool operator==(const DanmakuTextSize&) const = default;
};

// Lays a comment's text out on one line at a font size (weight 600) and answers its size.
using DanmakuTextMeasure = std::function<DanmakuTextSize(const QString& text, double fontSize)>;

// Measured text sizes, least recently used dropped first, keyed by the font size with one
// decimal, a bar and the text ("18.0|text").
class TextMetricsCache {
public:
    explicit TextMetricsCache(DanmakuTextMeasure measure, int capacity = 500);

    DanmakuTextSize measure(const QString& text, double fontSize);
    void clear();
    int size() const { return int(index_.size()); }

private:
    using Entry = std::pair<QString, DanmakuTextSize>;

    DanmakuTextMeasure measure_;
    int capacity_;
    // Oldest first.
    std::list<Entry> entries_;
    QHash<QString, std::list<Entry>::iterator> index_;
};

} // namespace kestro
