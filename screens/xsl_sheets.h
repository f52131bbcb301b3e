// The XSL style sheet beside every XML report (the report's name with the
// extension ".xsl"), with its CSS inside, that turns the report into HTML:
// a fixed sheet for a basic report plus one template per drill-down link,
// and for a full report one template per section that places every item at
// its column and opens and closes collapsible sub-sections. A site may put
// its own sheet in custom_xsl/<name>.xsl, or its own CSS in
// custom_css/<name>.css, under the current directory, the report's
// directory, the shared root or ZAQ.
#pragma once

#include <cstdint>
#include <string>

#include "screens/report_desc.h"

namespace quo {

int write_basic_style_sheet(report_desc& r);
// Nothing (0) when a custom sheet is in use.
int write_full_style_sheet(report_desc& r);
// Looks for a custom sheet named name and copies it over the report's
// sheet; the report then uses it (even when the copy failed).
void use_custom_xsl(report_desc& r, const std::string& name);

// A 15-bit colour as 24-bit RGB (a 5-bit channel c gives 8 c, 31 gives 255).
uint32_t colour_to_rgb(int32_t colour);
// "#rrggbb".
std::string colour_to_css(int32_t colour);
// A column position at 1.2 ex per column: "%d.%dex".
std::string column_to_ex(int columns);

// Where custom files are looked for: custom_xsl/<name>.xsl and
// custom_css/<name>.css under these places; "" when not found or the name
// would leave the directory.
std::string find_custom_file(const report_desc& r, const char* folder, const std::string& name, const char* extension);

}  // namespace quo
