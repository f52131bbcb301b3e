// Column filters, highlight rules and customisation filters.
#include "screens/grid_filters.h"

#include <csignal>
#include <cstring>
#include <optional>
#include <strings.h>

#include "base/alarm.h"
#include "base/dates.h"
#include "base/helpers.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/optable/optable.h"
#include "base/pictures.h"
#include "base/textwin/grid_handover.h"
#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "base/values/stack.h"
#include "data/select.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "screens/customisation.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

// Decides which rows of a select a grid shows and which of its cells are coloured. set_filter_node
// turns the window's hand-over entries and the customisation's filter texts into nodes, kept in
// two lists on the screen, column_filters and custom_filters. fetch_filtered_row fetches and loads
// rows until check_row_filters accepts one, and each node is tested by comparing the loaded field
// with its values on the value stack. Highlight rules share column_filters but are passed over by
// the row test and read by highlight_colours. Long scans share one cancel flag, which the Cancel
// key and the interrupt signal both set.
constexpr size_t max_values_text = 79;

const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }
const uint8_t* field_rec(uint32_t field) { return code_at(field, op_field::size); }
bool numeric_field(uint32_t field) { return is_numeric_type(u16_at(field_rec(field), op_field::type_word)); }
std::string field_name_of(uint32_t field) { return code_text(u24_at(field_rec(field), op_field::name)); }

// The accept block of an op 25 with its stored length (the rest reads as 0).
const uint8_t* accept_rec(uint32_t op, uint32_t& length)
{
    const uint8_t* o = op_at(op);
    length = std::min<uint32_t>(u16_at(o, op_args::accept::block_length), accept_block::size);
    return code_at(u24_at(o, op_args::accept::block), std::max<uint32_t>(length, accept_block::min_size));
}

// The single field a display item shows, 0 when it shows anything else.
uint32_t display_item_field(uint32_t record)
{
    const uint32_t value = u24_at(code_at(record, display_record::short_size), display_record::value);
    if (!value) return 0;
    const uint8_t* op = op_at(value);
    // The value must be a single push of a field: a following op means an expression, such as a
    // field plus 1, and a filter could not be tied to one field.
    if (op[op_record::opcode] != op_push_field || u24_at(op, op_record::next) != 0) return 0;
    if (u24_at(op, op_args::push_field::subscript) || u24_at(op, op_args::push_field::object)) return 0;
    return u24_at(op, op_args::push_field::field);
}

// Searches from the newest activation back. A select that belongs to none of them falls back to
// the current activation.
activation* activation_of(const select_rec* select)
{
    for (activation* a = rs().current_activation; a; a = a->previous)
        if (a->select == select) return a;
    return rs().current_activation;
}

void drop_highlight_rules(filter_list& list, uint32_t field)
{
    list.remove_if([&](const filter_node& n) { return n.highlight && n.field == field; });
}

// Rule 1 makes upper case, any other nonzero rule lower case, and 0 leaves the value as typed.
void upper_or_lower(std::string& value, int case_rule)
{
    if (!case_rule || value.empty()) return;
    if (case_rule == 1)
        upper_text(value.data());
    else
        lower_text(value.data());
}

// The values of a node: blanks before each skipped; a quoted value runs to
// the next same quote, blanks after it dropped; any other value runs to the
// next comma and keeps its trailing blanks.
void split_values(filter_node& node, int case_rule)
{
    // The text 'a, b' ,c gives the two values "a, b" and "c": the quotes protect the comma. An
    // empty place between commas gives an empty value, while a comma at the very end adds none.
    node.value_list.clear();
    const std::string& t = node.values;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && t[i] == ' ') ++i;
        if (i >= t.size()) break;
        std::string value;
        if (t[i] == '"' || t[i] == '\'') {
            const char quote = t[i++];
            while (i < t.size() && t[i] != quote) value += t[i++];
            if (i < t.size()) ++i;
            while (i < t.size() && t[i] == ' ') ++i;
        } else {
            while (i < t.size() && t[i] != ',') value += t[i++];
        }
        if (i < t.size() && t[i] == ',') ++i;
        upper_or_lower(value, case_rule);
        node.value_list.push_back(value);
    }
    // The list is never left empty, since the pattern below and push_filter_value both rely on a
    // first value.
    if (node.value_list.empty()) node.value_list.emplace_back();
    // Built from the value after its case change, so the pattern follows the column's case rule as
    // well.
    node.contains_pattern = "%" + node.value_list[0] + "%";
    // New values make the converted numbers stale; the state 0 also allows one new message about
    // an invalid value.
    node.numbers.assign(node.value_list.size(), 0);
    node.number_state.assign(node.value_list.size(), 0);
    node.check_state = 0;
}

