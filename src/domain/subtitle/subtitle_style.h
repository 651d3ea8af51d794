#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "domain/subtitle/subtitle_effects.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class PreferencesStore;

// The user's subtitle size, height above the picture's bottom and delay.
struct SubtitleStyle {
    inline static const QString kFontScaleKey = QStringLiteral("subtitle_font_scale");
    inline static const QString kVerticalPositionKey = QStringLiteral("subtitle_vertical_position");
    inline static const QString kDelayKey = QStringLiteral("subtitle_delay_ms");

    double fontScale = 1.0;
    // A fraction of the picture height, whatever the name says.
    double verticalPositionPercent = 0.06;
    int delayMs = 0;

    struct Changes {
        std::optional<double> fontScale;
        std::optional<double> verticalPositionPercent;
        std::optional<int> delayMs;
    };
    SubtitleStyle copyWith(const Changes& changes) const;
    // Each field in its range: scale 0.5 to 2.0, position 0.0 to 0.3, delay ±60,000 ms.
    SubtitleStyle clamp() const;

    bool operator==(const SubtitleStyle&) const = default;
    // "SubtitleStyle(fontScale: 1.0, verticalPositionPercent: 0.06, delayMs: 0)".
    QString toString() const;
};

size_t qHash(const SubtitleStyle& style, size_t seed = 0);

// The style kept in the preferences store. Each change is published only once its preference
// write has succeeded; a failed write fails the operation and leaves the state as it was.
class SubtitleStyleNotifier : public Notifier<SubtitleStyle> {
public:
    // Loads the stored values, the defaults for absent keys, clamped.
    explicit SubtitleStyleNotifier(PreferencesStore& store, QObject* parent = nullptr);

    QCoro::Task<> setFontScale(double scale);
    QCoro::Task<> setVerticalPositionPercent(double fraction);
    QCoro::Task<> setDelayMs(int delayMs);
    // Writes the three defaults, waits for all of them, then publishes the default style.
    QCoro::Task<> resetToDefaults();

private:
    QCoro::Task<> apply(SubtitleStyle::Changes changes);

    PreferencesStore& store_;
};

// "sub-scale" as libmpv is given it: two decimals ("1.00", "1.25").
QString mpvSubScaleValue(double scale);
// Round to nearest, halves to the even neighbour, as libmpv's lrint rounds its margins.
double mpvLrint(double x);
// Whether this libmpv multiplies "sub-margin-y" by "sub-scale" (minor 39 on); false when the
// version text names no minor.
bool mpvMarginYScalesWithSubScale(const QString& mpvVersion);
// The "sub-margin-y" text that rests plain-text subtitles where the style asks.
QString mpvSubMarginYArg(const SubtitleStyle& style, bool marginScalesWithSubScale);
// "sub-scale" then "sub-margin-y".
std::vector<EngineOptionWrite> mpvSubtitleSizeWrites(const SubtitleStyle& style,
                                                     bool marginScalesWithSubScale);
// The margin libass ends up with, in lines of the 288-line plain-text script.
int plainTextScriptMarginV(const SubtitleStyle& style);
// That margin as a fraction of the picture height.
double plainTextRestingFraction(const SubtitleStyle& style);
// How far above the bottom of an area of `height` the top of the app's overlay text block of
// `lines` lines rests: the resting margin plus the lines at a font of height × fontFraction,
// each 1.4 of the font high and scaled by the user's text scaling.
double restingTopPx(int lines, double textScale, double restingFraction, double fontFraction,
                    double height);
// libmpv's "sub-font-size" for a font with this line height per em, as an integer text.
QString mpvSubFontSizeArg(double winHeightPerEm);
// One plain-text line's height as a fraction of the picture.
double mpvPlainTextLineFraction(const SubtitleStyle& style);
// libmpv's "sub-pos" percentage: bitmap subtitles are lifted by the user's offset above the
// default (they ignore the margin), and with `avoidBand` the part of the 160-pixel bottom band
// over the picture is kept clear. 100 for a picture of no height.
double osdSubPos(bool bitmap, bool avoidBand, const SubtitleStyle& style, double height,
                 double frameBottomGap = 0);
// The "sub-pos" text: "100" for a percent that is no number.
QString mpvSubPosArg(double percent);

// Where the texture canvas's subtitles go.
struct CanvasSubtitlePlacement {
    double keepoutPercent = 0;
    double subPos = 100;
    bool operator==(const CanvasSubtitlePlacement&) const = default;
};

struct CanvasSubtitleGeometry {
    // The selected track is a bitmap subtitle.
    bool bitmap = false;
    // libmpv has "sub-keepout".
    bool keepout = false;
    // The page keeps the bottom band clear.
    bool avoidBand = false;
    // Subtitles are drawn on the enlarged canvas.
    bool onCanvas = false;
    SubtitleStyle style;
    // Distance from the view's bottom and height, in logical pixels.
    double canvasBottomGap = 0;
    double canvasHeight = 0;
    double frameBottomGap = 0;
    double frameHeight = 0;
};

CanvasSubtitlePlacement canvasSubtitlePlacement(const CanvasSubtitleGeometry& geometry);

} // namespace kestro
