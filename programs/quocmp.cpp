// quocmp: the compiler of 4GL source files into operations tables.
#include "compiler/driver.h"
#include "compiler/helpers.h"
#include "compiler/program.h"

int main(int argc, char** argv)
{
    quo::install_compiler_hooks();
    quo::install_tool_hooks();
    return quo::compiler_main(argc, argv);
}