// The state -1 set here silences further messages, so a range with two bad bounds is reported
// once. test_filter_node then turns the node off.
void report_invalid_value(filter_node& node, const char* what, const std::string& value)
{
    if (node.check_state != 0) return;
    show_message_ack("%s '%s'", what, value.c_str());
    node.check_state = -1;
}

// Value n of a node on a field of a numeric kind, as a number: 0 when it
// is not valid (the node's check state then says so).
double filter_number(filter_node& node, int n, char kind)
{
    // A value is converted on the first row that needs it and reused for later rows; state 1 marks
    // it as converted.
    if (node.number_state[size_t(n)] == 1) return node.numbers[size_t(n)];
    const std::string& v = node.value_list[size_t(n)];
    double value = 0;
    bool valid = true;
    const char* what = "Invalid NUMERIC value for filter";
    if (kind == 'D') {
        const int d = parse_date(v);
        valid = d >= 0;
        value = valid ? d : 0;
        what = "Invalid DATE value for filter";
    } else if (kind == 'T') {
        const int32_t t = parse_time(v);
        valid = t >= 0;
        value = valid ? t : 0;
        what = "Invalid TIME value for filter";
    } else if (kind == 'J' || kind == 'L') {
        const int64_t dt = parse_date_time(v);
        // Results from -4 to -1 are the parser's failures. Other negative numbers are accepted as
        // date-times.
        valid = !(dt >= -4 && dt <= -1);
        value = valid ? double(dt) : 0;
        // For kind 'J' the zone offset is taken off, so that the typed time compares with the
        // stored one; zero is left alone, and kind 'L' is compared as parsed.
        if (valid && kind == 'J' && dt != 0) value -= zone_offset();
        what = "Invalid DATE-TIME value for filter";
    } else {
        uint16_t tw;
        valid = parse_number(v, tw, value) == 0;
        if (!valid) value = 0;
    }
    if (!valid) {
        report_invalid_value(node, what, v);
        return 0;
    }
    // Only valid values are remembered.
    node.number_state[size_t(n)] = 1;
    node.numbers[size_t(n)] = value;
    return value;
}

// Finding the field's address may disturb the current subscript, so it is put back; a filter test
// must not change what the screen's code sees.
void push_field_value(uint32_t field)
{
    const uint8_t* f = checked_field(field);
    const int16_t saved = rs().subscript;
    const uint8_t* place = field_address(field, 0, 0);
    rs().subscript = saved;
    push_field(place, u16_at(f, op_field::type_word), f[op_field::type_letter]);
}

// Takes the result before emptying the stack, so the next pair of operands starts on a clean one.
int compare_once(int flags)
{
    const int truth = compare_top(flags);
    empty_stack();
    return truth;
}

}  // namespace

bool cancel_requested() { return screen_code().progress_cancel; }
void set_cancel_requested(bool on) { screen_code().progress_cancel = on; }
int16_t& long_op_active() { return screen_code().long_op_active; }

// A recorded interrupt is used up only while a long operation is active; otherwise it is left for
// whoever else asks for it. Once set, the flag stays until set_cancel_requested(false).
bool poll_cancel()
{
    if (long_op_active() > 0 && platform::take_recorded_signal(SIGINT)) set_cancel_requested(true);
    return cancel_requested();
}

