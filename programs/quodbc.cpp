// quodbc: the ODBC back end, started by the site's ODBC driver once per
// connection. It runs on the null front end: no window is ever shown.
#include "frontend/null/null_front_end.h"
#include "services/odbc/backend.h"

int main(int argc, char** argv)
{
    static quo::null_front_end front;
    quo::install_front_end(&front);
    return quo::odbc_main(argc, argv);
}
