// The section list and the painting of one section range.
#pragma once

namespace quo::report {

// The main loop over the sections; returns when the user leaves it.
int section_list();
// Paints the current section range in a paint mode (2 display only, 3 one
// section, 4 over the marked sections, 5 onto the background): 1 done, 0
// refused, -1 when its lines could not be loaded.
int paint_section(int mode);
// The canvas loop over the loaded section: 0 leave without saving, 1 save.
int paint_group();

}  // namespace quo
