// The built-in functions the data layer answers: the file name and the
// version character of a data object, the text of an I/O error number, a
// program's SQL text, an object's table name, and database logins.
// An object argument is the offset of the object's op_object record, as the
// compiler pushes it.
#pragma once

namespace quo {

void do_file_name(int arg_count);
void do_file_version(int arg_count);
void do_error_description(int arg_count);
void do_db_command(int arg_count);
void do_db_table_name(int arg_count);
// which: the code, 145 to 150.
void do_db_login(int which);

// Puts the routines into their rows of the dispatcher.
void register_data_builtins();

}  // namespace quo
