// The recorder scripts/startup-code-order.sh links into its instrumented build
// (clang -fsanitize-coverage=func,trace-pc-guard): each function's first entry stores an address
// inside it, in the order the process first ran them. When the file KESTRO_CODE_TRACE_STOP
// appears, the process's mappings and the addresses are written to
// KESTRO_CODE_TRACE_DIR/trace-<pid>.txt (through a temporary name, so that a reader sees it whole).
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kCapacity = 1 << 21 };
static uintptr_t firstEntries[kCapacity];
static size_t entryCount;
static int dumperStarted;
static int stopped;

static void writeTrace(const char* dir) {
    char path[4096];
    char finalPath[4096];
    snprintf(path, sizeof path, "%s/trace-%ld.tmp", dir, (long)getpid());
    snprintf(finalPath, sizeof finalPath, "%s/trace-%ld.txt", dir, (long)getpid());
    FILE* out = fopen(path, "w");
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!out || !maps)
        return;
    char line[4096];
    while (fgets(line, sizeof line, maps))
        fprintf(out, "M %s", line);
    fclose(maps);
    size_t n = __atomic_load_n(&entryCount, __ATOMIC_ACQUIRE);
    if (n > kCapacity)
        n = kCapacity;
    for (size_t i = 0; i < n; i++) {
        // A slot claimed but not yet filled by another thread reads 0.
        uintptr_t pc = __atomic_load_n(&firstEntries[i], __ATOMIC_RELAXED);
        if (pc)
            fprintf(out, "P %lx\n", (unsigned long)pc);
    }
    fclose(out);
    rename(path, finalPath);
}

static void* waitForStop(void* unused) {
    (void)unused;
    const char* stop = getenv("KESTRO_CODE_TRACE_STOP");
    const char* dir = getenv("KESTRO_CODE_TRACE_DIR");
    if (!stop || !dir)
        return 0;
    while (access(stop, F_OK) != 0)
        usleep(20000);
    __atomic_store_n(&stopped, 1, __ATOMIC_RELEASE);
    writeTrace(dir);
    return 0;
}

void __sanitizer_cov_trace_pc_guard_init(uint32_t* start, uint32_t* stop) {
    for (uint32_t* guard = start; guard < stop; guard++)
        *guard = 1;
    if (!__atomic_exchange_n(&dumperStarted, 1, __ATOMIC_RELAXED)) {
        pthread_t thread;
        if (pthread_create(&thread, 0, waitForStop, 0) == 0)
            pthread_detach(thread);
    }
}

void __sanitizer_cov_trace_pc_guard(uint32_t* guard) {
    if (!*guard || __atomic_load_n(&stopped, __ATOMIC_RELAXED))
        return;
    *guard = 0;
    size_t slot = __atomic_fetch_add(&entryCount, 1, __ATOMIC_RELAXED);
    if (slot < kCapacity)
        __atomic_store_n(&firstEntries[slot], (uintptr_t)__builtin_return_address(0), __ATOMIC_RELAXED);
}
