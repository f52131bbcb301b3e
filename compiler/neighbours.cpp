// The least these statement compilers need of their neighbours: no reports
// and no display state.
#include "compiler/neighbours.h"

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"

namespace quo {

uint32_t find_report(const char* name)
{
    error_by_number_ctx(117, name);
    return 0;
}

void resolve_refresh_fields() {}
void check_reports_defined() {}

}  // namespace quo
