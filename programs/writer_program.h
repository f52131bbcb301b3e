// The main of a list or report writer (quolst, quorpt). Its batch forms
// (-b, -h, -H) run on the null front end and never touch a display; a list
// or report on the screen replaces the writer with its twin beside it
// (quolstw, quorptw), the same main with the windowed front end.
#pragma once

#include "base/textwin/screen.h"
#include "frontend/null/null_front_end.h"
#include "frontend/null/windowed_twin.h"
#include "query/writer.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

namespace quo {

struct writer_program {
    const char* name;  // quolst
    const char* twin;  // quolstw
    int (*main)(int argc, char** argv);
    void (*exit)(int code);
};

inline int run_writer_program(const writer_program& program, int argc, char** argv)
{
    if (writer_batch_run(argc, argv)) {
        static null_front_end front;
        install_front_end(&front);
        messages_state().batch_mode = true;
        return program.main(argc, argv);
    }
    if (const int refused = check_tool_display(program.name, "; use -b with a spool file"))
        return refused;
#ifdef QUO_WINDOWED
    windowed().terminate_from_gui = program.exit;
    return run_windowed(argc, argv, program.main);
#else
    return start_tool_twin(program.name, program.twin, argv);
#endif
}

}  // namespace quo
