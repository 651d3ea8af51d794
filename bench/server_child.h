#pragma once
// A loopback server run by the benchmark's own executable in a child process, so that the
// server's threads' CPU and memory are not counted as the client's.
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace kestro::bench {

// The parent's side: starts this executable with `flag`, reads the `count` lines the child
// prints (its address first) and ends the child on destruction by closing its input.
class ServerChild {
public:
    ServerChild(const char* flag, int count) {
        child_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(flag)});
        while (lines_.size() < count && (child_.canReadLine() || child_.waitForReadyRead(60'000))) {
            while (child_.canReadLine())
                lines_.append(QString::fromUtf8(child_.readLine().trimmed()));
        }
        started_ = lines_.size() >= count;
    }
    ~ServerChild() {
        child_.closeWriteChannel();
        child_.waitForFinished(10'000);
    }
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    bool started() const { return started_; }
    QString line(qsizetype index) const { return lines_.value(index); }

private:
    QProcess child_;
    QStringList lines_;
    bool started_ = false;
};

// The child's side: prints the lines for the parent, then serves until its input closes.
inline int serveUntilInputCloses(const QStringList& lines) {
    for (const QString& line : lines)
        std::printf("%s\n", line.toStdString().c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

} // namespace kestro::bench
