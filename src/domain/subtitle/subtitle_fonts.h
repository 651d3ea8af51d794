#pragma once

#include <QString>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "domain/subtitle/font_tables.h"
#include "domain/subtitle/subtitle_effects.h"
#include "domain/subtitle/subtitle_script.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// The subtitle fonts libass draws with, as prepared once per process from the bundled files:
// the default family (Latin and common Chinese), the families of other scripts from the same
// collection, the scripts covered and what each measured family covers. Never changes.
struct SubtitleFontSetup {
    // The folder handed to the engine, when there is one.
    std::optional<QString> fontsDirectory;
    QString defaultFamily;
    std::map<SubtitleScript, QString> familiesPerScript;
    std::set<SubtitleScript> coveredScripts;
    std::map<QString, double> winHeightPerEm;
    std::map<QString, CodepointCoverage> coverage;

    bool operator==(const SubtitleFontSetup&) const = default;

    // The script's family: the default for none; hant's for hantHk without one of its own.
    QString familyFor(std::optional<SubtitleScript> script) const;
    // An unknown script counts as covered.
    bool covers(std::optional<SubtitleScript> script) const;
    // Whether every visible code point of `text` is in the family's coverage; true for a family
    // that was not measured.
    bool coversText(const QString& text, const QString& family) const;
    // The measured height per em, or 1.448 for a family not measured.
    double winHeightPerEmOf(const QString& family) const;
    // ("sub-font", family), ("sub-font-size", the size its height per em gives).
    std::vector<EngineOptionWrite> fontWrites(const QString& family) const;
    // "SubtitleFontSetup(<default> in <dir>, per script {…}, covers a/b, win/em {…})".
    QString toString() const;
};

// The twelve code points a base face must cover: Latin letters, a digit, common simplified
// Chinese and the traditional forms of the last two.
extern const std::vector<char32_t> kBaseProbeCodepoints;

// The writes that switch the engine to the family of the track's script (language and title),
// or none when that family is the one in use.
std::optional<std::vector<EngineOptionWrite>>
subtitleFontWrite(const SubtitleFontSetup& setup, const QString& currentFamily,
                  const std::optional<QString>& language, const std::optional<QString>& title);

// The base probes the face's coverage holds, in probe order; none when it has no coverage.
std::vector<char32_t> coveredCodePoints(const QString& file, int faceIndex);

// Prepares the font set over `directory` (log tag "SubtitleFonts"): the faces of its files,
// the first candidate covering the base probes as default family, then the other scripts.
// Blocks on the files; none, with a warning, when the folder is missing or no face qualifies.
std::optional<SubtitleFontSetup> prepareSubtitleFontSetup(const QString& directory);

// The process's one preparation of the bundled fonts. A test installs a fresh one over its own
// folder with ScopedInstance.
class SubtitleFonts {
public:
    static SubtitleFonts& instance();

    // Over `directory`; without one, over bundledSubtitleFontsDirectory().
    explicit SubtitleFonts(std::optional<QString> directory = std::nullopt);

    // The first call starts the preparation on the "SubtitleFonts" pool; every later call gets
    // the same future, also after it answered none. There is no reset. Call on the UI thread.
    SharedFuture<std::optional<SubtitleFontSetup>> prepareBundled();

private:
    std::optional<QString> directory_;
    std::optional<SharedFuture<std::optional<SubtitleFontSetup>>> run_;
};

} // namespace kestro
