// The wizards' field list, built from the enquiry's object table, and the
// where lines of the WHERE CONDITION screen: checked as one condition by the
// enquiry reader, then stored in the record.
#include "enquiry/wizard_fields.h"

#include <algorithm>
#include <cctype>

#include "base/messages.h"
#include "base/textwin/screen.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"
#include "enquiry/tables.h"

namespace quo {

namespace {

wizard_field_list the_fields;

constexpr uint8_t selected_entry = 0x10;

bool begins_with_digit(const std::string& s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])); }

// The names are qualified when a shown field of the statement's list names
// an object or an alias.
bool names_qualified()
{
    const enquiry_record& e = enquiry();
    const enq_field* list = (e.statement & stmt_flag::insert) ? e.insert_list : e.select_list;
    for (const enq_field* f = list; f; f = f->next)
        if ((f->flags & sel_flag::selected) && !begins_with_digit(f->name) &&
            (!f->object_qualifier.empty() || !f->alias_qualifier.empty()))
            return true;
    return false;
}

// A calculation's type as the wizards see it: A for a text, else N; 0 when
// the select list has no node of that name.
char calculation_type(const std::string& name)
{
    for (const enq_field* f = enquiry().select_list; f; f = f->next)
        if (f->name == name)
            return is_alpha_type(f->type_letter) ? 'A' : 'N';
    return 0;
}

bool listed(const std::string& name)
{
    return std::any_of(the_fields.fields.begin(), the_fields.fields.end(),
                       [&](const wizard_field& f) { return f.name == name; });
}

// One pass over the object table: the entries whose selected flag is as
// asked. An object's entries stop at an expression column (a name of digits).
void list_entries(bool selected, bool qualify, bool whole_arrays)
{
    for (const enq_object& o : tables().objects) {
        const bool calculations = is_calculation_entry(o);
        for (const enq_object_field& f : o.fields) {
            if (begins_with_digit(f.name))
                break;
            if (((f.flags & selected_entry) != 0) != selected)
                continue;
            if (int(the_fields.fields.size()) >= wizard_field_built) {
                enq_message(message_text(ENQ_TOO_MANY_FIELDS));
                break;
            }
            std::string name = f.name;
            if (f.occurs > 1)
                name += "[" + std::to_string(whole_arrays ? f.occurs : f.element) + "]";
            // The query name qualifies: the aliases of a self-join name
            // their fields apart. A calculation has no object to name.
            if (qualify && !calculations)
                name = o.query_name + "." + name;
            if (listed(name))
                continue;
            wizard_field w;
            w.name = name;
            w.type = calculations ? calculation_type(f.name) : (f.type == ' ' ? 0 : f.type);
            w.selected = selected;
            the_fields.fields.push_back(std::move(w));
        }
    }
}

}  // namespace

wizard_field_list& wizard_fields() { return the_fields; }

bool is_alpha_type(char type) { return type == 'A' || type == 'S' || type == 'a' || type == 's'; }
bool is_text_letter(char type) { return type == 'A' || type == 'a'; }

int build_wizard_fields()
{
    const enquiry_record& e = enquiry();
    the_fields.fields.clear();
    const bool qualify = names_qualified();
    const bool whole_arrays = e.statement & (stmt_flag::remove | stmt_flag::select);
    list_entries(true, qualify, whole_arrays);
    list_entries(false, qualify, whole_arrays);
    return 1;
}

void build_target_fields()
{
    const enquiry_record& e = enquiry();
    the_fields.fields.clear();
    const from_object* target = e.from_list;
    if (!target)
        return;
    for (const enq_object& o : tables().objects) {
        if (o.query_name != target->query_name || is_calculation_entry(o))
            continue;
        for (const enq_object_field& f : o.fields) {
            if (int(the_fields.fields.size()) >= wizard_field_built) {
                enq_message(message_text(ENQ_TOO_MANY_TARGET_FIELDS));
                return;
            }
            wizard_field w;
            w.name = f.name + (f.occurs > 1 ? "[" + std::to_string(f.element) + "]" : "");
            w.type = f.type == ' ' ? 0 : f.type;
            the_fields.fields.push_back(std::move(w));
        }
        return;
    }
}

void free_field_names() { the_fields.fields.clear(); }

void load_where_lines(where_lines& lines)
{
    lines.fill(std::string());
    const text_line* where = enquiry().where_lines;
    if (count_of(where) <= where_line_count) {
        int i = 0;
        for (const text_line* l = where; l; l = l->next)
            lines[size_t(i++)] = l->text;
        return;
    }
    // More lines than the screen has: they are packed into its nine, so that
    // storing them keeps every condition (what does not fit goes on the
    // last line).
    size_t i = 0;
    for (const text_line* l = where; l; l = l->next) {
        if (!lines[i].empty() && lines[i].size() + l->text.size() > where_line_stored && i + 1 < lines.size())
            ++i;
        lines[i] += l->text;
    }
}

int check_where_lines(where_lines& lines)
{
    const where_lines before = lines;
    where_lines packed;
    size_t n = 0;
    for (const std::string& l : lines)
        if (!l.empty())
            packed[n++] = l;
    lines = packed;
    if (lines[0].empty())
        return 1;
    std::string text;
    for (const std::string& l : lines)
        if (!l.empty())
            text += l + "\n";
    // The reader's messages are acknowledged, each with its word; a where
    // condition may name any field of the objects.
    enquiry_record& e = enquiry();
    const int16_t mode = e.message_mode, lookup = e.lookup_mode;
    e.message_mode = -1;
    e.lookup_mode = 0;
    const int checked = check_condition_lines(text);
    e.message_mode = mode;
    e.lookup_mode = lookup;
    if (checked == 1)
        return 1;
    lines = before;
    return -1;
}

int store_where_lines(where_lines& lines)
{
    enquiry_record& e = enquiry();
    prompts().screen_changed = true;
    if (check_where_lines(lines) < 0) {
        enq_message(message_text(ENQ_ERRORS_IN_EXPRESSION));
        return -1;
    }
    // The nodes of the list are used again in order; more are made.
    text_line* head = nullptr;
    text_line** link = &head;
    text_line* reuse = e.where_lines;
    for (const std::string& l : lines) {
        if (l.empty())
            break;
        text_line* node = reuse ? reuse : new_enq_node<text_line>();
        reuse = reuse ? reuse->next : nullptr;
        // Whole: the check has just read it back, so it reads again.
        node->text = l;
        *link = node;
        link = &node->next;
    }
    *link = nullptr;
    e.where_lines = head;
    return 0;
}

}  // namespace quo
