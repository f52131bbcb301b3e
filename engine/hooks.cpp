#include "engine/hooks.h"

namespace quo {

data_result default_data_statement(uint32_t) { return data_result::failed; }
int default_io_error() { return 102; }

void reset_engine_hooks() { engine() = engine_hooks(); }

}  // namespace quo
