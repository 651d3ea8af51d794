/*
 * Turns the player's pair of subtitle entries into display lines and style values for QML. The
 * constructor takes over the current subtitle and then follows the player's stream; both paths end
 * in setSubtitle, which signals only when the resulting lines differ. The text scale and alignment
 * are not stored but worked out on each read from the size and configuration, so the setters emit
 * styleChanged to make QML read them again.
 */
#include "video/subtitle/subtitle_view_model.h"

#include <algorithm>
#include <cmath>

#include "player/player.h"

namespace kestro::velune {
namespace {

constexpr double kFullHdArea = 1920.0 * 1080.0;

} // namespace

QStringList subtitleLines(const std::array<QString, 2>& subtitle) {
    QStringList lines;
    for (const QString& entry : subtitle) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    // Joining and splitting an empty list would give one empty line instead of none.
    if (lines.isEmpty())
        return lines;
    // An entry may hold several lines of its own: each is drawn as a line.
    return lines.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
}

double subtitleTextScale(double availableWidth, double availableHeight) {
    // The clamp holds views larger than full HD at scale 1, and a size not yet set (0 by 0) gives
    // 0. A 960 by 540 view has a quarter of the area, so its scale is 0.5 and a font size of 32
    // becomes 16.
    const double share = std::clamp(availableWidth * availableHeight / kFullHdArea, 0.0, 1.0);
    return std::sqrt(share);
}

SubtitleViewModel::SubtitleViewModel(Player& player, SubtitleViewConfiguration configuration,
                                     QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)) {
    setSubtitle(player.state().subtitle);
    subscription_ = player.stream().subtitle.listen(
        [this](const std::array<QString, 2>& subtitle) { setSubtitle(subtitle); });
}

SubtitleViewModel::~SubtitleViewModel() = default;

void SubtitleViewModel::setSubtitle(const std::array<QString, 2>& subtitle) {
    QStringList lines = subtitleLines(subtitle);
    if (lines == lines_)
        return;
    lines_ = std::move(lines);
    emit linesChanged();
}

void SubtitleViewModel::setAvailableWidth(qreal width) {
    if (width == availableWidth_)
        return;
    availableWidth_ = width;
    emit availableSizeChanged();
    // The scale depends on the area, so a new width can change the font size too.
    emit styleChanged();
}

void SubtitleViewModel::setAvailableHeight(qreal height) {
    if (height == availableHeight_)
        return;
    availableHeight_ = height;
    emit availableSizeChanged();
    emit styleChanged();
}

void SubtitleViewModel::setConfiguration(SubtitleViewConfiguration configuration) {
    if (configuration == configuration_)
        return;
    configuration_ = std::move(configuration);
    emit styleChanged();
}

qreal SubtitleViewModel::textScale() const {
    // A configured factor is used as it is, even above 1, and the view's size then no longer
    // matters.
    if (configuration_.textScaleFactor)
        return *configuration_.textScaleFactor;
    return subtitleTextScale(availableWidth_, availableHeight_);
}

int SubtitleViewModel::horizontalAlignment() const {
    switch (configuration_.textAlign) {
    case SubtitleTextAlign::left:
    case SubtitleTextAlign::start:
        return Qt::AlignLeft;
    case SubtitleTextAlign::right:
    case SubtitleTextAlign::end:
        return Qt::AlignRight;
    case SubtitleTextAlign::justify:
        return Qt::AlignJustify;
    case SubtitleTextAlign::center:
        break;
    }
    return Qt::AlignHCenter;
}

} // namespace kestro::velune
