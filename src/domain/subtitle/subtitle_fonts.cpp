/*
 * Scans a folder of bundled fonts and works out which family subtitles of each script should use.
 * prepareBundled starts the scan once on a pool thread; there a default face is chosen, and the
 * other faces of the same file are measured for further scripts. The resulting SubtitleFontSetup
 * answers lookups from its maps without opening a font again. When a track is selected,
 * subtitleFontWrite uses it to produce the engine's font writes. No setup at all means that text
 * subtitles stay on the overlay.
 */
#include "domain/subtitle/subtitle_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <exception>

#include "core/logging/file_log_service.h"
#include "core/storage/bundled_subtitle_fonts.h"
#include "domain/diagnostics/cjk_font_info.h"
#include "domain/subtitle/libass_glyph_failure.h"
#include "domain/subtitle/subtitle_style.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

// A face must contain all of these to become the default or to be accepted for a further script,
// so each addition narrows the faces that qualify.
const std::vector<char32_t> kBaseProbeCodepoints = {
    0x0041, 0x0067, 0x0039, 0x4E2D, 0x7684, 0x662F, 0x6211, 0x4E0D, 0x8FD9, 0x4EEC, 0x9019, 0x5011,
};

namespace {

const QString kSubtitleFontsTag = QStringLiteral("SubtitleFonts");
// Used by winHeightPerEmOf for a family whose height could not be read or was not measured.
constexpr double kUnmeasuredWinHeightPerEm = 1.448;

// The fourteen scripts in the order coverage is judged in.
constexpr std::array<SubtitleScript, 14> kScripts = {
    SubtitleScript::hans,     SubtitleScript::hant,       SubtitleScript::hantHk,
    SubtitleScript::japanese, SubtitleScript::korean,     SubtitleScript::latin1,
    SubtitleScript::latinExtended, SubtitleScript::vietnamese, SubtitleScript::cyrillic,
    SubtitleScript::greek,    SubtitleScript::arabic,     SubtitleScript::hebrew,
    SubtitleScript::thai,     SubtitleScript::devanagari,
};

// "hantHk" of "SubtitleScript.hantHk".
QString scriptName(SubtitleScript script) {
    return toString(script).section(QLatin1Char('.'), 1);
}

bool containsAll(const CodepointCoverage& coverage, const std::vector<char32_t>& codepoints) {
    // An empty list counts as contained, so a script without probes would pass for any coverage.
    return std::all_of(codepoints.begin(), codepoints.end(),
                       [&](char32_t cp) { return coverage.contains(cp); });
}

// A face of the fonts folder with the family it names, when it names one.
struct Face {
    CjkFontInfo info;
    std::optional<QString> family;
};

std::optional<SubtitleScript> scriptOf(const Face& face) {
    // A result implies that the face has a family name. prepare and measureScripts rely on this
    // when they dereference `family` after asking for the script.
    return face.family ? subtitleScriptOfFace(*face.family, face.info.locales) : std::nullopt;
}

// The regular files of the folder whose names do not begin with ".", by path.
QStringList fontFiles(const QString& directory) {
    QStringList paths;
    // Hidden and system entries are requested so that the name test below alone decides on them;
    // symbolic links are left out.
    const QFileInfoList entries = QDir(directory).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().startsWith(QLatin1Char('.')))
            paths << entry.filePath();
    }
    // The listing is unsorted, and the choice of the default face depends on order. Sorting makes
    // the same folder give the same result.
    std::sort(paths.begin(), paths.end());
    return paths;
}

