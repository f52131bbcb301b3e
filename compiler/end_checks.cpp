// The end of a unit and the end-of-program checks.
#include "compiler/end_checks.h"

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/expr.h"
#include "compiler/joined_fields.h"
#include "compiler/libraries.h"
#include "compiler/neighbours.h"
#include "compiler/objects.h"
#include "compiler/report.h"

namespace quo {

void close_unit(bool final)
{
    resolve_refresh_fields();
    if (!final) {
        // The next unit's expressions start with an empty operator stack
        // and summary.
        expr().top = -1;
        reset_summary();
    }
}

void end_of_program_checks()
{
    check_units();
    check_reports_defined();
    load_object_fields();
    place_joined_fields();
}

}  // namespace quo
