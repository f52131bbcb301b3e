// The operator's settings file: sections of key=value lines.
//
//   [Global]
//   Printer=laser
//
//   [quoprint]
//   List Sort=U
//
// A section header is a line that, after blanks and tabs, begins with "["
// and holds a "]"; the name between them is compared exactly. Its body runs
// to the first empty line (another header does not end it; files written
// here put an empty line before each section). A key line begins with a
// letter or digit; the key is everything before the first "=" (blanks
// belong to it), the value everything after it up to the first character
// below blank. Other lines are kept as they are.
//
// The file read is the first that exists of quolan_<login>.ini in the
// operator's own settings folder (the folder of the registry's user store),
// lib/quolan_<login>.ini and lib/quolan.ini of the install root; the file
// written is always the first. The lines are held in one cache, loaded at
// the first get or put and dropped by a call without section.
#pragma once

#include <string>

#include "base/item_array.h"

namespace quo {

struct settings_cache {
    item_array* lines = nullptr;  // char*, each with its line feed
};
settings_cache& settings();
void reset_settings_cache();

// The files: the operator's own (written), and the two read after it.
std::string own_settings_path();
std::string install_settings_path(bool operators);

// The value of a key, or the default, cut to size - 1; its length. Without
// a section the cache is dropped (0).
int get_setting(const char* section, const char* key, const char* fallback, char* buffer, int size);
// Sets a key (value given), removes it (no value) or removes the section
// (no key). Without a section the cache is written to the operator's own
// file and dropped: 1 written, 0 nothing to write or the file could not be
// made.
int put_setting(const char* section, const char* key, const char* value);
// Field number index (from 0) of text split at separator, quotes keeping
// separators, cut to size - 1; its length.
int split_field(const char* text, char* buffer, int size, char separator, int index);

// Inner steps, for tests.
int load_settings(const std::string& path);
int save_settings(const std::string& path);
void drop_settings();
int match_section(const char* name, const char* line);
int match_key(const char* key, char* buffer, int size, const char* line, int* value_length);

}  // namespace quo
