#include "screens/screen_parts.h"

#include "base/login.h"
#include "base/optable/optable.h"
#include "engine/code.h"
#include "engine/operands.h"
#include "screens/field_entry.h"

namespace quo {

namespace {

screen_part_table defaults()
{
    screen_part_table t{};
    t.refresh_field_states = [](uint32_t) {};
    t.check_all_fields = [](uint32_t) -> uint32_t { return 0; };
    t.wait_ok_cancel = [](bool, bool& moved) -> int64_t {
        moved = false;
        return 0;
    };
    t.show_ok_cancel = [](int) { return 0; };
    t.write_pass_record = [](uint32_t, uint16_t) { return 1; };
    t.release_pass_record = [](uint32_t, uint16_t, bool) {};
    t.run_option_by_key = [](uint32_t, int) -> uint32_t { return 0; };
    t.run_option = [](uint32_t, uint32_t) -> int64_t { return 0; };
    t.reset_option_buttons = [] {};
    t.option_position = [](uint32_t block, double& row, double& column) {
        const uint8_t* b = code_at(block, option_block::size);
        row = get_real_operand(u24_at(b, option_block::row));
        column = get_real_operand(u24_at(b, option_block::column));
    };
    t.option_allowed = [](uint32_t block) {
        const uint8_t* b = code_at(block, option_block::size);
        return login().security_level >= u16_at(b, option_block::security) &&
                       test_condition(u24_at(b, option_block::when))
                   ? 1
                   : 0;
    };
    t.layout_mode_buttons = [](uint32_t) {};
    t.mark_review_row = [](uint32_t) {};
    t.clear_review_rows = [](uint32_t) {};
    t.refresh_review = [](activation*) {};
    t.resync_select = [](activation*) {};
    t.sort_direction = [](uint32_t, uint32_t) { return 0; };
    t.mark_resort = [](uint32_t) {};
    t.is_select_field = [](uint32_t) { return false; };
    t.clear_column_marks = [] {};
    t.mark_column_span = [](double, int) {};
    t.save_column_marks = [](screen_obj*) {};
    t.custom_display = [](int) {};
    t.run_trigger = [](uint32_t, const char*) { return 0; };
    t.run_field_trigger = [](acc_field&, uint32_t, std::string&) { return 0; };
    t.has_help_trigger = [](const acc_field&) { return false; };
    t.confirm_custom = [](bool&, char&, std::string&, uint32_t&, uint32_t&) { return false; };
    return t;
}

screen_part_table g_parts = defaults();

}  // namespace

screen_part_table& screen_parts() { return g_parts; }
void reset_screen_parts() { g_parts = defaults(); }

}  // namespace quo
