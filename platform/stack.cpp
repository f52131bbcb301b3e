#include "platform/stack.h"

#include <pthread.h>
#include <signal.h>

namespace quo::platform {

namespace {

struct run_request {
    int (*body)(int, char**);
    int argc;
    char** argv;
    sigset_t mask;  // the caller's signal mask, which the run keeps
    int result;
};

void* run_thread(void* arg)
{
    auto* r = static_cast<run_request*>(arg);
    pthread_sigmask(SIG_SETMASK, &r->mask, nullptr);
    r->result = r->body(r->argc, r->argv);
    return nullptr;
}

}  // namespace

int run_on_own_stack(size_t stack_size, int (*body)(int, char**), int argc, char** argv)
{
    run_request r{body, argc, argv, {}, 0};
    sigset_t all;
    sigfillset(&all);
    // The thread starts with every signal blocked and takes the caller's
    // mask back; the caller keeps them all blocked while it waits.
    pthread_sigmask(SIG_SETMASK, &all, &r.mask);
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        started = pthread_attr_setstacksize(&attr, stack_size) == 0 &&
                  pthread_create(&thread, &attr, run_thread, &r) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        pthread_sigmask(SIG_SETMASK, &r.mask, nullptr);
        return body(argc, argv);
    }
    pthread_join(thread, nullptr);
    pthread_sigmask(SIG_SETMASK, &r.mask, nullptr);
    return r.result;
}

const char* stack_low_end()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
    void* low = nullptr;
    size_t size = 0;
    const int got = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return got == 0 ? static_cast<const char*>(low) : nullptr;
}

}  // namespace quo::platform
