#pragma once

#include <optional>

#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {

// Where a scroll view stands: its offset within min..max and its viewport's extent.
struct ScrollPosition {
    double offset = 0;
    double min = 0;
    double max = 0;
    double viewport = 0;

    double extentBefore() const { return offset - min; }
    double extentAfter() const { return max - offset; }
};

// What a scrolling view does with a key: take it or let it pass on, scroll to a target, or hand
// the focus to the next control after it.
struct ScrollStep {
    bool handled = false;
    std::optional<double> target;
    bool leave = false;

    bool operator==(const ScrollStep&) const = default;
};

// Long text that scrolls by keys before the focus moves on. The arrows step 100 px, the page
// keys 500; up passes on at the top, down is always taken so the focus never leaves downwards.
ScrollStep scrollableTextStep(int key, KeyPhase phase, std::optional<ScrollPosition> position);
inline constexpr int kScrollableTextAnimationMs = 100;

// A dialog body around focusable controls: the arrows scroll by 60 % of the viewport while
// content lies beyond it, up passes on at the top (a held repeat is swallowed), and down at the
// end, left and right leave to the next control (on key-down only).
ScrollStep scrollableBodyStep(int key, KeyPhase phase, std::optional<ScrollPosition> position);
inline constexpr int kScrollableBodyAnimationMs = 150;

// Release notes that take the focus on a TV: up and down scroll by 60 % of the viewport, and
// pass on at the ends, so the focus moves to the buttons.
ScrollStep scrollableNotesStep(int key, KeyPhase phase, std::optional<ScrollPosition> position);

// The content has been scrolled to its end, or fits.
inline bool scrolledToEnd(const ScrollPosition& position) { return position.extentAfter() <= 1; }

} // namespace kestro
