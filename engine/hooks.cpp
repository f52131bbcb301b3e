#include "engine/hooks.h"

namespace quo {

void reset_engine_hooks() { engine() = engine_hooks(); }

}  // namespace quo
