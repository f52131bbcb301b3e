// The compiler's process-wide state.
#include "compiler/state.h"

namespace quo {

namespace {
compiler_state g_compiler;
}

compiler_state& compiler() { return g_compiler; }
void reset_compiler_state() { g_compiler = compiler_state{}; }

}  // namespace quo
