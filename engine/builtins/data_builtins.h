// The built-in functions the data layer answers: the file name and the
// version character of a data object, and the text of an I/O error number.
// An object argument is the offset of the object's op_object record, as the
// compiler pushes it.
#pragma once

namespace quo {

void do_file_name(int arg_count);
void do_file_version(int arg_count);
void do_error_description(int arg_count);

// Puts the routines into their rows of the dispatcher.
void register_data_builtins();

}  // namespace quo
