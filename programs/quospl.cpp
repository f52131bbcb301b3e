// quospl: the runtime engine.
#include "engine/engine_main.h"

int main(int argc, char** argv) { return quo::engine_main(argc, argv); }
