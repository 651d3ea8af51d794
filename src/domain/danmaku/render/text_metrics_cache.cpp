/*
 * Answers repeated text measurements from a list ordered by last use and a hash of iterators into
 * it; both hold the same keys, so an insert, an eviction or a clear must change the two together.
 */
#include "domain/danmaku/render/text_metrics_cache.h"

namespace kestro {

TextMetricsCache::TextMetricsCache(DanmakuTextMeasure measure, int capacity)
    : measure_(std::move(measure)), capacity_(capacity) {}

DanmakuTextSize TextMetricsCache::measure(const QString& text, double fontSize) {
    const QString key = QString::number(fontSize, 'f', 1) + QLatin1Char('|') + text;
    const auto found = index_.constFind(key);
    if (found != index_.constEnd()) {
        // A hit becomes the newest entry.
        entries_.splice(entries_.end(), entries_, *found);
        return (*found)->second;
    }
    const DanmakuTextSize size = measure_(text, fontSize);
    // Room is made before the insert, so a positive capacity is never exceeded; 0 or less turns
    // eviction off.
    if (capacity_ > 0 && int(index_.size()) >= capacity_) {
        // The index goes first: the key is read from the front entry, which pop_front destroys.
        index_.remove(entries_.front().first);
        entries_.pop_front();
    }
    entries_.emplace_back(key, size);
    index_.insert(key, std::prev(entries_.end()));
    return size;
}

void TextMetricsCache::clear() {
    index_.clear();
    entries_.clear();
}

} // namespace kestro
