#include "query/permissions.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "query/sql_message_numbers.h"
#include "query/sql_state.h"

namespace quo {

// Until the shared check of the table permissions is in the library, the
// rule for the file itself stands here: no file allows all, a file that
// exists but cannot be read refuses all.
int check_query_permission(const char* object_name)
{
    const std::string file = found_roots().shared_lib + "sysinfo/DBPERM0";
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return errno == ENOENT ? 0 : (comp_error(smsg(SQL_NO_PERMISSIONS_FILE), file.c_str()), -1);
    std::fclose(f);
    return 0;
}

}  // namespace quo