template <typename Map> QString mapText(const Map& map, auto keyText, auto valueText) {
    QStringList entries;
    // Gives text such as "{hans: A, hant: B}", in the map's own order; an empty map gives "{}".
    for (const auto& [key, value] : map)
        entries << keyText(key) + QStringLiteral(": ") + valueText(value);
    return QStringLiteral("{") + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// What measureScripts hands to prepare. Coverage and heights are keyed by family name, and
// families by script; `covered` also lists scripts that merely fall back to a family able to show
// them.
struct Measured {
    std::map<QString, CodepointCoverage> coverage;
    std::set<SubtitleScript> covered;
    std::map<SubtitleScript, QString> families;
    std::map<QString, double> winHeightPerEm;
};

Measured measureScripts(const QString& defaultFamily, const Face& base,
                        const std::vector<Face>& faces) {
    Measured m;
    // A height that cannot be read leaves no entry, and lookups then use the fallback constant.
    if (const std::optional<double> height =
            readFontWinHeightPerEm(base.info.file, base.info.ttcIndex))
        m.winHeightPerEm[defaultFamily] = *height;
    const std::optional<CodepointCoverage> baseCoverage =
        readCodepointCoverage(base.info.file, base.info.ttcIndex);
    if (baseCoverage)
        m.coverage[defaultFamily] = *baseCoverage;
    // Entered before the loop so that no other face can take over the default face's own script.
    if (const std::optional<SubtitleScript> script = scriptOf(base))
        m.families[*script] = defaultFamily;

    std::set<SubtitleScript> measured;
    std::set<int> seen;
    for (const Face& face : faces) {
        // Only other faces of the default face's file are considered, each index once. With the
        // default at index 2 of a five-face file, 0, 1, 3 and 4 are looked at. The insert comes
        // last in the condition, so indexes from other files do not enter `seen`.
        if (face.info.file != base.info.file || face.info.ttcIndex == base.info.ttcIndex ||
            !seen.insert(face.info.ttcIndex).second)
            continue;
        const std::optional<SubtitleScript> script = scriptOf(face);
        // The first accepted face keeps a script, so the order of `faces` decides between two
        // candidates.
        if (!script || m.families.contains(*script))
            continue;
        const std::optional<CodepointCoverage> coverage =
            readCodepointCoverage(face.info.file, face.info.ttcIndex);
        // The face needs the base probes as well as those of its script. A rejected face leaves
        // the script open for a later one, because `families` is filled only after this test.
        if (!coverage || !containsAll(*coverage, kBaseProbeCodepoints) ||
            !containsAll(*coverage, subtitleScriptProbes(*script)))
            continue;
        m.families[*script] = *face.family;
        measured.insert(*script);
        m.coverage[*face.family] = *coverage;
        if (const std::optional<double> height =
                readFontWinHeightPerEm(face.info.file, face.info.ttcIndex))
            m.winHeightPerEm[*face.family] = *height;
    }

    // A partial setup, built only so that familyFor and its fallback from hantHk to hant can be
    // reused here. Its covered scripts are still empty, so covers would not give useful answers on
    // it.
    SubtitleFontSetup sofar;
    sofar.defaultFamily = defaultFamily;
    sofar.familiesPerScript = m.families;
    for (const SubtitleScript script : kScripts) {
        // A script counts by one of three routes: its own measured face, the default face holding
        // its probes, or, for hantHk, a measured hant face. If no Korean face was accepted,
        // familyFor gives the default family, and Korean is covered only when the default face
        // contains the Korean probes.
        const bool byDefault = sofar.familyFor(script) == defaultFamily && baseCoverage &&
                               containsAll(*baseCoverage, subtitleScriptProbes(script));
        if (measured.contains(script) || byDefault ||
            (script == SubtitleScript::hantHk && measured.contains(SubtitleScript::hant)))
            m.covered.insert(script);
    }
    return m;
}

// Does blocking file work and answers none, after a warning, when the folder is missing or no face
// qualifies. Exceptions are left to prepareSubtitleFontSetup.
std::optional<SubtitleFontSetup> prepare(const QString& directory) {
    FileLogService& log = FileLogService::instance();
    if (!QFileInfo(directory).isDir()) {
        log.warning(kSubtitleFontsTag,
                    QStringLiteral("no bundled subtitle fonts at ") + directory +
                        QStringLiteral("; text subtitles stay on the Tessel overlay"));
        return std::nullopt;
    }
    const QStringList files = fontFiles(directory);
    std::vector<Face> faces;
    for (const QString& path : files) {
        const int count = readFontFaceCount(path);
        const qint64 size = QFileInfo(path).size();
        // One entry per face, so a collection file adds several under the same path; a count of
        // zero adds none.
        for (int i = 0; i < count; ++i)
            faces.push_back({{path, {}, i, size, QStringLiteral("bundled")},
                             readFontFamilyName(path, i)});
    }

    // Simplified Chinese faces first, then by path and face index (the list's order).
    std::vector<const Face*> candidates;
    // The candidates point into `faces`, so that vector must not grow or be reordered from here
    // on.
    for (const Face& face : faces) {
        if (scriptOf(face))
            candidates.push_back(&face);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Face* a, const Face* b) {
        // Comparing the two booleans with > puts true before false. The stable sort keeps path and
        // index order within both groups, so hant, hans, korean becomes hans, hant, korean.
        return (scriptOf(*a) == SubtitleScript::hans) > (scriptOf(*b) == SubtitleScript::hans);
    });
    const auto base = std::find_if(candidates.begin(), candidates.end(), [](const Face* face) {
        // coveredCodePoints returns a subset of the probes, so equal sizes mean that none is
        // missing. The search stops at the first full match, which spares reading the remaining
        // candidates.
        return coveredCodePoints(face->info.file, face->info.ttcIndex).size() ==
               kBaseProbeCodepoints.size();
    });
    // Also taken when no face maps to a script, since the candidate list is then empty.
    if (base == candidates.end()) {
        QStringList names;
        for (const QString& path : files)
            names << QFileInfo(path).fileName();
        log.warning(kSubtitleFontsTag,
                    QStringLiteral("no bundled face covers Latin and common Hanzi in ") +
                        directory + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                        QStringLiteral("); text subtitles stay on the Tessel overlay"));
        return std::nullopt;
    }

    const Face& baseFace = **base;
    Measured measured = measureScripts(*baseFace.family, baseFace, faces);
    // The values are matched to the members by position, so this order must follow the declaration
    // of SubtitleFontSetup. The maps are moved out, and `measured` is not used afterwards.
    SubtitleFontSetup setup{directory,
                            *baseFace.family,
                            std::move(measured.families),
                            std::move(measured.covered),
                            std::move(measured.winHeightPerEm),
                            std::move(measured.coverage)};
    log.info(kSubtitleFontsTag,
             QStringLiteral("bundled ") + setup.toString() + QStringLiteral(" <- ") +
                 QFileInfo(baseFace.info.file).fileName() + QStringLiteral(" (ttcIndex ") +
                 QString::number(baseFace.info.ttcIndex) + QStringLiteral(")"));
    return setup;
}

} // namespace

