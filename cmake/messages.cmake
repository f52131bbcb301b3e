# quo_message_table(<target> DATA <file> HEADER <path.h> TABLES <path.inc> PROGRAM_TABLE <name>)
# Generates, from one message data file, the header of message-number
# constants and the table definitions that <target> compiles in. Both land
# under build/generated, so HEADER "base/message_numbers.h" is included as
# "base/message_numbers.h". The generator is built first (quo_msggen).
function(quo_message_table target)
  cmake_parse_arguments(ARG "" "DATA;HEADER;TABLES;PROGRAM_TABLE" "" ${ARGN})
  set(header ${CMAKE_BINARY_DIR}/generated/${ARG_HEADER})
  set(tables ${CMAKE_BINARY_DIR}/generated/${ARG_TABLES})
  file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${ARG_DATA})
  get_filename_component(header_dir ${header} DIRECTORY)
  get_filename_component(tables_dir ${tables} DIRECTORY)
  add_custom_command(
    OUTPUT ${header} ${tables}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${header_dir} ${tables_dir}
    COMMAND quo_msggen ${ARG_DATA} ${header} ${tables} ${ARG_PROGRAM_TABLE} ${shown}
    DEPENDS quo_msggen ${ARG_DATA}
    COMMENT "Generating the message tables of ${shown}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header} ${tables})
endfunction()
