// Allocation that never returns failure: out of memory is a fatal error, whichever way the
// memory was asked for. Storage from safe_calloc is zero-filled. The handlers installed at
// start-up give every other allocation the same end: operator new calls the new-handler,
// which ends the program, and a request too large for a container (std::length_error) or any
// other std::bad_alloc that escapes ends it with the same message instead of an abort.
#include <stdlib.h>
#include <exception>
#include <new>
#include <stdexcept>
#include "memory.h"
#include "error.h"

[[noreturn]] void out_of_memory() {
    fatal("out of memory");
}

[[noreturn]] static void uncaught_exception() {
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc &) {
            out_of_memory();
        } catch (const std::length_error &) {
            out_of_memory();
        } catch (...) {
        }
    }
    abort();
}

static const bool Handlers_installed = [] {
    std::set_new_handler(out_of_memory);
    std::set_terminate(uncaught_exception);
    return true;
}();

void *safe_calloc(size_t n, size_t size) {
    void *p = calloc(n ? n : 1, size ? size : 1);
    if (!p) out_of_memory();
    return p;
}

void safe_free(void *p) {
    free(p);
}
