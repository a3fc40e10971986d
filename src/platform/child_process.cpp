#include "platform/child_process.h"

#include <unistd.h>

#ifdef ZINTU_COVERAGE
// The coverage runtime's own entry points (GCC's and Clang's --coverage both give them).
extern "C" void __gcov_dump(void);
extern "C" void __gcov_reset(void);
#endif

namespace zintu {

void child_started() {
#ifdef ZINTU_COVERAGE
    __gcov_reset();
#endif
}

void end_child(int status) {
#ifdef ZINTU_COVERAGE
    __gcov_dump();
#endif
    ::_exit(status);
}

} // namespace zintu
