#include "app/startup.h"
#include "toolkit/app_host.h"

// The only symbol App exports: the host resolves it after loading the library.
extern "C" __attribute__((visibility("default"))) int kestroAppMain(kestro::AppHost* host) {
    return kestro::startApp(*host);
}
