// The least these statement compilers need of their neighbours: no
// accept-kind statement is compiled yet, so no field is accepted.
#include "compiler/neighbours.h"

namespace quo {

uint32_t find_accept(uint32_t, uint32_t, uint32_t, bool) { return 0; }
int accept_from_display(const uint8_t*) { return -1; }

}  // namespace quo
