// The Administration screen of the system forms (security level 8): forms
// are added, corrected and removed, the system-wide default of each form
// name is chosen, and the list shows the forms of the current form type or
// all forms. The administrator lock is held while the screen is open, the
// writer lock while lib/forms is rewritten and read back; when the writer
// lock is refused the edits stay in memory and the operator is warned.
#pragma once

#include <string>

#include "base/item_array.h"

namespace quo {

struct form_entry;

void maintain_system_forms();

// The helpers, over the view (form_entry* of all forms).
int next_form_id();
int count_forms_named(const item_array* view, const std::string& name);
void make_only_form_default(item_array* view, const std::string& name);
bool is_duplicate_form(const item_array* view, const std::string& name, const std::string& printer,
                       const std::string& preprinted, const form_entry* except = nullptr);
// The forms whose name is the type (case ignored), or every form without a
// type.
item_array* filter_forms_by_name(const char* name);

}  // namespace quo