QString SubtitleFontSetup::familyFor(std::optional<SubtitleScript> script) const {
    // A script that could not be determined gets the default family, as does one without an entry.
    // hantHk tries its own entry, then hant's, then the default.
    if (!script)
        return defaultFamily;
    if (const auto it = familiesPerScript.find(*script); it != familiesPerScript.end())
        return it->second;
    if (*script == SubtitleScript::hantHk) {
        if (const auto it = familiesPerScript.find(SubtitleScript::hant);
            it != familiesPerScript.end())
            return it->second;
    }
    return defaultFamily;
}

bool SubtitleFontSetup::covers(std::optional<SubtitleScript> script) const {
    // An unknown script counts as covered, in line with familyFor, which gives it the default
    // family.
    return !script || coveredScripts.contains(*script);
}

bool SubtitleFontSetup::coversText(const QString& text, const QString& family) const {
    const auto it = coverage.find(family);
    // A family without recorded coverage is taken to cover the text: missing knowledge is not
    // reported as a missing glyph.
    if (it == coverage.end())
        return true;
    // Converting to UCS-4 makes a surrogate pair one code point, matching what the coverage holds.
    // Invisible code points are skipped, so they cannot fail a line.
    for (const char32_t cp : text.toUcs4()) {
        if (!isInvisibleCodepoint(cp) && !it->second.contains(cp))
            return false;
    }
    return true;
}