namespace {
void interrupt_cancels(int) { set_cancel_requested(true); }
}  // namespace

// The earlier value is kept and restored at the end, so a scan started inside another one does not
// end the outer one's active state.
long_scan::long_scan() : saved_active_(long_op_active()) { long_op_active() = 1; }

void long_scan::take_interrupt()
{
    // A second call would save the scan's own handler as the earlier one, and the destructor would
    // then never bring the real one back.
    if (handler_set_) return;
    saved_handler_ = set_signal_handler(SIGINT, interrupt_cancels);
    handler_set_ = true;
}

long_scan::~long_scan()
{
    if (handler_set_) set_signal_handler(SIGINT, saved_handler_);
    long_op_active() = saved_active_;
}

// The lowest byte goes to the top five colour bits and the third byte to the bottom five, each
// losing its low three bits: 0x0000FF becomes 0xFC00 and 0xFF0000 becomes 0x801F. Bit 15 is set
// for every colour, so black is 0x8000 and not 0.
uint32_t rgb555(uint32_t c) { return ((c >> 3) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 19) & 31) | 0x8000; }

// Searches the unit's detail chain by field name when one is given, otherwise by id. out is
// written only when a column is found.
bool find_grid_column(uint32_t unit, int32_t column_id, const char* field_name, grid_column& out)
{
    int guard = 0;
    // The guard ends the walk if the chain is damaged and runs in a circle.
    for (uint32_t op = u24_at(unit_rec(unit), proc_header::detail_chain); op && ++guard < 100000;
         op = u24_at(op_at(op), op_record::next)) {
        grid_column c;
        const unsigned code = opcode_at(op);
        if (code == op_accept) {
            uint32_t length;
            const uint8_t* b = accept_rec(op, length);
            // Accepts of a subscripted field are passed over, so they cannot be filtered.
            if (u24_at(b, accept_block::subscript)) continue;
            c.op = op;
            c.accept = true;
            c.field = u24_at(b, accept_block::field);
            c.id = int32_t(u24_at(op_at(op), op_args::accept::block));
            const uint16_t flags = u16_at(b, accept_block::entry_flags);
            // Upper case wins if both flags are set. Display items keep the default rule.
            c.case_rule = (flags & accept_block::entry_upper) ? 1 : (flags & accept_block::entry_lower) ? 2 : 0;
        } else if (code == op_display_item) {
            const uint32_t record = u24_at(op_at(op), op_args::one_record::record);
            c.field = display_item_field(record);
            c.op = op;
            c.id = int32_t(record);
        } else {
            continue;
        }
        // An item showing an expression or constant has no field to compare, so it is no
        // candidate.
        if (!c.field) continue;
        // A grid hands over the id of its column's object, the op's offset;
        // the screen code names a column by its block or record.
        const bool match = field_name ? strncasecmp(field_name_of(c.field).c_str(), field_name, 30) == 0
                                      : c.id == column_id || int32_t(op) == column_id;
        if (match) {
            out = c;
            return true;
        }
    }
    return false;
}

// The customisation goes before the program: for an accept its title, then its text, then the
// title in the program; for a display item its text, then the program's title.
std::string grid_column_title(const grid_column& column)
{
    const custom_screen* group = current_custom_screen();
    if (column.accept) {
        if (const custom_entry* e = find_field_entry(group, column.op)) {
            if (e->has_title) return e->title;
            if (e->has_text) return e->text;
        }
        uint32_t length;
        const uint8_t* b = accept_rec(column.op, length);
        return eval_text(u24_at(b, accept_block::title), 512);
    }
    const uint32_t record = u24_at(op_at(column.op), op_args::one_record::record);
    if (const custom_entry* e = find_item_entry(group, record); e && e->has_text) return e->text;
    const uint8_t* r = code_at(record, display_record::short_size);
    // Only records flagged as long hold a title; the short form ends before it, and such an item
    // has an empty title.
    if (u16_at(r, display_record::attributes) & display_record::attr_long)
        return eval_text(u24_at(code_at(record, display_record::long_size), display_record::title), 512);
    return "";
}

