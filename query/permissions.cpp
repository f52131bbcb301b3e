#include "query/permissions.h"

#include "data/table_permissions.h"
#include "query/sql_message_numbers.h"
#include "query/sql_state.h"

namespace quo {

// The SQL query tool's rule: without a permissions file every object may be
// queried; a file that exists but cannot be used refuses them all, with
// message 21133 once.
int check_query_permission(const char* object_name)
{
    static bool opened = false;
    if (!opened) {
        opened = true;
        table_permission_rules rules;
        rules.missing = perm_fallback::allow;
        rules.unreadable = perm_fallback::deny;
        rules.message = SQL_NO_PERMISSIONS_FILE;
        rules.report = [](const char* text) { sql_window_line(-1, "%s", text); };
        open_table_permissions(rules);
    }
    return check_table_permission(nullptr, nullptr, object_name);
}

}  // namespace quo
