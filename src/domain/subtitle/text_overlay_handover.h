#pragma once

#include <QString>
#include <optional>
#include <set>
#include <utility>

#include "domain/subtitle/libass_glyph_failure.h"

namespace kestro {

struct SubtitleFontSetup;

// The text tracks of the current media whose text the libass fonts cannot show, by language
// and title (either may be none); an open clears them.
class UncoveredTextTracks {
public:
    using Key = std::pair<std::optional<QString>, std::optional<QString>>;

    // True when the pair was not held yet.
    bool mark(const std::optional<QString>& language, const std::optional<QString>& title);
    bool contains(const std::optional<QString>& language,
                  const std::optional<QString>& title) const;
    // Marks the track when `family` of `setup` does not cover `text`; true when newly marked.
    bool note(const QString& text, const QString& family, const std::optional<QString>& language,
              const SubtitleFontSetup& setup, const std::optional<QString>& title);
    void clear() { keys_.clear(); }

private:
    std::set<Key> keys_;
};

// The selected subtitle track as the hand-over sees it.
struct HandoverTrack {
    QString id;
    std::optional<QString> language;
    std::optional<QString> title;
    // libass draws it.
    bool isText = false;
    bool operator==(const HandoverTrack&) const = default;
};

// Why a text track leaves libass for the app's overlay.
enum class TextOverlayReason { fontMiss, renderBudget };
QString labelOf(TextOverlayReason reason);   // "font_miss", "render_budget"
QString toString(TextOverlayReason reason); // "TextOverlayReason.fontMiss"

// Decides when the current text track goes to the app's overlay: once per media, when libass
// reports a glyph it lacks for that track in this file, or when the render budget gave up.
class TextOverlayHandover {
public:
    explicit TextOverlayHandover(UncoveredTextTracks& uncovered) : uncovered_(uncovered) {}

    // A file begins while the engine has started `startFileCount` files.
    void newFile(int startFileCount);
    void setCurrent(std::optional<HandoverTrack> track) { current_ = std::move(track); }
    const std::optional<HandoverTrack>& current() const { return current_; }

    // The track to hand over, or none: another file's, another track's or a failure of a
    // track libass does not draw is ignored, and so is a track already handed over.
    std::optional<HandoverTrack> onGlyphFailure(const StampedGlyphFailure& failure);
    std::optional<HandoverTrack> onRenderBudgetGaveUp();

private:
    std::optional<HandoverTrack> markCurrent();

    UncoveredTextTracks& uncovered_;
    int fileGeneration_ = 0;
    std::optional<HandoverTrack> current_;
};

} // namespace kestro
