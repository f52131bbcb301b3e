// The SQL query tool's main: runs one enquiry (see query/sql_state.h) and
// returns its exit status as a process sees it (0 to 255).
#pragma once

namespace quo {

// What sql_exit throws back to sql_main.
struct sql_end {
    int code;
};

int sql_main(int argc, char** argv);
// The letters that need no window (b, e, l, h and H): the run goes on the
// null front end.
bool sql_batch_run(int argc, char** argv);

}  // namespace quo
