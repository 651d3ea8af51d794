/*
 * Finds a shared library on disk and lists its dynamic symbols by parsing files directly, without
 * loading the library. locateLibrary walks the search places in order and takes the first
 * candidate whose ELF header matches that of the running process. definedSymbols applies the same
 * header test, then goes from the section headers to the dynamic symbol table and its string
 * table. Whole-file parsing goes through MappedFile, whose bounds checks let damaged offsets end
 * in a failed read instead of an access outside the mapping.
 */
#include "mpv/library_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace kestro::velune {

namespace {

// A read-only view of a whole file; empty when it cannot be mapped.
class MappedFile {
public:
    explicit MappedFile(const QString& path) : file_(path) {
        // On failure the size stays 0, so later reads of a record fail and callers need no
        // separate check for a file that did not open.
        if (!file_.open(QIODevice::ReadOnly) || file_.size() <= 0)
            return;
        size_ = std::size_t(file_.size());
        data_ = file_.map(0, file_.size());
        if (!data_)
            size_ = 0;
    }
    ~MappedFile() {
        if (data_)
            file_.unmap(data_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::size_t size() const { return size_; }
    bool holds(std::size_t offset, std::size_t length) const {
        // Subtracting instead of adding `offset + length` avoids wrap-around with huge values from
        // a file. With size 100, offset 90 and length 20, the test is 20 <= 10 and fails.
        return offset <= size_ && length <= size_ - offset;
    }
    // Copies a record at `offset` (records in a file need not be aligned); false when outside.
    template <typename T> bool read(std::size_t offset, T& into) const {
        if (!holds(offset, sizeof(T)))
            return false;
        std::memcpy(&into, data_ + offset, sizeof(T));
        return true;
    }
    // The NUL-terminated string at `offset` within [begin, end); nothing when it runs past.
    std::optional<QByteArray> string(std::size_t begin, std::size_t end, std::size_t offset) const {
        if (end > size_ || begin > end || offset >= end - begin)
            return std::nullopt;
        const char* start = reinterpret_cast<const char*>(data_) + begin + offset;
        // The search is limited to the bytes left in the range, and qstrnlen returns that limit
        // when it meets no NUL. For the range 10 to 20 and offset 7, three bytes are left; a
        // length of 3 means the string is unterminated.
        const std::size_t length = qstrnlen(start, end - begin - offset);
        if (length == end - begin - offset)
            return std::nullopt;
        return QByteArray(start, qsizetype(length));
    }

private:
    QFile file_;
    uchar* data_ = nullptr;
    std::size_t size_ = 0;
};

using Header = ElfW(Ehdr);

// The class, byte order and machine of this process, read from its own executable.
struct Kind {
    unsigned char elfClass = 0;
    unsigned char data = 0;
    ElfW(Half) machine = 0;
};

std::optional<Kind> kindOf(const QString& path) {
    QFile file(path);
    Header header{};
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    return Kind{header.e_ident[EI_CLASS], header.e_ident[EI_DATA], header.e_machine};
}

const std::optional<Kind>& processKind() {
    // Read once and kept for the life of the process, including a failure: without a known kind,
    // isLoadableHeader rejects every file.
    static const std::optional<Kind> kind = kindOf(QStringLiteral("/proc/self/exe"));
    return kind;
}

// A shared object that this process could load, judged by its header.
bool isLoadableHeader(const Header& header) {
    const std::optional<Kind>& own = processKind();
    // The magic is checked first, since the other fields mean nothing in a file that is not ELF.
    // ET_DYN leaves out relocatable objects and fixed-address executables.
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && own &&
           header.e_ident[EI_CLASS] == own->elfClass && header.e_ident[EI_DATA] == own->data &&
           header.e_machine == own->machine && header.e_type == ET_DYN;
}

bool isLoadable(const QString& path) {
    QFile file(path);
    Header header{};
    return file.open(QIODevice::ReadOnly) &&
           file.read(reinterpret_cast<char*>(&header), sizeof header) == qint64(sizeof header) &&
           isLoadableHeader(header);
}

// The folder of this library: its run path is $ORIGIN, so the loader looks there for the
// libraries it opens.
QString ownFolder() {
    Dl_info info{};
    // The address of this very function makes dladdr name the object that contains this code,
    // whatever path it was loaded from. An empty result makes locateLibrary skip this place.
    if (::dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

// The paths the loader's cache (/etc/ld.so.cache, the format glibc has written since 2.32)
// records for `name`, in its order.
QStringList cachedPaths(const QString& name) {
    struct CacheHeader {
        char magic[17];
        char version[3];
        quint32 count;
        quint32 stringsLength;
        quint8 flags;
        quint8 padding[3];
        quint32 extensionOffset;
        quint32 unused[3];
    };
    // `key` and `value` are offsets of strings: the library name and its path. Entries follow the
    // 48-byte header, so entry 2 starts at 48 + 2 * 24 = 96.
    struct CacheEntry {
        qint32 flags;
        quint32 key;
        quint32 value;
        quint32 osVersion;
        quint64 hardwareCapabilities;
    };
    static_assert(sizeof(CacheHeader) == 48 && sizeof(CacheEntry) == 24);

    QStringList paths;
    const MappedFile cache(QStringLiteral("/etc/ld.so.cache"));
    CacheHeader header{};
    // The magic fills all 17 bytes with no terminating NUL, hence memcmp with explicit lengths.
    // Another format yields no paths, and the search goes on to the default folders.
    if (!cache.read(0, header) || std::memcmp(header.magic, "glibc-ld.so.cache", 17) != 0 ||
        std::memcmp(header.version, "1.1", 3) != 0)
        return paths;
    const QByteArray key = QFile::encodeName(name);
    for (quint32 i = 0; i < header.count; ++i) {
        CacheEntry entry{};
        // A count larger than the file holds ends the loop here, keeping the paths found so far.
        if (!cache.read(sizeof header + std::size_t(i) * sizeof entry, entry))
            break;
        // Strings are placed relative to the start of the cache.
        if (cache.string(0, cache.size(), entry.key) != key)
            continue;
        if (const std::optional<QByteArray> value = cache.string(0, cache.size(), entry.value))
            paths << QFile::decodeName(*value);
    }
    return paths;
}

} // namespace

std::optional<QString> locateLibrary(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    // A name with a slash is a path and is never searched for; a relative one is resolved against
    // the current folder.
    if (name.contains(QLatin1Char('/'))) {
        if (isLoadable(name))
            return name;
        return std::nullopt;
    }
    QStringList folders;
    // Unset and empty both add no folder. "/opt/a;/opt/b:" becomes "/opt/a", "/opt/b" and ".",
    // because the trailing separator leaves an empty entry.
    if (QString searched = qEnvironmentVariable("LD_LIBRARY_PATH"); !searched.isEmpty()) {
        // An empty entry stands for the current folder, as it does for the loader.
        for (const QString& entry :
             searched.replace(QLatin1Char(';'), QLatin1Char(':')).split(QLatin1Char(':')))
            folders << (entry.isEmpty() ? QStringLiteral(".") : entry);
    }
    if (const QString own = ownFolder(); !own.isEmpty())
        folders << own;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(name);
        if (isLoadable(candidate))
            return candidate;
    }
    // The cache can list libraries of several architectures under one name, so its paths are
    // tested like the other candidates.
    for (const QString& cached : cachedPaths(name)) {
        if (isLoadable(cached))
            return cached;
    }
    for (const char* folder : {"/lib64", "/usr/lib64", "/lib", "/usr/lib"}) {
        const QString candidate = QDir(QLatin1String(folder)).filePath(name);
        if (isLoadable(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QSet<QByteArray>> definedSymbols(const QString& file) {
    const MappedFile elf(file);
    Header header{};
    // The section lookup below steps by sizeof(ElfW(Shdr)), so a file with another entry size
    // cannot be read this way.
    if (!elf.read(0, header) || !isLoadableHeader(header) ||
        header.e_shentsize != sizeof(ElfW(Shdr)))
        return std::nullopt;
    const auto section = [&](std::size_t index, ElfW(Shdr) & into) {
        return index < header.e_shnum &&
               elf.read(std::size_t(header.e_shoff) + index * sizeof(ElfW(Shdr)), into);
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        ElfW(Shdr) symbols{};
        if (!section(i, symbols))
            return std::nullopt;
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        ElfW(Shdr) strings{};
        // For a symbol table, sh_link is the index of the section with its names. Both tables are
        // checked against the file size here, so the sums and the symbol reads below stay within
        // the file.
        if (symbols.sh_entsize != sizeof(ElfW(Sym)) || !section(symbols.sh_link, strings) ||
            !elf.holds(std::size_t(symbols.sh_offset), std::size_t(symbols.sh_size)) ||
            !elf.holds(std::size_t(strings.sh_offset), std::size_t(strings.sh_size)))
            return std::nullopt;
        QSet<QByteArray> defined;
        const std::size_t count = std::size_t(symbols.sh_size) / sizeof(ElfW(Sym));
        const std::size_t stringsBegin = std::size_t(strings.sh_offset);
        const std::size_t stringsEnd = stringsBegin + std::size_t(strings.sh_size);
        // Entry 0 of an ELF symbol table is a reserved null symbol.
        for (std::size_t s = 1; s < count; ++s) {
            ElfW(Sym) symbol{};
            elf.read(std::size_t(symbols.sh_offset) + s * sizeof symbol, symbol);
            // The binding sits in the high nibble for both ELF classes.
            const unsigned char binding = symbol.st_info >> 4;
            // Undefined entries are imports from other libraries, and local ones cannot be looked
            // up from outside. An st_info of 0x12 gives binding 1, global; 0x22 gives 2, weak,
            // which counts as defined too.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            if (const auto name = elf.string(stringsBegin, stringsEnd, symbol.st_name))
                defined.insert(*name);
        }
        return defined;
    }
    // Having no dynamic symbol table gives nothing, which differs from an empty set: a table that
    // defines no visible symbol.
    return std::nullopt;
}

} // namespace kestro::velune
