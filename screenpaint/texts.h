// Display texts typed on the canvas and the language translation of the
// canvas's texts and help lines.
#pragma once

namespace quo {

int edit_display_text(int existing);
void translate_text();
void translate_field_help();
void translate_option_help();
int switch_translation_mode();
// Leaves translation mode when it is on (every text back to its default).
void leave_translation_view();

}  // namespace quo
