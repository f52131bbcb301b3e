// quobatch: the background job tool. It has no window and links no
// windowing toolkit: it runs on the null front end.
#include "devtools/batch_job.h"
#include "frontend/null/null_front_end.h"

int main(int argc, char** argv)
{
    static quo::null_front_end front;
    quo::install_front_end(&front);
    return quo::batch_main(argc, argv);
}