// A field counts as read when it is an item of the select itself, or when one of the objects it
// belongs to is a node of the select. The second test follows the field's chain of object links.
bool select_reads_field(const select_rec* select, uint32_t field)
{
    if (!select || !field) return false;
    for (const sel_item* i = select->items; i; i = i->next)
        if (i->field == field) return true;
    int guard = 0;
    for (uint32_t link = u24_at(field_rec(field), op_field::first_link); link && ++guard < 10000;
         link = u24_at(code_at(link, op_obj_field::size), op_obj_field::next_of_field)) {
        const uint32_t object = u24_at(code_at(link, op_obj_field::size), op_obj_field::object);
        for (const sel_node* n = select->nodes; n; n = n->next)
            if (n->object == object) return true;
    }
    return false;
}

// Adds, replaces or removes one node. A field name selects custom_filters, a null name
// column_filters; an op of 0 or less removes the field's plain filter. The values are split here,
// but checked only when the first row is tested.
void set_filter_node(int32_t column_id, const char* field_name, int16_t op, const std::string& values, int16_t highlight,
                     uint32_t text_colour, uint32_t background_colour)
{
    activation* a = rs().current_activation;
    if (!a) return;
    grid_column column;
    if (!find_grid_column(a->unit, column_id, field_name, column)) {
        show_message_ack("%s", message_text(MSG_CANNOT_SORT_FIELD));
        return;
    }
    const std::string name = field_name_of(column.field);
    // The filter reads the field from the loaded row, so a field that the select does not fill
    // could not be tested meaningfully.
    if (!select_reads_field(static_cast<select_rec*>(a->select), column.field)) {
        show_message_ack("%s: %s", message_text(MSG_CANNOT_SORT_FIELD), name.c_str());
        return;
    }
    const int code = op & filter_op::code_mask;
    if (op > 0 && (code == filter_op::like || code == filter_op::contains) && numeric_field(column.field)) {
        show_message_ack("%s: %s",
                         code == filter_op::like ? "LIKE only valid for alpha columns"
                                                 : "CONTAINS only valid for alpha columns",
                         name.c_str());
        return;
    }
    screen_act* s = screen_of(a);
    filter_list& list = field_name ? s->custom_filters : s->column_filters;
    // A plain entry from the window, even one that removes a filter, also clears the field's
    // highlight rules. In a block of entries the highlight rules of a field therefore have to
    // follow its plain entry.
    if (!highlight && !field_name) drop_highlight_rules(s->column_filters, column.field);
    filter_list::iterator node = list.end();
    // A field has at most one plain filter per list, which is reused; highlight rules skip this
    // search, so several can exist for one field.
    if (!highlight)
        for (auto it = list.begin(); it != list.end(); ++it)
            if (!it->highlight && it->field == column.field) {
                node = it;
                break;
            }
    if (op <= 0) {
        if (node != list.end()) list.erase(node);
        return;
    }
    if (node == list.end()) {
        // New nodes go to the front, which makes the list run from newest to oldest;
        // highlight_colours depends on that order.
        list.emplace_front();
        node = list.begin();
        node->field = column.field;
        node->column_id = column.id;
    }
    node->op = op;
    // Longer text is cut to 79 characters, so the last value of a long list may be shortened.
    node->values = values.substr(0, max_values_text);
    node->highlight = highlight;
    if (highlight) {
        node->text_colour = rgb555(text_colour);
        node->background_colour = rgb555(background_colour);
    }
    split_values(*node, column.case_rule);
}

