// Texts of the text item table (op 87): the translated text of the
// program's .nls file when one is loaded and holds the item, else the text
// the compiler kept in the code area.
#pragma once

namespace quo {

// The text of item number; *length gets its length. "" for a number
// outside the table.
const char* get_text_item(int number, int* length);

}  // namespace quo
