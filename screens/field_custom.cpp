#include "screens/field_custom.h"

#include <algorithm>
#include <vector>

#include "base/optable/optable.h"
#include "base/pictures.h"
#include "base/values/field_format.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/accept_fields.h"
#include "screens/custom_triggers.h"
#include "screens/customisation.h"
#include "screens/display_items.h"
#include "screens/field_entry.h"
#include "screens/screen_display.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

// The customisation group of the running unit, null when it has none.
const custom_screen* group_of_unit()
{
    const activation* a = rs().current_activation;
    return a && a->custom_group ? current_custom_screen() : nullptr;
}

}  // namespace

const item_custom* field_custom_of(uint32_t accept_op)
{
    custom_entry* e = find_field_entry(group_of_unit(), accept_op);
    if (!e)
        return nullptr;
    // Made again on every use: a BEFORE-ACCEPT trigger may have given the
    // entry a new default meanwhile.
    item_custom& c = e->item_view;
    c = item_custom{};
    c.row = uint32_t(std::max<int>(e->row, 0));
    c.column = uint32_t(std::max<int>(e->column, 0));
    c.scale = e->scale;
    c.fg = e->foreground;
    c.bg = e->background;
    if (e->has_picture)
        c.picture = e->picture;
    c.attributes = uint16_t(e->attributes);
    c.suppress = e->flags & custom_flag::suppress;
    c.read_only = e->flags & custom_flag::read_only;
    if (e->has_title)
        c.title = e->title;
    else if (e->has_text)
        c.title = e->text;
    c.has_help = e->has_help_line;
    c.help = e->help_line;
    if (e->has_default) {
        c.default_text = e->default_text;
        c.special_default = e->flags & custom_flag::default_field;
    }
    c.allowed_list = e->flags & custom_flag::allowed;
    c.disallowed_list = e->flags & custom_flag::disallowed;
    if (c.allowed_list || c.disallowed_list)
        c.list = e->run;
    e->item_view_made = true;
    return &c;
}

int field_trigger(const acc_field& acc, uint32_t point, std::string& text)
{
    const custom_screen* group = group_of_unit();
    if (!group)
        return 0;
    // The trigger's line comes back padded to the length handed over.
    const size_t length = std::max<size_t>(text.size(), std::max<int>(acc.width, 1));
    std::vector<char> buffer(length + 1, ' ');
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[length] = 0;
    const int r = run_field_trigger(group, acc.op, point, buffer.data(), int(length));
    // The field's view of its entry takes the default the trigger gave, so
    // that an empty answer enters it.
    if (point == custom_flag::before_accept)
        field_custom_of(acc.op);
    text.assign(buffer.data(), length);
    text.resize(std::min(text.size(), text.find('\0')));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return r;
}

bool has_help_trigger(const acc_field& acc)
{
    const custom_screen* group = group_of_unit();
    if (!group)
        return false;
    const uint32_t field = acc.field();
    const std::string name = field ? field_ref_name(field, acc.subscript()) : std::string();
    return find_trigger(group, custom_flag::on_help, name, "", int(u16_at(acc.block, accept_block::tag))) != nullptr;
}

void run_help_trigger(acc_field& acc, std::string& text)
{
    text = format_field_value(acc);
    field_trigger(acc, custom_flag::on_help, text);
    custom_entry* e = find_field_entry(group_of_unit(), acc.op);
    if (!e || !e->has_returned_value)
        return;
    std::string value = e->returned_value;
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    e->returned_value.clear();
    e->has_returned_value = false;
    store_entered_value(acc, value, false, 0);
}

int mode_trigger(uint32_t point)
{
    const custom_screen* group = group_of_unit();
    const mode_entry* m = current_mode(rs().current_activation);
    if (!group || !m)
        return 0;
    return run_trigger(group, point, m->name, "", 0, nullptr, 0);
}

bool find_confirm_custom(bool for_menu, confirm_custom& out)
{
    out = confirm_custom{};
    const custom_screen* group = group_of_unit();
    if (!group)
        return false;
    const mode_entry* m = for_menu ? nullptr : current_mode(rs().current_activation);
    const custom_entry* e = find_confirm_entry(group, m ? m->name : std::string());
    if (!e)
        return false;
    out.suppress = e->flags & custom_flag::suppress;
    if (e->has_default && !e->default_text.empty())
        out.answer = e->default_text[0];
    if (e->has_text)
        out.text = e->text;
    out.row = uint32_t(std::max<int>(e->row, 0));
    out.column = uint32_t(std::max<int>(e->column, 0));
    return true;
}

bool named_field_text(const named_field& nf, const std::string& picture, uint16_t picture_type, std::string& out)
{
    out.clear();
    const uint8_t* f = code_at(nf.field, op_field::size);
    if (u24_at(f, op_field::value) == 0 && s16_at(f, op_field::origin) != op_field::origin_local)
        return false;
    const int16_t saved = rs().subscript;
    const uint8_t* place = field_address(nf.field, nf.object, 0);
    rs().subscript = saved;
    if (nf.subscript > 1)
        place += size_t(nf.subscript - 1) * u16_at(f, op_field::element_size);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const char kind = char(f[op_field::type_letter]);
    std::vector<char> buffer(size_t(is_numeric_type(tw) ? 0 : tw) + 256);
    int n;
    if (!picture.empty() && is_numeric_type(tw)) {
        double value = 0;
        load_field_number(place, tw, &value);
        n = format_picture(buffer.data(), value, picture_type, picture, kind);
    } else {
        n = format_field(buffer.data(), place, tw, kind);
    }
    out.assign(buffer.data(), size_t(std::max(n, 0)));
    return true;
}

void option_position(uint32_t block, double& row, double& column)
{
    const uint8_t* b = code_at(block, option_block::size);
    row = get_real_operand(u24_at(b, option_block::row));
    column = get_real_operand(u24_at(b, option_block::column));
    if (const custom_entry* e = find_option_entry(group_of_unit(), block)) {
        if (e->row > 0)
            row = e->row;
        if (e->column > 0)
            column = e->column;
    }
}

}  // namespace quo
