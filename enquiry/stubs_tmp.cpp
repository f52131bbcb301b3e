/*
 * Gives the screen, menu and table functions bodies that do nothing: those returning int give 0,
 * which a caller testing for a change reads as none, and edit_text_lines hands back its list.
 */
#include "enquiry/screens.h"
#include "enquiry/browse.h"
namespace quo {
void run_main_screen() {}
int extra_menu() { return 0; }
int report_menu(win_rec*) { return 0; }
int query_maintenance() { return 0; }
int new_enquiry_file() { return 0; }
int ask_statement_kind() { return 0; }
int choose_directory(std::string&, bool) { return 0; }
text_line* edit_text_lines(win_rec*, text_line* l, int, int, int, int, bool, int) { return l; }
void conditions_screen(int) {}
void edit_title_lines() {}
void edit_comments() {}
void edit_field_calculation(enq_field*) {}
void edit_field_list(int, enq_field*) {}
int calc_or_input_field(enq_field*, const std::string&, const std::string&) { return 0; }
void build_object_table() {}
void build_display_table() {}
void free_object_tables() {}
void field_modify(enq_field*) {}
int choose_objects(int, int, int, int) { return 0; }
// The state behind browser(); it keeps its contents between calls until reset_browse_lists empties
// both lists.
static browse_state b;
browse_state& browser() { return b; }
void reset_browse_lists() { b.objects.clear(); b.fields.clear(); }
}
