// The least these statement compilers need of their neighbours: a PRIMARY
// screen keeps no select of its own, so no field is delivered by one.
#include "compiler/neighbours.h"

namespace quo {

void make_primary_select() {}
void conv_primary() {}
bool field_in_select(uint32_t, uint32_t) { return false; }

}  // namespace quo
