// quorpt: the report-format writer (programs/writer_program.h).
#include "programs/writer_program.h"
#include "query/rpt_state.h"

int main(int argc, char** argv)
{
    return quo::run_writer_program({"quorpt", "quorptw", quo::rpt_main, quo::rpt_exit}, argc, argv);
}
