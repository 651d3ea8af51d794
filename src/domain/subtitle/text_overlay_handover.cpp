/*
 * Remembers which text tracks the libass fonts cannot show and answers, at most once per language
 * and title pair, which track should move to the app's overlay. For each file newFile comes first
 * and setCurrent after it, because newFile drops the current track. Both failure paths then end in
 * markCurrent, which records the pair in the shared set.
 */
#include "domain/subtitle/text_overlay_handover.h"

#include "domain/subtitle/subtitle_fonts.h"

namespace kestro {

bool UncoveredTextTracks::mark(const std::optional<QString>& language,
                               const std::optional<QString>& title) {
    return keys_.emplace(language, title).second;
}

bool UncoveredTextTracks::contains(const std::optional<QString>& language,
                                   const std::optional<QString>& title) const {
    return keys_.contains(Key{language, title});
}

bool UncoveredTextTracks::note(const QString& text, const QString& family,
                               const std::optional<QString>& language,
                               const SubtitleFontSetup& setup,
                               const std::optional<QString>& title) {
    // A track already held skips the font check, so false means either already marked or fully
    // covered.
    if (contains(language, title) || setup.coversText(text, family))
        return false;
    return mark(language, title);
}

QString labelOf(TextOverlayReason reason) {
    switch (reason) {
    case TextOverlayReason::fontMiss: return QStringLiteral("font_miss");
    case TextOverlayReason::renderBudget: return QStringLiteral("render_budget");
    }
    return {};
}

QString toString(TextOverlayReason reason) {
    switch (reason) {
    case TextOverlayReason::fontMiss: return QStringLiteral("TextOverlayReason.fontMiss");
    case TextOverlayReason::renderBudget: return QStringLiteral("TextOverlayReason.renderBudget");
    }
    return {};
}

void TextOverlayHandover::newFile(int startFileCount) {
    // Failures stamped with an older count belong to an earlier file: after newFile(3), one
    // stamped 3 is ignored and one stamped 4 counts.
    fileGeneration_ = startFileCount + 1;
    current_.reset();
}

std::optional<HandoverTrack>
TextOverlayHandover::onGlyphFailure(const StampedGlyphFailure& failure) {
    if (!current_ || !current_->isText || failure.startFileCount < fileGeneration_ ||
        failure.sid != current_->id)
        return std::nullopt;
    return markCurrent();
}

std::optional<HandoverTrack> TextOverlayHandover::onRenderBudgetGaveUp() {
    if (!current_ || !current_->isText)
        return std::nullopt;
    return markCurrent();
}

std::optional<HandoverTrack> TextOverlayHandover::markCurrent() {
    // The key leaves out the id, so two tracks with equal language and title share one hand-over.
    if (!uncovered_.mark(current_->language, current_->title))
        return std::nullopt;
    return current_;
}

} // namespace kestro
