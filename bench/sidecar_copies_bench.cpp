// Trimming the sidecar copies folder. Goal: 3,000 files (140 MiB in 200 copy folders) in at
// most 60 ms.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <vector>

#include "domain/subtitle/sidecar_copies.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 15;
// Shared among 200 * 15 = 3,000 files this gives 48,933 bytes each; the integer division drops the
// rest, so the tree holds 1,640 bytes less than this total.
constexpr std::uintmax_t kTotalBytes = 140ull * 1024 * 1024;

// Sparse files, so the folder costs no disk: the trim reads sizes, not contents.
struct CopiesTree {
    // Must stay declared before root, whose initializer asks it for a path.
    QTemporaryDir temp;
    QString root = temp.filePath("kestro_sidecars");
    std::vector<fs::path> files;
    QHash<QString, std::int64_t> folderUse;

    CopiesTree() {
        const std::uintmax_t size = kTotalBytes / (kFolders * kFilesPerFolder);
        for (int f = 0; f < kFolders; ++f) {
            // The remainder spreads the copy folders over four parents, 50 under each: folder 5
            // lies under the hash of "1".
            const QString folder =
                QStringLiteral("%1/%2/%3").arg(root).arg(kestro::hash16(QString::number(f % 4))).arg(
                    kestro::hash16(QString::number(f)));
            QDir().mkpath(folder);
            // The use values are distinct and rise with f, so folder 0 has the lowest and folder
            // 199 the highest.
            folderUse.insert(folder, 1'700'000'000'000'000ll + f * 1'000'000ll);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const fs::path file =
                    QFile::encodeName(QStringLiteral("%1/%2.srt").arg(folder).arg(kestro::hash16(QString::number(i))))
                        .toStdString();
                files.push_back(file);
                fs::resize_file(createdFile(file), size);
            }
        }
    }
    // fs::resize_file fails on a missing file, so an empty one is made first; the temporary QFile
    // closes it before the resize. The parent folders are made as well, in case a trim removed
    // them. The result refers to the argument, which must outlive it.
    static const fs::path& createdFile(const fs::path& file) {
        fs::create_directories(file.parent_path());
        QFile(QString::fromStdString(file.string())).open(QIODevice::WriteOnly);
        return file;
    }
    // Puts back what the last trim deleted.
    void restore(std::uintmax_t size, const QHash<QString, std::int64_t>& use) {
        for (const fs::path& file : files) {
            if (!fs::exists(file))
                fs::resize_file(createdFile(file), size);
        }
        folderUse = use;
    }
};

void BM_TrimSidecarCopies(benchmark::State& state) {
    CopiesTree tree;
    // Taken before the first trim, so that every iteration starts from the same map and the same
    // files.
    const QHash<QString, std::int64_t> use = tree.folderUse;
    const std::uintmax_t size = kTotalBytes / (kFolders * kFilesPerFolder);
    for (auto _ : state) {
        kestro::trimSidecarCopies(tree.root, {}, tree.folderUse);
        state.PauseTiming();
        tree.restore(size, use);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrimSidecarCopies)->Unit(benchmark::kMillisecond);

} // namespace
