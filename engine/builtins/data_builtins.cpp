#include "engine/builtins/data_builtins.h"

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/paths.h"
#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/sql_text.h"
#include "data/records.h"
#include "data/objects.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"
#include "engine/data_link.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quo {

namespace {

// The object named by argument i.
uint32_t object_arg(int i) { return checked_object(uint32_t(rounded_arg(i))); }

// A NUL-ended copy of a text in the work area, given over argument i; its
// length leaves the NUL out.
void give_ended_copy(int i, std::string_view text, uint16_t kind)
{
    const int n = int(std::min(text.size(), size_t(max_stack_text)));
    char* p = alloc_str_work(unsigned(n + 1));
    if (n) std::memcpy(p, text.data(), size_t(n));
    p[n] = 0;
    give_text(i, p, n, kind);
}

}  // namespace

void do_file_name(int)
{
    const int i = first_arg(1);
    const uint32_t object = object_arg(i);
    const obj_info& oi = info_of(object);
    const std::string_view compiled = op_text(u24_at(object_rec(object), op_object::file_name));
    give_ended_copy(i, oi.has_runtime_name ? std::string_view(oi.runtime_name) : compiled, 'S');
}

// A blank for an object whose run-time name is used as it is.
void do_file_version(int)
{
    const int i = first_arg(1);
    const uint32_t object = object_arg(i);
    const char version =
        (info_of(object).flags & objf::name_as_is) ? ' ' : char(object_rec(object)[op_object::version_char]);
    char* p = alloc_str_work(1);
    *p = version;
    give_text(i, p, 1, 'A');
}

void do_error_description(int)
{
    const int i = first_arg(1);
    give_ended_copy(i, file_error_text(rounded_arg(i)), 'S');
}

// The program's own SQL text, run as one statement: what a program asks of
// its database is the program's to say.
void do_db_command(int)
{
    const int i = first_arg(1);
    const std::string_view text = text_arg(i);
    give_number(i, exec_sql_text(text.data(), int(text.size())), 0x2080);
}

void do_db_table_name(int)
{
    const int i = first_arg(1);
    const uint32_t object = object_arg(i);
    const obj_info& oi = info_of(object);
    const std::string name =
        oi.has_runtime_name ? oi.runtime_name : std::string(op_text(u24_at(object_rec(object), op_object::file_name)));
    const std::string path = expand_path(name);
    const char* table = get_table_name(path.c_str(), 0);
    std::string_view t = table ? table : "";
    if (t.size() > max_path) t = t.substr(0, max_path);
    give_ended_copy(i, t, 'S');
}

// Database logins and grants: a name and a second text (a password, which
// the login's derived password replaces, or a database). The relational
// objects of every program are closed afterwards, since a login or grant
// may change what the connection reaches.
void do_db_login(int which)
{
    const int i = first_arg(2);
    const std::string_view name = text_arg(i);
    const std::string_view second = text_arg(i + 1);
    const int n = int(name.size());
    int result = 0;
    switch (which) {
    case 145: result = add_db_login(name.data(), n, 0); break;
    case 146: result = add_db_login(name.data(), n, 1); break;
    case 147: result = grant_db_access(second.data(), int(second.size()), name.data(), n, 1); break;
    case 148: result = grant_db_access(second.data(), int(second.size()), name.data(), n, 0); break;
    case 149: result = set_db_password(name.data(), n, 0); break;
    default: result = set_db_password(name.data(), n, 1); break;
    }
    if (db_connected()) close_all_rdbms();
    give_number(i, result);
}

void register_data_builtins()
{
    set_builtin_handler(builtin_code("db_command"), do_db_command);
    set_builtin_handler(builtin_code("db_table_name"), do_db_table_name);
    set_builtin_handler(builtin_code("create_db_schema"), [](int) { do_db_login(145); });
    set_builtin_handler(builtin_code("create_db_user"), [](int) { do_db_login(146); });
    set_builtin_handler(builtin_code("grant_db_schema"), [](int) { do_db_login(147); });
    set_builtin_handler(builtin_code("revoke_db_schema"), [](int) { do_db_login(148); });
    set_builtin_handler(builtin_code("change_db_schema_password"), [](int) { do_db_login(149); });
    set_builtin_handler(builtin_code("change_db_user_password"), [](int) { do_db_login(150); });
    set_builtin_handler(builtin_code("file_name"), do_file_name);
    set_builtin_handler(builtin_code("file_version"), do_file_version);
    set_builtin_handler(builtin_code("error_description"), do_error_description);
}

}  // namespace quo
