// Every quoted include in src/ and plugins/ stays in its own layer or reaches a layer below it,
// as src/layers.json orders them.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Paths are relative to the source root, use forward slashes and carry no trailing slash, because
// layerOf adds the slash itself. The uses list needs only the layers directly below; read works
// out the indirect ones.
struct Layer {
    std::string name;
    std::vector<std::string> paths;
    std::vector<std::string> uses;
};

struct LayerMap {
    std::vector<Layer> layers;
    // A layer is in its own set, which is what lets files of one layer include each other.
    std::map<std::string, std::set<std::string>> reachable; // layer -> itself and every layer below

    // A missing or malformed file throws, since parse rejects empty input and at() rejects an
    // absent key. The tests then fail instead of running on an empty map.
    static LayerMap read(const fs::path& file) {
        std::ifstream in(file);
        const auto json = nlohmann::json::parse(in);
        LayerMap map;
        for (const auto& entry : json.at("layers"))
            map.layers.push_back({entry.at("name").get<std::string>(),
                                  entry.at("paths").get<std::vector<std::string>>(),
                                  entry.at("uses").get<std::vector<std::string>>()});
        // Walks the uses lists from each layer with an explicit stack. If a uses b and b uses c,
        // the set for a ends as a, b, c, so an include from a to c is allowed without a naming c.
        for (const Layer& layer : map.layers) {
            std::set<std::string>& seen = map.reachable[layer.name];
            std::vector<std::string> open{layer.name};
            while (!open.empty()) {
                const std::string next = open.back();
                open.pop_back();
                // A name already in the set has been expanded, so it is skipped. This keeps the
                // walk finite when two layers use each other, and saves work when two paths lead
                // to the same layer.
                if (!seen.insert(next).second)
                    continue;
                for (const Layer& other : map.layers)
                    if (other.name == next)
                        open.insert(open.end(), other.uses.begin(), other.uses.end());
            }
        }
        return map;
    }

    // The layer whose path holds the file most closely; empty for a file outside every layer.
    std::string layerOf(const std::string& file) const {
        std::string best;
        std::size_t bestLength = 0;
        // The added slash keeps "src/ab/x.h" out of a layer at "src/a". Nested paths go to the
        // longest match: for "src/a/b/x.h", "src/a/b" with 7 characters beats "src/a" with 5, in
        // whatever order they are listed. An equal length does not replace the earlier match.
        for (const Layer& layer : layers)
            for (const std::string& path : layer.paths)
                if ((file == path || file.rfind(path + "/", 0) == 0) && path.size() > bestLength) {
                    best = layer.name;
                    bestLength = path.size();
                }
        return best;
    }

    bool mayInclude(const std::string& from, const std::string& to) const {
        // Uses find because operator[] would insert and cannot be called on a const map. A name
        // that no layer has may include nothing.
        auto found = reachable.find(from);
        return found != reachable.end() && found->second.count(to) > 0;
    }
};

// Both file names must have the same root-relative form as the layer paths, since layerOf compares
// plain text. Lines count from 1.
struct Include {
    std::string file;
    int line;
    std::string target; // relative to the root
};

// The file named by a `#include "…"` line; empty for any other line.
std::string quotedInclude(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return {};
    // Blanks may stand before and after the hash, so "  # include" counts too. When the hash ends
    // the line, the search starts at the end and gives npos.
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return {};
    // The match above proves seven characters are there, so i + 7 is at most the line's length. An
    // angle bracket, or the underscore of include_next, fails the quote check below.
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"')
        return {};
    // For #include "a.h" the opening quote is at 9 and the closing one at 13, so three characters
    // are taken from 10. Text after the closing quote is ignored, and an unclosed quote gives an
    // empty name.
    const std::size_t end = line.find('"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// The quoted includes of the sources under `roots`, resolved as the build does: beside the file,
// from src/, or from a plug-in's own folder. Generated and system headers resolve to nothing.
std::vector<Include> quotedIncludes(const fs::path& root, const std::vector<std::string>& roots) {
    std::vector<fs::path> pluginDirs;
    for (const auto& entry : fs::directory_iterator(root / "plugins"))
        if (entry.is_directory())
            pluginDirs.push_back(entry.path());
    std::vector<Include> out;
    for (const std::string& top : roots) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            std::ifstream in(entry.path());
            std::string text;
            int lineNumber = 0;
            while (std::getline(in, text)) {
                ++lineNumber;
                const std::string name = quotedInclude(text);
                if (name.empty())
                    continue;
                // The order decides which file a name means when several folders have it: the
                // including file's own folder comes first, as for the compiler. The search stops
                // at the first hit, so one line adds at most one entry.
                std::vector<fs::path> candidates{entry.path().parent_path() / name,
                                                 root / "src" / name};
                for (const fs::path& dir : pluginDirs)
                    candidates.push_back(dir / name);
                for (const fs::path& candidate : candidates) {
                    if (fs::is_regular_file(candidate)) {
                        // The target has its ".." parts resolved before it is stored. Otherwise
                        // "../b/y.h" included from src/a would keep a path beginning with src/a
                        // and be counted in the wrong layer.
                        out.push_back(
                            {fs::relative(entry.path(), root).generic_string(), lineNumber,
                             fs::relative(fs::canonical(candidate), root).generic_string()});
                        break;
                    }
                }
            }
        }
    }
    return out;
}