void apply_column_filters()
{
    activation* a = rs().current_activation;
    grid_handover_state& h = grid_handover();
    if (!a || h.filters.block.empty()) return;
    a->flags &= ~(filter_flag::marking | filter_flag::mark_passes | filter_flag::row_marked);
    // Mode 1 marks the rows that pass and mode 2 those that fail; in both all rows stay in the
    // grid as far as column filters go. In any other mode the failing rows are left out.
    if (h.highlight_mode == 1) a->flags |= filter_flag::marking | filter_flag::mark_passes;
    if (h.highlight_mode == 2) a->flags |= filter_flag::marking;
    const int count = h.filters.count();
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = h.filters.entry(i);
        using F = filter_handover;
        const int16_t op = F::field<int16_t>(e, F::op);
        std::string text;
        if (op > 0) {
            const size_t offset = size_t(F::field<int16_t>(e, F::text_offset));
            const size_t length = size_t(F::field<int16_t>(e, F::text_length));
            // A negative offset turns into a huge number in the conversion, fails this test and
            // leaves the text empty; a length past the end is cut by substr.
            if (offset <= h.filters.text.size()) text = h.filters.text.substr(offset, length);
        }
        set_filter_node(F::field<int32_t>(e, F::column_id), nullptr, op, text, F::field<int16_t>(e, F::kind),
                        F::field<uint32_t>(e, F::text_colour), F::field<uint32_t>(e, F::background_colour));
    }
    // The select starts again from its beginning, so that rows already passed are judged by the
    // new filters too.
    if (a->select) open_select(static_cast<select_rec*>(a->select), 0, 0, 1);
    // Marks the entries as used, so a later call does not set them again.
    h.filters.set_count(0);
}

// Reads texts such as "!between,10,20": an optional "!", the operator, and the values after the
// first comma. Here that gives a negated range with the values "10,20". Entries go through
// set_filter_node by field name and so land in custom_filters.
void apply_custom_filters()
{
    activation* a = rs().current_activation;
    const custom_screen* group = a ? static_cast<const custom_screen*>(a->custom_group) : nullptr;
    if (!group) return;
    struct op_word {
        const char* word;
        int16_t code;
    };
    // Longer operators before their prefixes.
    static constexpr op_word words[] = {{"<=", filter_op::negate | filter_op::greater},
                                        {">=", filter_op::negate | filter_op::less},
                                        {"=", filter_op::equal},
                                        {"<", filter_op::less},
                                        {">", filter_op::greater},
                                        {"like", filter_op::like},
                                        {"contains", filter_op::contains},
                                        {"in", filter_op::in},
                                        {"between", filter_op::between}};
    for (const auto& e : group->entries) {
        if (e->kind != custom_kind::accept || e->filter.empty() || e->name.empty()) continue;
        const std::string& f = e->filter;
        size_t i = 0;
        while (i < f.size() && f[i] == ' ') ++i;
        bool negate = false;
        if (i < f.size() && f[i] == '!') {
            negate = true;
            ++i;
            while (i < f.size() && f[i] == ' ') ++i;
        }
        int16_t code = 0;
        // Only the start of the text is compared, ignoring case, and the first hit wins; with "<"
        // before "<=" the latter could never be found.
        for (const op_word& w : words)
            if (strncasecmp(f.c_str() + i, w.word, std::strlen(w.word)) == 0) {
                code = w.code;
                break;
            }
        // An unknown operator is reported and costs only its own entry; the remaining entries are
        // still applied.
        if (!code) {
            show_message_ack("Invalid PCS filter operation: %s", f.c_str());
            continue;
        }
        // "<=" is stored as a negated greater, so "!<=" flips the bit back and becomes a plain
        // greater.
        if (negate) code = int16_t(code ^ filter_op::negate);
        const size_t comma = f.find(',');
        const std::string values = comma == std::string::npos ? "" : f.substr(comma + 1);
        set_filter_node(0, e->name.c_str(), code, values, 0, 0, 0);
    }
}

void push_filter_value(filter_node& node, int n)
{
    // An index past the end takes the last value, so a range given as just "10" runs from 10 to
    // 10.
    const size_t index = std::min<size_t>(size_t(n), node.value_list.size() - 1);
    const uint8_t* f = field_rec(node.field);
    const uint16_t tw = u16_at(f, op_field::type_word);
    if (!is_numeric_type(tw)) {
        const std::string& v = (node.op & filter_op::code_mask) == filter_op::contains ? node.contains_pattern
                                                                                       : node.value_list[index];
        push_text(v.data(), uint16_t(std::min<size_t>(v.size(), 65535)), 'A');
        return;
    }
    push_number(filter_number(node, int(index), char(f[op_field::type_letter])), f[op_field::type_letter]);
}

