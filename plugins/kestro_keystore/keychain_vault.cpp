/*
 * Stores, fetches, deletes and lists 32-byte keys in two places, the keychain and a private folder
 * of files, and turns each outcome into a reply map. A kid is checked before it becomes part of a
 * path or an account name. A key's file takes precedence: a read answers from it alone, and a
 * write refuses a kid that has one. A write tries the keychain first and turns to a file only when
 * there is no default keychain and the caller agrees; either way the key is read back before
 * success is reported. Deleting and listing cover both places.
 */
#include "keychain_vault.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "keychain.h"
#include "keystore_reply.h"

namespace kestro::keystore {

namespace {

// The one length accepted when writing and when reading from either place.
constexpr int kKeyBytes = 32;
// Put before the kid to form the account and cut off again when listing: kid "abc" is account
// "dek.abc" and file "abc.raw".
const QString kAccountPrefix = QStringLiteral("dek.");
const QString kFileSuffix = QStringLiteral(".raw");

QVariantMap statusReply(const char* status) {
    return {{QStringLiteral("status"), QString::fromLatin1(status)}};
}

QVariantMap statusReply(const char* status, const QVariantMap& error) {
    return {{QStringLiteral("status"), QString::fromLatin1(status)},
            {QStringLiteral("error"), error}};
}

// For stored data of the wrong length, and for a keychain item that answers success without any
// bytes.
QVariantMap lengthError() {
    return Reply::error(QStringLiteral("bad_format"), std::nullopt, QStringLiteral("length"));
}

QVariantMap codeError(const char* code) {
    return Reply::error(QString::fromLatin1(code));
}

// An empty file gives an empty array, not nothing, so callers can tell a wrong length from a
// failed read.
std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so only the file's error state separates a
    // broken read from a short file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The folder gets mode 0700 when it is made, so the key is never in a folder others can
// search; a folder that existed before is tightened too.
bool makePrivateFolder(const QString& dir) {
    // Makes the parents only. The folder itself is left to mkdir below, which sets its mode at the
    // moment of creation.
    if (!QDir().mkpath(QFileInfo(dir).path()))
        return false;
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return ::chmod(native.constData(), 0700) == 0;
}

// Written to a temporary file that is 0600 from its creation, then renamed into place.
bool writeWholeFile(const QString& path, const QByteArray& bytes) {
    // The process id and 64 random bits, as 16 hex digits, keep two writers from picking the same
    // name. The file sits beside its target, so the rename stays within one file system, and its
    // name does not end in ".raw", so list() passes over a leftover.
    const QByteArray temporary = QFile::encodeName(
        QStringLiteral("%1.tmp-%2-%3")
            .arg(path)
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
    // O_EXCL makes the call fail when the name is already taken, instead of writing the key into a
    // file whose mode and owner were set elsewhere.
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    // write may take fewer bytes than offered: if it takes 20 of 32, the next round offers the
    // last 12. An interrupted call is repeated, and a result of zero counts as failure, so the
    // loop cannot spin.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    // Flushed before the rename, so that a crash does not leave the final name on an empty or
    // partial file.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // Runs after a failure too, so the descriptor is not leaked; an error reported only at closing
    // also fails the write.
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

} // namespace

// The keychain is held by reference and must outlive the vault.
KeychainVault::KeychainVault(QString service, QString keychainProtection, Keychain& keychain)
    : service_(std::move(service)), keychainProtection_(std::move(keychainProtection)),
      keychain_(keychain) {}

bool KeychainVault::isValidKid(const QString& kid) {
    if (kid.isEmpty() || kid.size() > 64)
        return false;
    // Compares ASCII ranges directly, since QChar's own letter and digit tests would let other
    // alphabets through: "ab-1" passes, "a.b" and "é" do not.
    for (const QChar c : kid) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                             (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

// Only works out the path. The folder is made by the first fallback write, so it may not exist
// yet.
std::optional<QString> KeychainVault::fileDir() {
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (appData.isEmpty())
        return std::nullopt;
    return QDir(appData).filePath(QStringLiteral("vault"));
}

std::optional<QString> KeychainVault::filePath(const QString& kid) const {
    const std::optional<QString> dir = fileDir();
    if (!dir)
        return std::nullopt;
    return QDir(*dir).filePath(kid + kFileSuffix);
}

QVariantMap KeychainVault::read(const QString& kid) const {
    if (!isValidKid(kid))
        return statusReply("unavailable", codeError("invalid_argument"));
    if (const std::optional<QString> path = filePath(kid); path && QFileInfo::exists(*path)) {
        // The file decides; the keychain is not asked.
        const std::optional<QByteArray> bytes = readWholeFile(*path);
        // A file that exists but cannot be read is "unavailable", never "notFound", so a passing
        // fault is not taken for a lost key.
        if (!bytes)
            return statusReply("unavailable", codeError("io"));
        if (bytes->size() == kKeyBytes) {
            return Reply::found(*bytes, QString::fromLatin1(kFileProtection));
        }
        return statusReply("corrupted", lengthError());
    }
    const Keychain::Copy copy = keychain_.copyData(service_, kAccountPrefix + kid);
    // The one keychain status that means the key is absent; a locked or unreachable keychain is
    // reported as "unavailable" with its own error code.
    if (copy.status == KeychainStatus::itemNotFound)
        return statusReply("notFound");
    if (copy.status != KeychainStatus::success) {
        return statusReply("unavailable", Reply::errorFor(copy.status));
    }
    if (copy.data && copy.data->size() == kKeyBytes) {
        return Reply::found(*copy.data, keychainProtection_);
    }
    return statusReply("corrupted", lengthError());
}

QVariantMap KeychainVault::write(const QString& kid, const std::optional<QByteArray>& dek,
                                 const QString& cls, bool allowFileFallback) const {
    // The class is only checked here: both classes are stored the same way. In the replies,
    // attempts is 0 when a write is refused before storing was tried, and 1 after that.
    if (!isValidKid(kid) || !dek || dek->size() != kKeyBytes ||
        (cls != u"portable" && cls != u"device")) {
        return Reply::writeFailed(codeError("invalid_argument"), 0);
    }
    // read() would prefer an existing file to a new keychain item, so the write is refused before
    // the keychain is touched.
    const std::optional<QString> path = filePath(kid);
    if (path && QFileInfo::exists(*path))
        return Reply::writeFailed(codeError("duplicate"), 0);

    const QString account = kAccountPrefix + kid;
    const qint32 added = keychain_.add(service_, account, QString::fromLatin1(kItemLabel), *dek);
    // No other status leads to a file: a locked keychain, for instance, fails the write even when
    // the fallback is allowed.
    if (added == KeychainStatus::noDefaultKeychain) {
        if (allowFileFallback)
            return writeFile(kid, *dek, Reply::errorFor(added));
        return Reply::writeFailed(Reply::errorFor(added), 1);
    }
    if (added != KeychainStatus::success)
        return Reply::writeFailed(Reply::errorFor(added), 1);

    // The key counts as stored only once it has come back unchanged. Otherwise the item is removed
    // again; add() answers duplicateItem for an item that was there before, so this removes the
    // new one and not an older key.
    const Keychain::Copy readBack = keychain_.copyData(service_, account);
    if (readBack.status != KeychainStatus::success) {
        keychain_.remove(service_, account);
        return Reply::writeFailed(Reply::errorFor(readBack.status), 1);
    }
    if (!readBack.data || *readBack.data != *dek) {
        keychain_.remove(service_, account);
        return Reply::writeFailed(codeError("readback_mismatch"), 1);
    }
    return Reply::writeOk(keychainProtection_, 1);
}

// The reason is the keychain error that led here. It goes out with a successful reply, while a
// failure in this method reports its own error instead.
QVariantMap KeychainVault::writeFile(const QString& kid, const QByteArray& dek,
                                     const QVariantMap& reason) const {
    const std::optional<QString> dir = fileDir();
    const std::optional<QString> path = filePath(kid);
    if (!dir || !path)
        return Reply::writeFailed(codeError("io"), 1);
    // The order matters: the folder must be private before the key is written into it, and the
    // file bears its final name only after writeWholeFile's rename, so the chmod comes last.
    if (!makePrivateFolder(*dir) || !writeWholeFile(*path, dek) ||
        ::chmod(QFile::encodeName(*path).constData(), 0600) != 0) {
        QFile::remove(*path);
        return Reply::writeFailed(codeError("io"), 1);
    }
    const std::optional<QByteArray> readBack = readWholeFile(*path);
    if (!readBack) {
        QFile::remove(*path);
        return Reply::writeFailed(codeError("io"), 1);
    }
    if (*readBack != dek) {
        QFile::remove(*path);
        return Reply::writeFailed(codeError("readback_mismatch"), 1);
    }
    return Reply::writeOk(QString::fromLatin1(kFileProtection), 1, reason);
}

// Tries both places even if the first fails: a file that cannot be removed is remembered, and the
// keychain item is still deleted. A kid stored in neither place answers "deleted", so a repeated
// delete succeeds.
QVariantMap KeychainVault::remove(const QString& kid) const {
    if (!isValidKid(kid))
        return statusReply("failed", codeError("invalid_argument"));
    bool fileFailed = false;
    if (const std::optional<QString> path = filePath(kid); path && QFileInfo::exists(*path)) {
        fileFailed = !QFile::remove(*path);
    }
    const qint32 status = keychain_.remove(service_, kAccountPrefix + kid);
    // The keychain's error wins over the file's.
    if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound) {
        return statusReply("failed", Reply::errorFor(status));
    }
    if (fileFailed)
        return statusReply("failed", codeError("io"));
    return statusReply("deleted");
}

QVariantMap KeychainVault::list() const {
    // itemNotFound just means no keys in the keychain, and the files are still listed. Any other
    // error fails the whole call, so a partial list is not passed off as complete.
    const Keychain::Accounts listed = keychain_.accounts(service_);
    if (listed.status != KeychainStatus::success && listed.status != KeychainStatus::itemNotFound) {
        return statusReply("failed", Reply::errorFor(listed.status));
    }
    // A set, because the same kid may turn up in both places.
    QSet<QString> kids;
    if (listed.status == KeychainStatus::success) {
        for (const QString& account : listed.accounts) {
            if (!account.startsWith(kAccountPrefix))
                continue;
            const QString kid = account.mid(kAccountPrefix.size());
            // Entries that do not yield a valid kid are skipped, so each kid listed is one that
            // read() and remove() accept.
            if (isValidKid(kid))
                kids.insert(kid);
        }
    }
    if (const std::optional<QString> dir = fileDir()) {
        // A folder that cannot be listed, or none at all, holds no files.
        const QStringList names = QDir(*dir).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            if (!name.endsWith(kFileSuffix))
                continue;
            // "abc.raw" gives "abc"; a file named just ".raw" gives an empty kid, which the check
            // refuses.
            const QString kid = name.chopped(kFileSuffix.size());
            if (isValidKid(kid))
                kids.insert(kid);
        }
    }
    QStringList sorted(kids.cbegin(), kids.cend());
    // Character-code order: "-", digits, upper case, "_", lower case.
    sorted.sort(Qt::CaseSensitive);
    return {{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("kids"), sorted}};
}

// vaultDir is where fallback files would go, whether or not the folder exists, and is empty when
// the system names no app-data folder.
QVariantMap KeychainVault::describe() const {
    return {{QStringLiteral("platform"), QStringLiteral("linux")},
            {QStringLiteral("osVersion"), QSysInfo::prettyProductName()},
            {QStringLiteral("keychain"), QStringLiteral("secret_service")},
            {QStringLiteral("fileFallbackSupported"), true},
            {QStringLiteral("vaultDir"), fileDir().value_or(QString())},
            {QStringLiteral("debugHooks"), false}};
}

} // namespace kestro::keystore
