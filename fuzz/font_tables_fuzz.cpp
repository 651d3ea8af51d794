// Reads fuzzed font files as the subtitle fonts do: the face count, and for the first faces
// the family, the coverage and the line height. Whatever the bytes, nothing crashes or hangs,
// and every coverage is sorted, non-overlapping and non-adjacent, as `contains` needs it.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include "domain/subtitle/font_tables.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

namespace {

// One in-memory file for every input, opened by path as the readers do.
int memoryFile() {
    static const int fd = ::memfd_create("font", MFD_CLOEXEC);
    return fd;
}

void checkCoverage(const CodepointCoverage& coverage) {
    const std::vector<std::uint32_t>& r = coverage.ranges();
    require(r.size() % 2 == 0);
    for (std::size_t i = 0; i < r.size(); i += 2) {
        require(r[i] <= r[i + 1]);
        if (i > 0)
            require(std::uint64_t(r[i]) >= std::uint64_t(r[i - 1]) + 2);
        require(coverage.contains(r[i]) && coverage.contains(r[i + 1]));
        if (r[i] > 0)
            require(!coverage.contains(r[i] - 1));
        if (r[i + 1] < UINT32_MAX)
            require(!coverage.contains(r[i + 1] + 1));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memoryFile();
    require(fd >= 0);
    require(::ftruncate(fd, 0) == 0);
    require(::pwrite(fd, data, size, 0) == ssize_t(size));
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    const int faces = readFontFaceCount(path);
    require(faces >= 0 && faces <= 4096);
    for (int face = -1; face < std::min(faces, 3) + 1; ++face) {
        (void)readFontFamilyName(path, face);
        if (const std::optional<CodepointCoverage> coverage = readCodepointCoverage(path, face))
            checkCoverage(*coverage);
        if (const std::optional<double> height = readFontWinHeightPerEm(path, face))
            require(*height > 0);
    }
    return 0;
}