// Returns 1 when the loaded row satisfies the node, negation included. The stack is emptied first,
// so it must hold nothing the caller still needs.
int test_filter_node(filter_node& node)
{
    empty_stack();
    const int code = node.op & filter_op::code_mask;
    int flags;
    switch (code) {
    case filter_op::equal:
    case filter_op::in: flags = cmp_equal; break;
    case filter_op::less: flags = cmp_less; break;
    case filter_op::greater: flags = cmp_greater; break;
    // This is the lower bound of the range; the upper one is tested separately below.
    case filter_op::between: flags = cmp_greater | cmp_equal; break;
    case filter_op::like:
    case filter_op::contains:
        if (numeric_field(node.field)) {
            if (node.check_state == 0)
                show_message_ack("%s", code == filter_op::like ? "LIKE filter not valid for non-ALPHA fields"
                                                               : "CONTAINS filter not valid for non-ALPHA fields");
            node.op = 0;
            return 0;
        }
        flags = cmp_like | cmp_equal;
        break;
    // An operator without a test here switches the node off, and the list test passes over it from
    // then on.
    default: node.op = 0; return 0;
    }
    if (node.op & filter_op::no_case) flags |= cmp_nocase;
    // The field is pushed before the value, so the flags read as field against value: less means
    // the field is the smaller.
    push_field_value(node.field);
    push_filter_value(node, 0);
    int held = compare_once(flags);
    // The comparison consumed both operands, so the field is pushed again for the upper bound. For
    // 10 to 20 and a field of 15, first 15 >= 10 and then 15 <= 20 must hold; the ignore-case flag
    // carries over.
    if (code == filter_op::between && held) {
        push_field_value(node.field);
        push_filter_value(node, 1);
        held = compare_once(cmp_less | cmp_equal | (flags & cmp_nocase));
    } else if (code == filter_op::in) {
        // Value 0 was compared above, so the search goes on at 1 and ends at the first match.
        for (size_t n = 1; !held && n < node.value_list.size(); ++n) {
            push_field_value(node.field);
            push_filter_value(node, int(n));
            held = compare_once(flags);
        }
    }
    // Applied to the finished result: a negated range holds outside its bounds, and a negated list
    // when no value matches.
    if (node.op & filter_op::negate) held = !held;
    // The first completed test settles whether the values were usable. Letting the row pass comes
    // after the negation, so an invalid value never hides the row, whatever the operator.
    if (node.check_state == 0) {
        node.check_state = 1;
    } else if (node.check_state == -1) {
        // A value was not valid: its message has been shown once, and the
        // node lets every row pass from now on.
        node.op = 0;
        node.check_state = 1;
        held = 1;
    }
    return held ? 1 : 0;
}

// Filters are joined by AND, and the first that fails ends the test. Highlight rules and
// switched-off nodes do not count.
int test_filter_list(filter_list& list)
{
    for (filter_node& n : list) {
        if (n.highlight || n.op == 0) continue;
        if (test_filter_node(n) == 0) return -1;
    }
    return 0;
}

// Returns 0 to keep the loaded row and -1 to skip it. Without a screen there are no filters, so
// the row is kept.
int check_row_filters(select_rec* select)
{
    activation* a = activation_of(select);
    screen_act* s = find_screen_of(a);
    if (!a || !s) return 0;
    // The mark belongs to a single row and would otherwise carry over from the one before.
    a->flags &= ~filter_flag::row_marked;
    if (!s->column_filters.empty()) {
        if (test_filter_list(s->column_filters) != 0) {
            // While marking is on, a row that fails the column filters is kept, and marked if the
            // mode asks for failing rows.
            if (!(a->flags & filter_flag::marking)) return -1;
            if (!(a->flags & filter_flag::mark_passes)) a->flags |= filter_flag::row_marked;
        } else if ((a->flags & filter_flag::marking) && (a->flags & filter_flag::mark_passes)) {
            a->flags |= filter_flag::row_marked;
        }
    }
    // Customisation filters take rows out even while marking is on.
    if (!s->custom_filters.empty() && test_filter_list(s->custom_filters) != 0) return -1;
    return 0;
}

