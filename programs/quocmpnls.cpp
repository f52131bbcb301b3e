// quocmpnls: the language mapping tool, which writes a program's message
// file of translated texts.
#include "devtools/nls_mapping.h"

int main(int argc, char** argv) { return quo::map_nls_main(argc, argv); }
