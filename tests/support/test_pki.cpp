/*
 * Builds the shared certificate set by running openssl step by step, and hands out paths into it.
 * recipe() lists the commands, and make() hashes them into a folder name. If that folder exists it
 * is returned as it is; otherwise run() executes the steps in order in a temporary folder, which
 * is then renamed. A failure along the way surfaces from TestPki::shared() as a
 * std::runtime_error.
 */
#include "support/test_pki.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace kestro::test {

namespace {

// Long enough that a build tree's set never runs out while it is in use.
const QString kDays = QStringLiteral("3650");

struct Step {
    QStringList arguments;
    // A file the step writes before openssl runs.
    QString fileName;
    QByteArray fileContent;
};

// The commands, run in the folder being made.
std::vector<Step> recipe() {
    std::vector<Step> steps{
        {{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", kDays, "-subj",
          "/CN=Kestro Test CA", "-keyout", "ca.key", "-out", "ca.pem"}},
        {{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", kDays, "-subj", "/CN=127.0.0.1",
          "-keyout", "self.key", "-out", "self.pem"}},
    };
    // Each leaf takes two steps, a key with a signing request and then the CA's signature. The
    // second reads ca.pem and ca.key, so the CA step has to come earlier in the list.
    for (const auto& [name, altName] : std::vector<std::pair<QString, QString>>{
             {"right", "IP:127.0.0.1"}, {"wrong", "DNS:wrong.example"}}) {
        steps.push_back(
            {{"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name + ".example",
              "-keyout", name + ".key", "-out", name + ".csr"},
             name + ".ext",
             "subjectAltName=" + altName.toUtf8() + "\n"});
        steps.push_back({{"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                          "-CAcreateserial", "-days", kDays, "-extfile", name + ".ext", "-out",
                          name + ".pem"}});
    }
    return steps;
}

// File names in the arguments are relative and resolve against dir, which is also where the step's
// own file goes.
void run(const Step& step, const QString& dir) {
    if (!step.fileName.isEmpty()) {
        QFile file(dir + QLatin1Char('/') + step.fileName);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(step.fileContent) != step.fileContent.size())
            throw std::runtime_error("cannot write " + step.fileName.toStdString());
    }
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), step.arguments);
    // waitForFinished() is also false when openssl could not be started, so a missing binary ends
    // here too.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAll().toStdString());
}

QString make() {
    const std::vector<Step> steps = recipe();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Step& step : steps) {
        // The zero character keeps argument boundaries in the hash: "a", "bc" and "ab", "c" give
        // different input.
        hash.addData(step.arguments.join(QChar(0)).toUtf8());
        hash.addData(step.fileName.toUtf8());
        hash.addData(step.fileContent);
    }
    // 24 hex digits are 96 bits of the hash. Changing a command or a file's content therefore
    // leads to a new folder instead of reusing an old set.
    const QString key = QString::fromLatin1(hash.result().toHex().left(24));
    // Beside the build's bin/ folder, as the clip cache is.
    const QDir cache(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../test-pki")));
    if (!QDir().mkpath(cache.path()))
        throw std::runtime_error("cannot create the certificate cache");
    const QString dir = cache.filePath(key);
    if (QFileInfo::exists(dir))
        return dir;

    // Made in a folder of its own, then renamed into place: a parallel process never sees half
    // a set, and the one that comes second keeps the first one's.
    const QString building = cache.filePath(
        QStringLiteral("%1.tmp-%2").arg(key).arg(QCoreApplication::applicationPid()));
    // A killed process with the same id may have left a folder of this name.
    QDir(building).removeRecursively();
    if (!QDir().mkpath(building))
        throw std::runtime_error("cannot create " + building.toStdString());
    try {
        for (const Step& step : steps)
            run(step, building);
    } catch (...) {
        QDir(building).removeRecursively();
        throw;
    }
    // Renaming onto a folder that has files in it fails, so the slower of two processes lands in
    // this branch, drops its own copy and uses the finished one.
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(dir).constData()) !=
        0) {
        QDir(building).removeRecursively();
        if (!QFileInfo::exists(dir))
            throw std::runtime_error("cannot move the certificates into the cache");
    }
    return dir;
}

} // namespace

const TestPki& TestPki::shared() {
    // If make() throws, the static stays uninitialised and the next call tries again.
    static const TestPki pki(make());
    return pki;
}

QString TestPki::path(const QString& name) const {
    return dir_ + QLatin1Char('/') + name;
}

} // namespace kestro::test
