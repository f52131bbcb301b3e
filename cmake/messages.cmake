# quo_message_table(<target> DATA <file> HEADER <path.h> TABLES <path.inc> PROGRAM_TABLE <name>
#                   [ENUM <name>] [ALSO <file>[@<number>,...] ...])
# Generates, from one message data file, the header of message-number
# constants and the table definitions that <target> compiles in. Both land
# under build/generated, so HEADER "base/message_numbers.h" is included as
# "base/message_numbers.h". The generator is built first (quo_msggen).
#
# A tool's own data file holds its numbers from 10000; it names the enum of
# its constants (ENUM), so that its header stands beside base's, and
# installs PROGRAM_TABLE with use_program_messages. ALSO takes lines of
# other data files into the same table, all of a file or only the numbers
# after '@', so that a message stands once, in the file of the program that
# owns it.
function(quo_message_table target)
  cmake_parse_arguments(ARG "" "DATA;HEADER;TABLES;PROGRAM_TABLE;ENUM" "ALSO" ${ARGN})
  set(header ${CMAKE_BINARY_DIR}/generated/${ARG_HEADER})
  set(tables ${CMAKE_BINARY_DIR}/generated/${ARG_TABLES})
  file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${ARG_DATA})
  get_filename_component(header_dir ${header} DIRECTORY)
  get_filename_component(tables_dir ${tables} DIRECTORY)
  set(options "")
  set(depends ${ARG_DATA})
  if(ARG_ENUM)
    list(APPEND options --enum=${ARG_ENUM})
  endif()
  foreach(also ${ARG_ALSO})
    list(APPEND options --also=${also})
    string(REGEX REPLACE "@[0-9,]+$" "" also_file ${also})
    list(APPEND depends ${also_file})
  endforeach()
  add_custom_command(
    OUTPUT ${header} ${tables}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${header_dir} ${tables_dir}
    COMMAND quo_msggen ${ARG_DATA} ${header} ${tables} ${ARG_PROGRAM_TABLE} ${shown} ${options}
    DEPENDS quo_msggen ${depends}
    COMMENT "Generating the message tables of ${shown}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header} ${tables})
endfunction()
