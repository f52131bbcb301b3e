// The DDE built-in functions: dde_initiate, dde_request, dde_poke,
// dde_execute, dde_terminate and dde_error_status.
#pragma once

namespace quo {

void do_dde_initiate(int arg_count);
void do_dde_request(int arg_count);
void do_dde_poke(int arg_count);
void do_dde_execute(int arg_count);
void do_dde_terminate(int arg_count);
void do_dde_error_status(int arg_count);

// Puts the routines into their rows and makes the running program the
// owner of the conversations it opens.
void register_dde_builtins();

}  // namespace quo
