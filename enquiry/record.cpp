/*
 * Holds the single enquiry in memory and builds, searches and empties its linked lists. Nodes come
 * from new_enq_node, which enters them in the allocation register, and lists only link them, so
 * unlinking a node does not free it. A load starts with reset_enquiry_record, which releases what
 * the previous enquiry registered from its mark onwards and sets a new mark. Select fields are
 * then found or appended with type and size from the dictionary, an array taking one node for each
 * element. The functions share the_record, and its statement flags and lookup modes change how
 * from-objects are added and names are searched.
 */
#include "enquiry/record.h"

#include <cstdio>
#include <cstring>

#include "base/textwin/screen.h"
#include "compiler/helpers.h"
#include "enquiry/browse.h"
#include "enquiry/dict_rows.h"
#include "enquiry/generator.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "base/messages.h"

namespace quo {

namespace {
// Starts with mark and capacity at -1, so the first reset releases nothing and the first
// registration sets up the register.
enquiry_record the_record;

// The register grows by this many entries at a time.
constexpr int register_step = 2000;

void fill_from_dictionary(enq_field& f, const enq_dict_field& d)
{
    f.type_word = d.desc;
    f.type_letter = d.type;
    // A count below 1 becomes 1, so append_select_field's loop makes at least one node and has a
    // first node to return.
    f.occurs = static_cast<int16_t>(d.occurs < 1 ? 1 : d.occurs);
    f.width = static_cast<int16_t>(fld_disp_width(d.desc, d.type, ' '));
}
}  // namespace

enquiry_record& enquiry() { return the_record; }

// The returned index is the block's position in the register, which reset_enquiry_record keeps as
// its mark. It holds only while no earlier entry is released.
int register_alloc(void* block, void (*release)(void*))
{
    record_allocations& r = the_record.reg;
    if (!block) {
        show_message_fmt("%s", message_text(ENQ_OUT_OF_MEMORY));
        enq_exit(enq_status_out_of_memory);
    }
    // Capacity goes from -1 to 2000 on the first call, then to 4000 when the 2001st block arrives.
    if (r.capacity < 0 || int(r.blocks.size()) >= r.capacity) {
        r.capacity = r.capacity < 0 ? register_step : r.capacity + register_step;
        r.blocks.reserve(size_t(r.capacity));
    }
    r.blocks.push_back({block, release});
    return int(r.blocks.size()) - 1;
}

// An index equal to the register's size releases nothing; one outside the register is ignored.
// Pointers to released nodes are left as they are, so the caller must drop them.
void release_blocks_from(int index)
{
    record_allocations& r = the_record.reg;
    if (index < 0 || index > int(r.blocks.size()))
        return;
    // Deleting a node frees its own strings but not the nodes it points to. Those have their own
    // entries, so nothing is freed twice.
    for (size_t i = r.blocks.size(); i > size_t(index); --i)
        r.blocks[i - 1].release(r.blocks[i - 1].memory);
    r.blocks.resize(size_t(index));
}

// With mark 5 and 40 blocks, entries 5 to 39 go and the record's mark becomes 4. A mark of -1, as
// before the first load, changes nothing.
void free_enquiry_from(int mark)
{
    if (mark < 0 || mark > int(the_record.reg.blocks.size()))
        return;
    release_blocks_from(mark);
    the_record.mark = mark - 1;
}

void free_all_enquiry()
{
    free_enquiry_from(0);
    reset_browse_lists();
    // Swapping with an empty vector gives back the register's storage too, which a resize to zero
    // would keep.
    std::vector<record_allocations::block>().swap(the_record.reg.blocks);
    the_record = enquiry_record{};
}

void reset_enquiry_record()
{
    enquiry_record& e = the_record;
    // The old blocks must go before the new mark is registered, or the new one would be released
    // with them. From here until the lists are cleared below, their pointers dangle.
    free_enquiry_from(e.mark);
    // The one-byte block only holds a place: its index marks where this enquiry's entries begin,
    // even while it has no nodes.
    e.mark = register_alloc(new char[1], [](void* p) { delete[] static_cast<char*>(p); });
    e.select_list = e.insert_list = nullptr;
    e.from_list = nullptr;
    e.line_items = nullptr;
    e.order_by = e.unique_record = e.new_page = e.field_order = e.group_by = nullptr;
    e.where_lines = e.comments = e.having_lines = nullptr;
    e.report_lines = nullptr;
    e.label_width.clear();
    e.label_repeat.clear();
    e.report_width.clear();
    reset_browse_lists();
    reset_expression_sizes();
    e.report_format = 0;
    e.list_flags = 0;
    e.no_headings = false;
    e.error_line = 0;
    e.excel = 0;
    e.excel_name.clear();
    // The statement kinds, distinct and all_fields all lie in the low half, so they are cleared.
    e.statement &= 0xFFFF0000u;  // only the low 16 bits are the enquiry's
    e.lookup_mode = 1;
    e.mapping_target = nullptr;
}

// The node is returned so that the caller can fill in its other members. Finding the tail walks
// the whole list on each append.
text_line* append_text_line(text_line*& list, const std::string& text, int line)
{
    text_line* node = new_enq_node<text_line>();
    node->text = text;
    node->line = static_cast<int16_t>(line);
    if (text_line* tail = last_of(list))
        tail->next = node;
    else
        list = node;
    return node;
}

void append_field_ref(field_ref*& list, enq_field* field)
{
    field_ref* node = new_enq_node<field_ref>();
    node->field = field;
    if (field_ref* tail = last_of(list))
        tail->next = node;
    else
        list = node;
}

// Names that differ only after the 30th character count as equal; upper and lower case are
// distinct.
bool same_name(const std::string& a, const std::string& b)
{
    return cut_text(a, enq_name_max) == cut_text(b, enq_name_max);
}

// Flags are added to those a found field already has, never cleared. Insert targets are passed
// over, so a field of the same name is still appended beside them.
enq_field* add_select_field(const std::string& name, const char* alias, uint16_t flags, int dictionary)
{
    enquiry_record& e = the_record;
    const std::string key = cut_text(name, enq_name_max);
    const bool with_alias = alias && *alias;
    for (enq_field* f = e.select_list; f; f = f->next) {
        if (f->flags & sel_flag::insert_target)
            continue;
        if (cut_text(f->name, enq_name_max) != key)
            continue;
        // A field already selected under another qualifier is left alone, so the same name can be
        // selected once for each alias. One not yet selected takes the new alias instead.
        if (with_alias && f->alias_qualifier != alias && (f->flags & sel_flag::selected))
            continue;
        // The field and the other elements of its array take the flags.
        enq_field* n = f;
        // The elements of an array are consecutive nodes: with occurs 3, f and the next two are
        // updated.
        for (int i = 0; n && i < f->occurs; ++i, n = n->next) {
            n->flags |= flags;
            if (with_alias)
                n->alias_qualifier = cut_text(alias, enq_alias_max);
        }
        return f;
    }
    return append_select_field(key, alias, flags, dictionary);
}

enq_field* append_select_field(const std::string& name, const char* alias, uint16_t flags, int dictionary)
{
    enquiry_record& e = the_record;
    const std::string key = cut_text(name, enq_name_max);
    const bool with_alias = alias && *alias;
    enq_field model;
    model.name = key;
    enq_dict_field d;
    // A name the dictionary lacks, such as a calculation's, still gets a node: blank type, one
    // occurrence, width 1.
    if (find_field_row(dictionary, key, d) >= 0) {
        fill_from_dictionary(model, d);
    } else {
        model.type_letter = ' ';
        model.type_word = 0;
        model.occurs = 1;
        model.width = 1;
    }
    enq_field* first = nullptr;
    enq_field* tail = last_of(e.select_list);
    // An array of 3 gives three nodes with elements 1, 2 and 3, each carrying occurs 3.
    for (int i = 1; i <= model.occurs; ++i) {
        enq_field* node = new_enq_node<enq_field>();
        node->name = model.name;
        if (with_alias)
            node->alias_qualifier = cut_text(alias, enq_alias_max);
        node->flags = flags;
        node->type_word = model.type_word;
        node->type_letter = model.type_letter;
        node->occurs = model.occurs;
        node->width = model.width;
        node->element = static_cast<int16_t>(i);
        if (tail)
            tail->next = node;
        else
            e.select_list = node;
        tail = node;
        if (!first)
            first = node;
    }
    return first;
}

from_object* add_from_object(const std::string& object, const char* alias)
{
    enquiry_record& e = the_record;
    const std::string name = cut_text(object, enq_name_max);
    const bool with_alias = alias && *alias;
    from_object* node = nullptr;
    // These statements work on one object, so the first node is reused and the rest are unlinked,
    // staying registered until released.
    if ((e.statement & (stmt_flag::update | stmt_flag::remove)) || e.single_object) {
        if (!e.from_list)
            e.from_list = new_enq_node<from_object>();
        e.from_list->next = nullptr;
        node = e.from_list;
        node->object_name.clear();
        node->flags = 0;
    } else {
        // An insert's first node is its target: the source objects of its
        // select are kept apart from it.
        from_object* first = e.from_list;
        if (first && (e.statement & stmt_flag::insert))
            first = first->next;
        for (from_object* f = first; f; f = f->next) {
            // With an alias both names must agree; without one, either the object or the query
            // name will do. A found node keeps its other flags, such as optional.
            const bool match = with_alias ? (f->object_name == name && f->query_name == cut_text(alias, enq_name_max))
                                          : (f->object_name == name || f->query_name == name);
            if (match) {
                f->flags |= from_flag::added;
                return f;
            }
        }
        node = new_enq_node<from_object>();
        if (from_object* tail = last_of(e.from_list))
            tail->next = node;
        else
            e.from_list = node;
    }
    node->query_name.clear();
    if (with_alias) {
        node->query_name = cut_text(alias, enq_name_max);
        // Object "customer" with alias "c" is stored as query name "c" and object name "customer";
        // without an alias the query name is "customer" and the object name stays empty.
        node->object_name = name;
    } else {
        node->query_name = name;
    }
    node->flags |= from_flag::added;
    return node;
}

void remove_from_object(const std::string& object, const char* alias)
{
    enquiry_record& e = the_record;
    const bool with_alias = alias && *alias;
    // Walking the links rather than the nodes lets the head be removed like any other node. Only
    // the first match is unlinked.
    for (from_object** link = &e.from_list; *link; link = &(*link)->next) {
        from_object* f = *link;
        const bool match = with_alias ? (f->object_name == object && f->query_name == alias)
                                      : (f->object_name == object || f->query_name == object);
        if (match) {
            *link = f->next;
            return;
        }
    }
}

void add_object_fields(const std::string& object, uint16_t flags)
{
    enq_dict_object o;
    const int index = find_object_row(-1, object, o);
    // An unknown object adds nothing and gives no message, whereas unreadable fields below end the
    // program.
    if (index < 0)
        return;
    std::vector<enq_dict_field> fields;
    if (!read_object_fields(index, o.id, fields)) {
        show_message_fmt("%s: %s %s", generator().program_name.c_str(), message_text(ENQ_RECORD_INFO_CORRUPT),
                         object.c_str());
        enq_exit(enq_status_error);
    }
    for (const enq_dict_field& f : fields)
        if (operator_may_see(f.sec))
            add_select_field(cut_text(f.name, enq_name_max), nullptr, flags, index);
}

// Returns the first match, which for an array is its first element, or null.
enq_field* find_select_field(const std::string& reference)
{
    enquiry_record& e = the_record;
    std::string qualifier, name = reference;
    // The split is at the first dot: "a.b.c" gives qualifier "a" and name "b.c".
    if (const size_t dot = reference.find('.'); dot != std::string::npos) {
        qualifier = reference.substr(0, dot);
        name = reference.substr(dot + 1);
    }
    name = cut_text(name, enq_name_max);
    for (enq_field* f = e.search_insert ? e.insert_list : e.select_list; f; f = f->next) {
        if (cut_text(f->name, enq_name_max) != name)
            continue;
        // The qualifier need only begin the field's alias: "ord" matches "orders". Without a
        // qualifier, any alias matches.
        if (!qualifier.empty() && f->alias_qualifier.compare(0, qualifier.size(), qualifier) != 0)
            continue;
        return f;
    }
    // While an expression is typed, a miss is no error: the field's dictionary type is noted, or 0
    // if there is none. Otherwise it is reported if messages are on.
    if (e.lookup_mode == 0) {
        enq_dict_field d;
        note_dictionary_type(find_field_row(-1, name, d) >= 0 ? d.desc : 0);
    } else if (e.message_mode != 0) {
        report_enq_message(message_text(ENQ_FIELD_NOT_IN_SELECT), reference.c_str());
    }
    return nullptr;
}

std::string new_temp_field_name()
{
    enquiry_record& e = the_record;
    const bool insert = e.statement & stmt_flag::insert;
    for (;;) {
        // The counter rises on each try and stays in the record, so the next call continues after
        // the last number tried.
        const std::string name = "temp-field-" + std::to_string(++e.temp_fields);
        bool taken = false;
        for (const enq_field* f = insert ? e.insert_list : e.select_list; f && !taken; f = f->next)
            taken = f->name == name;
        // Names that feed insert targets are taken as well, since a new field with such a name
        // would be confused with the item meant.
        for (const enq_field* f = e.select_list; f && !taken; f = f->next)
            taken = f->value_name == name;
        if (!taken)
            return name;
    }
}

// Occurs 3 and element 2 give "[2]"; a count of 1 or less gives an empty text.
std::string enq_subscript_text(int occurs, int element)
{
    if (occurs <= 1)
        return "";
    return "[" + std::to_string(element) + "]";
}

std::string number_text(unsigned value) { return std::to_string(value); }

}  // namespace quo
