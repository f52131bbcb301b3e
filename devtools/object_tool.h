// The table tool (quoobject): creates, empties or deletes the data file of
// one data object of the dictionary, a relational table with its indexes or
// a file of the tools' own types (C, S, T, t), after showing the object's
// description, its file and whether the file exists with how many records.
// A privileged user (level 8) may act; an object above the operator's level
// is neither shown nor offered.
#pragma once

namespace quo {

int object_main(int argc, char** argv);
[[noreturn]] void object_exit(int status);

}  // namespace quo
