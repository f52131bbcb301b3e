// quolst: the list-format writer (programs/writer_program.h).
#include "programs/writer_program.h"
#include "query/lst_state.h"

int main(int argc, char** argv)
{
    return quo::run_writer_program({"quolst", "quolstw", quo::lst_main, quo::lst_exit}, argc, argv);
}
