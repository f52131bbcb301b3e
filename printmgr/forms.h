// The system form types: lib/forms of the shared root, one form a line,
//
//   id,name,printer,"description",Y,capability,preprinted form file
//
// (a line is a form only when it begins with a letter or digit; fields are
// split as settings fields are, a quoted part keeping its commas; the
// default field is exactly "Y" or nothing; commas at the end of a line are
// dropped when it is written). A form type names the paper a report is
// printed on; printing looks the report's form type up for the printer and
// takes the form's printer capability and pre-printed form file.
//
// The lock file lib/forms.lok beside it keeps the readers and the writer of
// lib/forms apart, and the forms administration to one operator at a time,
// with record locks (fcntl) that end with their process: a reader holds a
// shared lock on bytes 0-3 while it reads the file, the writer an exclusive
// one on them while it rewrites it, and the administrator an exclusive one
// on bytes 4-31, where its login name (20 bytes) and the time it came (a
// 32-bit count of seconds at byte 28) stand for the others to see.
//
// Each operator has personal default forms: which printer's form of a name
// is the operator's default, kept as the settings "Form Id" and "Form Name".
#pragma once

#include <cstdint>
#include <string>

#include "base/item_array.h"

namespace quo {

struct form_entry {
    int32_t id = 0;
    std::string name, printer;
    std::string description;   // empty: none
    int16_t system_default = 0;
    int16_t user_default = 0;
    std::string capability;    // empty: none
    std::string preprinted;    // empty: none
};

struct personal_default {
    int32_t id = 0;
    std::string name;
};

namespace lock_mode {
constexpr int reader = 1;
constexpr int administrator = 2;
constexpr int writer = 4;
}  // namespace lock_mode

struct forms_state {
    item_array* all = nullptr;       // form_entry*, sorted
    item_array* usable = nullptr;    // form_entry* of all whose printer is one of the printers
    item_array* personal = nullptr;  // personal_default*
    item_array* view = nullptr;      // the personal view: form_entry*
    int lock_fd = -1;                // forms.lok, open while a lock is held
    int held = 0;                    // the lock modes held
};
forms_state& forms();
void reset_forms_state();

std::string forms_path();
std::string forms_lock_path();

// 0 taken (or the lock file could not be opened), -1 given up.
int lock_forms(int mode, bool report);
int unlock_forms(int mode, bool report);
// The forms of the file's text; then the usable forms and the personal
// defaults applied (invalid ones removed, counted and written back).
void read_forms_text(const std::string& text);
void load_forms(const std::string& text);
// The file's text of all forms.
std::string forms_text();
// Writes lib/forms from all forms (replacing the file): 0, or -1 with errno.
int write_forms_file();
void free_forms();
// The usable forms made again from all forms; a form about to be freed
// taken out of the usable forms and the personal view.
void refresh_usable_forms();
void forget_form(const form_entry* f);
bool forms_exist();
int form_count(const item_array* list);
form_entry* form_at(const item_array* list, int index);

// The start-up's reading of lib/forms under the reader lock; -1 when the
// lock could not be had.
int read_system_forms();

int compare_forms(const form_entry* a, const form_entry* b);
void sort_forms(item_array* list);
// Every form of the list with the name of the one at index gets the flag
// (user default for flag 1, else system default) set when it is that form,
// cleared otherwise.
void set_default_form(item_array* list, int index, int flag);
const form_entry* find_default_form(const std::string& form, const char* printer);

// The personal default pairs from the settings' texts, and back.
void read_personal_defaults(const char* ids, const char* names);
std::string personal_ids_text();
std::string personal_names_text();

// The form choosers of the form and printer fields.
int choose_any_form(int field = 0);
int choose_form_printer();

// The personal view, its screen and the defaults rebuilt from it.
void build_personal_view();
int personal_default_forms();
void store_personal_defaults();

}  // namespace quo
