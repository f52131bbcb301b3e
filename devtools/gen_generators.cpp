// The program generator's functions that lie beyond its chooser and tool
// launches: the source generators (menus, screens and procedures, flat-file
// conversions), the file browse and the query by form. They are not part
// of this installation yet: each says so and leaves the run with -1.
#include "devtools/gen_state.h"

#include "base/textwin/screen.h"

namespace quo {

namespace {

[[noreturn]] void not_available()
{
    show_message_ack("%s", "This function of the program generator is not available");
    gen_exit(-1);
}

}  // namespace

int generate_screen(bool) { not_available(); }
int generate_menu() { not_available(); }
void browse_file() { not_available(); }
void query_by_form() { not_available(); }
int generate_conversion() { not_available(); }

}  // namespace quo