// Returns 0 with an accepted row loaded, or -1 at the end, on a failed fetch or after a cancelled
// scan.
int fetch_filtered_row(select_rec* select, int direction)
{
    activation* a = activation_of(select);
    if (!select || !a) return -1;
    // Once a scan was cancelled this activation gets no further rows until the flag is cleared.
    if (a->flags & filter_flag::dropped) return -1;
    screen_act* s = find_screen_of(a);
    // Only a scan with active column filters can be cancelled here; with customisation filters
    // alone it runs on without progress or polling.
    const bool timed = s && !s->column_filters.empty() && !(a->flags & filter_flag::suspended);
    std::optional<long_scan> scan;
    std::time_t start = 0;
    if (timed) {
        scan.emplace();
        // A Cancel left over from earlier must not stop this scan at its first rejected row.
        set_cancel_requested(false);
        start = platform::current_time();
    }
    bool progress = false, interrupted = false;
    int result;
    for (int rows = 1;; ++rows) {
        result = fetch_select(select, direction);
        if (result != 0) break;
        // The filters read the fields of the program, so the row has to be loaded before it is
        // tested.
        load_sel_row(select);
        if (check_row_filters(select) == 0) break;
        if (!timed) continue;
        if (rows % rows_per_pump == 0) {
            // The signal handler is taken only after a full batch of rejected rows, so a fetch
            // that finds its row quickly leaves it alone.
            scan->take_interrupt();
            pump_messages();
        }
        // The interrupt key is a Cancel even before the window is up.
        if (poll_cancel() && !progress) interrupted = true;
        // The row at hand was rejected; the 0 is provisional and becomes -1 below when the filters
        // are dropped.
        if ((progress || interrupted) && cancel_requested()) {
            result = 0;
            break;
        }
        if (!progress && platform::current_time() - start > 2) {
            show_progress(3);
            progress = true;
        }
    }
    // Ends the scan before any message appears, so that the earlier interrupt handler and active
    // state are back while the user answers it.
    scan.reset();
    if (progress || interrupted) {
        if (progress) {
            clear_message_line();
            show_progress(0);
        }
        if (cancel_requested() && !(a->flags & filter_flag::suspended)) {
            // This clears the highlight rules as well, as they live in the same list.
            if (s) s->column_filters.clear();
            show_message_ack("NOTE: Ignoring all existing column filters!\n"
                             "Exit the data grid or change views to reactivate filters.");
            a->flags |= filter_flag::dropped;
            result = -1;
        }
        set_cancel_requested(false);
    }
    return result == 0 ? 0 : -1;
}

// Tests the rules against the row now loaded. The colours are left untouched when false is
// returned.
bool highlight_colours(int32_t column_id, uint16_t& text_colour, uint16_t& background_colour)
{
    activation* a = rs().current_activation;
    screen_act* s = find_screen_of(a);
    if (!s || (a->flags & filter_flag::suspended)) return false;
    bool found = false;
    for (filter_node& n : s->column_filters) {
        // The id compared is the one set_filter_node stored, the column's block or record, not the
        // offset of its op.
        if (!n.highlight || n.op == 0 || n.column_id != column_id) continue;
        // The loop does not stop at a match, so the last one sets the colours. As new rules go to
        // the front, that is the oldest: with rule A added before rule B and both matching, A's
        // colours are used.
        if (test_filter_node(n)) {
            text_colour = uint16_t(n.text_colour);
            background_colour = uint16_t(n.background_colour);
            found = true;
        }
    }
    return found;
}

}  // namespace quo
