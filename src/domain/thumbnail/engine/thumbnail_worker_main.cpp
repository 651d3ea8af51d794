// kestro-thumbnail-worker: one headless libmpv engine in a process of its own, so that a crash
// or a hang inside libmpv ends only this process. Spoken to over stdin and stdout.
#include <clocale>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "domain/thumbnail/engine/thumbnail_worker_loop.h"

int main() {
    ::umask(077);
    // libmpv refuses to start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    std::signal(SIGPIPE, SIG_IGN);
    // The messages go out on a private copy of stdout; whatever libmpv or its libraries print
    // lands on stderr, which the owner logs.
    const int output = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return kestro::runThumbnailWorkerProcess(STDIN_FILENO, output);
}