double SubtitleFontSetup::winHeightPerEmOf(const QString& family) const {
    const auto it = winHeightPerEm.find(family);
    return it == winHeightPerEm.end() ? kUnmeasuredWinHeightPerEm : it->second;
}

std::vector<EngineOptionWrite> SubtitleFontSetup::fontWrites(const QString& family) const {
    // The two writes belong together: the size is derived from this family's height, so changing
    // the font alone would keep a size computed for another one.
    return {{QStringLiteral("sub-font"), family},
            {QStringLiteral("sub-font-size"), mpvSubFontSizeArg(winHeightPerEmOf(family))}};
}

// Builds the log text, for example "SubtitleFontSetup(A in /fonts, per script {hans: A}, covers
// hans, win/em {A: 1.448})". Parts without data are left out, except the list of covered scripts.
QString SubtitleFontSetup::toString() const {
    QString text = QStringLiteral("SubtitleFontSetup(") + defaultFamily;
    if (fontsDirectory)
        text += QStringLiteral(" in ") + *fontsDirectory;
    if (!familiesPerScript.empty())
        text += QStringLiteral(", per script ") +
                mapText(familiesPerScript, scriptName, [](const QString& f) { return f; });
    QStringList covered;
    for (const SubtitleScript script : coveredScripts)
        covered << scriptName(script);
    text += QStringLiteral(", covers ") + covered.join(QLatin1Char('/'));
    if (!winHeightPerEm.empty())
        text += QStringLiteral(", win/em ") +
                mapText(winHeightPerEm, [](const QString& f) { return f; },
                        [](double v) { return QString::number(v, 'f', 3); });
    return text + QStringLiteral(")");
}

std::optional<std::vector<EngineOptionWrite>>
subtitleFontWrite(const SubtitleFontSetup& setup, const QString& currentFamily,
                  const std::optional<QString>& language, const std::optional<QString>& title) {
    const QString family = setup.familyFor(subtitleScriptFor(language, title));
    // Families are compared, not scripts. Going from a hant track to a hantHk one that falls back
    // to the same family therefore writes nothing.
    if (family == currentFamily)
        return std::nullopt;
    return setup.fontWrites(family);
}

std::vector<char32_t> coveredCodePoints(const QString& file, int faceIndex) {
    const std::optional<CodepointCoverage> coverage = readCodepointCoverage(file, faceIndex);
    std::vector<char32_t> covered;
    // Unreadable coverage gives an empty list, which prepare sees as a face that does not qualify.
    if (!coverage)
        return covered;
    std::copy_if(kBaseProbeCodepoints.begin(), kBaseProbeCodepoints.end(),
                 std::back_inserter(covered), [&](char32_t cp) { return coverage->contains(cp); });
    return covered;
}

std::optional<SubtitleFontSetup> prepareSubtitleFontSetup(const QString& directory) {
    try {
        // A none from here can mean a missing folder, no suitable face or an exception; only the
        // log tells them apart.
        return prepare(directory);
    } catch (const std::exception& error) {
        FileLogService::instance().warning(kSubtitleFontsTag,
                                           QStringLiteral("bundled fonts failed: ") +
                                               QString::fromLocal8Bit(error.what()));
        return std::nullopt;
    }
}

SubtitleFonts& SubtitleFonts::instance() {
    static SubtitleFonts fonts;
    return fonts;
}

SubtitleFonts::SubtitleFonts(std::optional<QString> directory) : directory_(std::move(directory)) {}

SharedFuture<std::optional<SubtitleFontSetup>> SubtitleFonts::prepareBundled() {
    // The future is kept for good, including one that ended with none, so later calls do not scan
    // again and fonts added afterwards are not noticed. `run_` is tested and set without a lock,
    // so calls must not overlap on different threads.
    if (!run_) {
        const QString directory = directory_.value_or(bundledSubtitleFontsDirectory());
        run_ = SharedFuture<std::optional<SubtitleFontSetup>>::fromTask(
            runOn(threadPool(QStringLiteral("SubtitleFonts"), 1),
                  [directory] { return prepareSubtitleFontSetup(directory); }));
    }
    return *run_;
}

} // namespace kestro
