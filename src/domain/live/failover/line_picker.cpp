/*
 * Chooses a line by walking the list in order and asking the registry about each URL. Both pickers
 * return at the first line that has neither a penalty nor an undecodable mark, and gather the
 * least-bad penalised line on the way. Lines marked undecodable are left to undecodableFallback,
 * which runs last. Nothing is penalised here, though reading the registry can erase expired
 * entries.
 */
#include "domain/live/failover/line_picker.h"

#include <functional>
#include <tuple>

namespace kestro {

namespace {

// The least-bad order: kind, then the penalty that ends soonest, then the lower index.
struct LeastBad {
    std::optional<LinePick> best;

    // Keeps the held pick on a full tie. Kind is compared first, so a poor line that cools for 90
    // s more beats a dropped one with 10 s left. The held penalty can be read without a check
    // because best is set only here, with a penalty.
    void offer(int index, const Penalty& penalty, LinePickVia via) {
        if (best) {
            const Penalty& held = *best->penalty;
            if (std::tuple(held.kind, held.expiresAt, best->lineIndex) <=
                std::tuple(penalty.kind, penalty.expiresAt, index))
                return;
        }
        best = LinePick{index, via, penalty};
    }
};

// Only lines whose picture is marked undecodable and that `skip` keeps.
std::optional<LinePick> undecodableFallback(LineHealthRegistry& registry,
                                            const std::optional<QString>& preferredUrl,
                                            const std::function<bool(const QString&)>& skip,
                                            const QStringList& lines) {
    // Remembered instead of returned at once, because the preferred URL may still come later in
    // the list and goes first.
    std::optional<int> firstClean;
    LeastBad leastBad;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& url = lines[i];
        if (skip(url) || !registry.isUndecodable(url))
            continue;
        if (const std::optional<Penalty> penalty = registry.penaltyOf(url)) {
            leastBad.offer(i, *penalty, LinePickVia::undecodable);
            continue;
        }
        if (preferredUrl && url == *preferredUrl)
            return LinePick{i, LinePickVia::undecodable, std::nullopt};
        if (!firstClean)
            firstClean = i;
    }
    if (firstClean)
        return LinePick{*firstClean, LinePickVia::undecodable, std::nullopt};
    return leastBad.best;
}

} // namespace

QString toString(LinePickVia via) {
    switch (via) {
    case LinePickVia::memory:
        return QStringLiteral("memory");
    case LinePickVia::order:
        return QStringLiteral("order");
    case LinePickVia::degraded:
        return QStringLiteral("degraded");
    case LinePickVia::undecodable:
        return QStringLiteral("undecodable");
    case LinePickVia::fallback:
        return QStringLiteral("fallback");
    }
    return {};
}

QString LinePick::toString() const {
    return QStringLiteral("LinePick(%1, %2)").arg(lineIndex).arg(kestro::toString(via));
}

LinePick pickStartLine(LineHealthRegistry& registry, const std::optional<QString>& preferredUrl,
                       const QStringList& lines) {
    if (lines.isEmpty())
        return {0, LinePickVia::fallback, std::nullopt};
    if (preferredUrl) {
        // Gives -1 when the remembered URL has left the list; the search in list order then takes
        // over.
        const int index = int(lines.indexOf(*preferredUrl));
        if (index >= 0 && !registry.isPenalized(*preferredUrl) &&
            !registry.isUndecodable(*preferredUrl))
            return {index, LinePickVia::memory, std::nullopt};
    }
    LeastBad leastBad;
    for (int i = 0; i < lines.size(); ++i) {
        if (registry.isUndecodable(lines[i]))
            continue;
        const std::optional<Penalty> penalty = registry.penaltyOf(lines[i]);
        if (!penalty)
            return {i, LinePickVia::order, std::nullopt};
        leastBad.offer(i, *penalty, LinePickVia::degraded);
    }
    if (leastBad.best)
        return *leastBad.best;
    const auto keepAll = [](const QString&) { return false; };
    return undecodableFallback(registry, preferredUrl, keepAll, lines)
        .value_or(LinePick{0, LinePickVia::fallback, std::nullopt});
}

std::optional<LinePick> pickNextLine(bool allowDegraded, const QString& currentUrl,
                                     LineHealthRegistry& registry, const QSet<QString>& excluded,
                                     const QStringList& lines, bool allowUndecodable) {
    // Compares URLs, not indexes, so a second listing of the current URL is skipped too.
    const auto skip = [&](const QString& url) {
        return url == currentUrl || excluded.contains(url);
    };
    LeastBad leastBad;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& url = lines[i];
        if (skip(url) || registry.isUndecodable(url))
            continue;
        const std::optional<Penalty> penalty = registry.penaltyOf(url);
        if (!penalty)
            return LinePick{i, LinePickVia::order, std::nullopt};
        leastBad.offer(i, *penalty, LinePickVia::degraded);
    }
    // Without allowDegraded a penalised line is passed over, but the search may still go on to the
    // undecodable ones.
    if (allowDegraded && leastBad.best)
        return leastBad.best;
    if (!allowUndecodable)
        return std::nullopt;
    return undecodableFallback(registry, std::nullopt, skip, lines);
}

} // namespace kestro