// The includes among `includes` that run upward or out of every layer, one line each.
std::vector<std::string> upwardIncludes(const LayerMap& map, const std::vector<Include>& includes) {
    std::vector<std::string> out;
    for (const Include& include : includes) {
        const std::string from = map.layerOf(include.file);
        const std::string to = map.layerOf(include.target);
        // A file in no layer is reported rather than passed over, with "?" as its layer. The
        // results keep the order of the input, and the planted test compares this text exactly, so
        // a change of wording must be made there too.
        if (from.empty() || to.empty() || !map.mayInclude(from, to)) {
            std::ostringstream line;
            line << include.file << ":" << include.line << " (" << (from.empty() ? "?" : from)
                 << ") includes " << include.target << " (" << (to.empty() ? "?" : to) << ")";
            out.push_back(line.str());
        }
    }
    return out;
}

const fs::path kRoot = fs::path(KESTRO_SOURCE_DIR);

TEST(Layers, NoIncludeRunsUpward) {
    const LayerMap map = LayerMap::read(kRoot / "src" / "layers.json");
    const auto includes = quotedIncludes(kRoot, {"src", "plugins"});
    // Guards against an empty success: if the scan or the resolving of names stopped working,
    // there would be no includes and therefore none running upward.
    ASSERT_GT(includes.size(), 1000u);
    const auto upward = upwardIncludes(map, includes);
    std::string report;
    for (const std::string& line : upward)
        report += line + "\n";
    EXPECT_TRUE(upward.empty()) << report;
}

// The include check sees a file only when it has a resolved include or is the target of one. A
// source with neither would go unnoticed without this walk.
TEST(Layers, EverySourceBelongsToALayer) {
    const LayerMap map = LayerMap::read(kRoot / "src" / "layers.json");
    std::vector<std::string> outside;
    for (const std::string top : {"src", "plugins"})
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
            const auto extension = entry.path().extension();
            const std::string file = fs::relative(entry.path(), kRoot).generic_string();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp") &&
                map.layerOf(file).empty())
                outside.push_back(file);
        }
    EXPECT_TRUE(outside.empty()) << (outside.empty() ? "" : outside.front());
}

TEST(Layers, UpwardAndSidewaysIncludesAreFound) {
    const LayerMap map = LayerMap::read(kRoot / "src" / "layers.json");
    // These go straight to upwardIncludes, which handles paths as text, so the files need not
    // exist. The first five break the order and must be reported; the last three point downward
    // and must not. The distinct line numbers show which entry each reported line came from.
    const std::vector<Include> planted{
        {"src/core/logging/debug_console.cpp", 1, "src/presentation/app_window.h"},
        {"src/data/database/app_database.cpp", 2, "src/domain/media/media_item.h"},
        {"src/toolkit/clock.cpp", 3, "src/core/logging/debug_console.h"},
        {"src/player/velune.cpp", 4, "src/data/database/app_database.h"},
        {"plugins/video/video_output.cpp", 5, "src/player/velune.h"},
        {"src/domain/media/media_item.cpp", 6, "src/core/logging/debug_console.h"},
        {"src/presentation/app_window.cpp", 7, "src/toolkit/clock.h"},
        {"src/video/video/video_view_model.cpp", 8, "src/mpv/mpv.h"},
    };
    const auto upward = upwardIncludes(map, planted);
    EXPECT_EQ(
        upward,
        (std::vector<std::string>{
            "src/core/logging/debug_console.cpp:1 (core) includes "
            "src/presentation/app_window.h (presentation)",
            "src/data/database/app_database.cpp:2 (data) includes "
            "src/domain/media/media_item.h (domain)",
            "src/toolkit/clock.cpp:3 (toolkit) includes src/core/logging/debug_console.h (core)",
            "src/player/velune.cpp:4 (player) includes src/data/database/app_database.h (data)",
            "plugins/video/video_output.cpp:5 (video_plugin) includes "
            "src/player/velune.h (player)",
        }));
}

} // namespace
