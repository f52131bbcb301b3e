// The DDE built-in functions over the client of base/dde.h, whose
// conversations belong to the running program.
#include "engine/builtins/dde_builtins.h"

#include "base/dde.h"
#include "base/fatal.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"
#include "engine/run_state.h"

#include <cstring>

namespace quo {

namespace {

constexpr uint16_t tw_status = 0x2080;
constexpr int request_buffer = 512;  // 511 characters and the terminator

int conversation_arg(int i) { return rounded_arg(i); }

}  // namespace

void do_dde_initiate(int)
{
    const int i = first_arg(2);
    const std::string_view service = text_arg(i), topic = text_arg(i + 1);
    const int n = dde_initiate(service.data(), int(service.size()), topic.data(), int(topic.size()));
    give_number(i, n, tw_status);
    // No other program talks to a batch job.
    if (options().batch_mode) misc_error("DDE-INIT() in batched program");
}

void do_dde_request(int)
{
    const int i = first_arg(2);
    const std::string_view item = text_arg(i + 1);
    char buffer[request_buffer];
    if (!dde_request(conversation_arg(i), item.data(), int(item.size()), buffer, sizeof buffer))
        return give_text(i, "", 1, 'S');
    // The terminator is counted in the text's length.
    const int n = int(std::strlen(buffer)) + 1;
    char* p = alloc_str_work(unsigned(n));
    std::memcpy(p, buffer, size_t(n));
    give_text(i, p, n, 'S');
}

void do_dde_poke(int)
{
    const int i = first_arg(3);
    const std::string_view item = text_arg(i + 1), data = text_arg(i + 2);
    give_number(i, dde_poke(conversation_arg(i), item.data(), int(item.size()), data.data(), int(data.size())),
                tw_status);
}

void do_dde_execute(int)
{
    const int i = first_arg(2);
    const std::string_view command = text_arg(i + 1);
    give_number(i, dde_execute(conversation_arg(i), command.data(), int(command.size())), tw_status);
}

void do_dde_terminate(int)
{
    const int i = first_arg(1);
    dde_terminate(conversation_arg(i));
    give_number(i, 1, tw_status);
}

void do_dde_error_status(int argc) { result_number(argc, dde_error_status()); }

void register_dde_builtins()
{
    set_dde_owner_hook([]() -> const void* { return rs().current; });
    set_builtin_handler(builtin_code("dde_initiate"), do_dde_initiate);
    set_builtin_handler(builtin_code("dde_request"), do_dde_request);
    set_builtin_handler(builtin_code("dde_poke"), do_dde_poke);
    set_builtin_handler(builtin_code("dde_execute"), do_dde_execute);
    set_builtin_handler(builtin_code("dde_terminate"), do_dde_terminate);
    set_builtin_handler(builtin_code("dde_error_status"), do_dde_error_status);
}

}  // namespace quo
