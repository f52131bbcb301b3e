// The language mapping tool (quocmpnls): for each operations table named on
// its command line, every text item is registered with the language files
// (compiler/language_files.h), which answer with the translation when one
// exists, and the translations are written into the program's message file
// "<table without extension>_<QUOLANGUAGE>.nls" (base/nls_file.h). The tool
// has no screens: it runs in batch mode and writes plain lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

// The main: 0 after all tables (also when single tables failed), 1 when
// the language files or QUOLANGUAGE are missing or a message file cannot
// be written.
int map_nls_main(int argc, char** argv);

// The message file of one table: 0, -1 when the table is skipped (reported),
// 1 when the message file could not be written (reported).
int map_program_texts(const std::string& name, int listing_level);

}  // namespace quo
