// The diagnostics share server on loopback, serving a 48 MiB archive from the UI loop.
// Yardstick, measured in the same run: a bare cpp-httplib server on its own thread, serving the
// same bytes from memory, fetched by the same client (a plain socket on a thread of its own).
// Goals: one GET ≥ 0.5× the yardstick's throughput; 20 GETs at once (the server keeps at most
// 16 open, the others come back when refused) grow the peak RSS by less than one archive.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <httplib.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "await_task.h"
#include "domain/diagnostics/share/diagnostics_share.h"
#include "resident_memory.h"

namespace {

using namespace kestro;
using namespace Qt::StringLiterals;

constexpr qsizetype kArchiveBytes = 48 << 20;
constexpr int kRuns = 3;
constexpr int kParallel = 20;

// GETs `path` over a plain socket and answers the body's length when the answer was a 200
// carrying the whole archive, -1 otherwise (refused, closed early).
qint64 fetchArchive(int port, const QByteArray& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const QByteArray request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) < 0) {
        ::close(fd);
        return -1;
    }
    std::vector<char> buffer(64 << 10);
    QByteArray head;
    qint64 body = 0;
    bool inBody = false;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        if (inBody) {
            body += n;
            continue;
        }
        head.append(buffer.data(), n);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end >= 0) {
            inBody = true;
            body = head.size() - (end + 4);
            head.truncate(end);
        }
    }
    ::close(fd);
    return head.startsWith("HTTP/1.1 200") && body == kArchiveBytes ? body : -1;
}

// Runs `clients` fetches on threads of their own while the UI loop turns; each one refused
// tries again 10 ms later, as a browser's retry would. Answers the seconds until the last is
// done.
double fetchAll(int port, const QByteArray& path, int clients) {
    QEventLoop loop;
    std::atomic<int> left{clients};
    std::vector<std::thread> threads;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            while (fetchArchive(port, path) != kArchiveBytes)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (--left == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    }
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    for (std::thread& thread : threads)
        thread.join();
    return seconds;
}

double best(const std::function<double()>& run) {
    double fastest = 1e9;
    for (int i = 0; i < kRuns; ++i)
        fastest = std::min(fastest, run());
    return fastest;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QByteArray archive(kArchiveBytes, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(archive.data()),
                                  archive.size() / qsizetype(sizeof(quint32)));

    httplib::Server bare;
    bare.Get("/d/bare", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size_t(archive.size()), "application/zip",
                                      [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                          sink.write(archive.constData() + offset,
                                                     std::min<size_t>(length, 64 << 10));
                                          return true;
                                      });
    });
    const int barePort = bare.bind_to_any_port("127.0.0.1");
    // Bound and listening already: connections wait in the backlog until it accepts.
    std::thread bareThread([&] { bare.listen_after_bind(); });

    ShareServerSettings& settings = ShareServerSettings::instance();
    settings.bindAddress = QHostAddress::LocalHost;
    settings.interfaces = [] { return std::vector<ShareInterface>{}; };
    const std::shared_ptr<ShareSession> session = bench::await(startDiagnosticsShare(archive));
    const QByteArray path = "/d/" + session->token().toLatin1();

    const double mib = double(kArchiveBytes) / (1024.0 * 1024.0);
    const double bareSeconds = best([&] { return fetchAll(barePort, "/d/bare", 1); });
    const double shareSeconds = best([&] { return fetchAll(session->port(), path, 1); });
    const double ratio = bareSeconds / shareSeconds;
    std::printf("one 48 MiB GET: share %.1f MiB/s, bare cpp-httplib %.1f MiB/s, ratio %.2f "
                "(goal ≥ 0.50) %s\n",
                mib / shareSeconds, mib / bareSeconds, ratio, ratio >= 0.5 ? "met" : "MISSED");

    malloc_trim(0);
    resetPeakResident();
    const long rssBefore = statusKb("VmRSS:");
    const double parallelSeconds = fetchAll(session->port(), path, kParallel);
    const double riseMiB = double(statusKb("VmHWM:") - rssBefore) / 1024.0;
    std::printf("%d GETs at once: %.2f s, peak RSS rise %.1f MiB = %.2f of an archive "
                "(goal < 1) %s; downloads %d\n",
                kParallel, parallelSeconds, riseMiB, riseMiB / mib,
                riseMiB < mib ? "met" : "MISSED", session->downloads());

    bench::await(session->stop());
    bare.stop();
    bareThread.join();
    return 0;
}
