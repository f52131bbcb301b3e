// quospl: the runtime engine. Until a windowed front end is linked, every run
// goes through the null front end: batch output, message boxes on standard
// error, waits that never block.
#include "engine/engine_main.h"
#include "frontend/null/null_front_end.h"
#include "screens/entries.h"

int main(int argc, char** argv)
{
    static quo::null_front_end front;
    quo::install_front_end(&front);
    quo::register_screens();
    return quo::engine_main(argc, argv);
}
