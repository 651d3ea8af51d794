/*
 * Decides, without keeping state between calls, which text and images stand for a history entry
 * and how large its banner is in a window. displayText builds on isNextUp, and backdropImage on
 * bannerImage, so changing one of the inner rules changes the outer one too.
 */
#include "presentation/widgets/continue_watching/hero_rules.h"

#include <QRegularExpression>
#include <algorithm>

#include "domain/media/unicode_blank.h"
#include "presentation/theme/layout_tokens.h"

namespace kestro {

namespace {

constexpr double kWideMinWidth = 600.0;

// A trailing "S1E4" and the white space before it; the white space is Unicode's.
const QRegularExpression& storedEpisodeMarker() {
    static const QRegularExpression marker(
        QStringLiteral("[%1]+S\\d+E\\d+$").arg(unicodeBlankClassMembers()),
        QRegularExpression::CaseInsensitiveOption);
    return marker;
}

// An empty string counts as missing, so callers go on to their next choice.
std::optional<QString> nonEmptyText(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

HeroLayout HeroLayout::of(QSizeF window) {
    // Asked first because a TV window is often also at least 600 wide, and the TV values must win.
    if (UIConstants::isTVLayout(window))
        return {true, window.width() >= kWideMinWidth, 48.0, 0.55, 20.0};
    if (window.width() >= kWideMinWidth)
        return {false, true, 32.0, 0.45, 60.0};
    return {false, false, 20.0, std::nullopt, 60.0};
}

double HeroLayout::bannerHeight(QSizeF window) const {
    // A wide window of 800 by 600 gives (800 - 64) × 9 / 16 = 414, which the 0.45 share then
    // limits to 270. The max avoids a negative height when the margins exceed the width.
    const double natural = std::max(0.0, window.width() - 2.0 * sideMargin) * 9.0 / 16.0;
    if (!heightLimitFraction)
        return natural;
    return std::min(natural, window.height() * *heightLimitFraction);
}

bool HeroRules::isNextUp(const HistoryItem& item) {
    return item.isMediaServer && (item.watched || item.progress() <= 0.0);
}

HeroDisplayText HeroRules::displayText(const HistoryItem& item) {
    if (isNextUp(item)) {
        QString stripped = item.title;
        const QRegularExpressionMatch match = storedEpisodeMarker().match(stripped);
        if (match.hasMatch())
            stripped.remove(match.capturedStart(), match.capturedLength());
        stripped = trimUnicodeBlanks(stripped).toString();
        // "Dark S1E4" becomes "Dark" without a subtitle; a bare "S1E4" has no white space before
        // it, doesn't match and is shown as stored.
        if (!stripped.isEmpty() && stripped != item.title)
            return {stripped, std::nullopt};
    }
    return {item.title, item.subtitle};
}

std::optional<QString> HeroRules::bannerImage(const HistoryItem& item) {
    if (const auto hero = nonEmptyText(item.heroThumbnail))
        return hero;
    return item.isMediaServer ? nonEmptyText(item.backdropUrl) : std::nullopt;
}

std::optional<QString> HeroRules::backdropImage(const HistoryItem& item) {
    if (const auto banner = bannerImage(item))
        return banner;
    return nonEmptyText(item.thumbnail);
}

} // namespace kestro
