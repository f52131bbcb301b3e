#include "engine/builtins/data_builtins.h"

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "data/access/am.h"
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

void register_data_builtins()
{
    set_builtin_handler(builtin_code("file_name"), do_file_name);
    set_builtin_handler(builtin_code("file_version"), do_file_version);
    set_builtin_handler(builtin_code("error_description"), do_error_description);
}

}  // namespace quo
