/*
 * Walks an operations table and builds an indented text listing in one string. The two public
 * functions each set up a table_reader; disassemble_table follows the unit links and gives each
 * non-empty unit chain to chain(), which passes its operations one by one to op(). That method
 * prints the operands operands_of describes for the opcode and calls chain() again for nested
 * chains, one step deeper. A SELECT branches off into its definition records, whose expressions
 * lead back into chain(). The counters in the reader run on through all this recursion, so links
 * that loop end at a limit instead of running forever.
 */
#include "base/optable/disasm.h"

#include "base/optable/check.h"
#include "base/optable/optable.h"

#include <cstdio>
#include <vector>

namespace quo {

namespace {

// Decides how op() reads and prints an operand. u8 takes one byte, u16 two and the rest three;
// op() relies on these widths when it tests whether an operand lies inside its operation. u8 and
// u16 are printed even when 0, while a ref, field, object or chain of 0 is left out.
enum class kind { chain, ref, field, object, unit, u16, u8, operand, literal };

// One operand of an operation layout. The offset counts from the start of the operation, frame
// included, so the first operand sits at 4.
struct operand_desc {
    const char* name;
    int offset;
    kind k;
};

// State of one listing. The code bytes are borrowed and must outlive the reader. Both public
// functions fill it with a brace list in the order code, size, out, so these three members must
// stay first and in that order.
struct table_reader {
    const uint8_t* code;
    uint32_t size;
    std::string out;
    // Counts over all chains of the listing and is not reset between units, so chains that share
    // operations through nesting cannot multiply the output without end.
    int ops_listed = 0;

    bool fits(uint32_t off, uint32_t len) const { return code_fits(size, off, len); }

    // A NUL-ended text of the code area, cut at its end.
    std::string text_at(uint32_t off) const
    {
        std::string s;
        if (!fits(off, 1)) return s;
        // The 60-character limit keeps bytes without a NUL from flooding a line.
        for (uint32_t i = off; i < size && code[i] && s.size() < 60; ++i) s += char(code[i]);
        return s;
    }
    // Takes two hops: the record at rec holds, at name_field, the u24 offset of its text. Only
    // rec_size bytes are tested, so rec_size must reach past name_field + 3. A record that does
    // not fit gives "?", while a text offset that does not fit gives an empty name.
    std::string name_of(uint32_t rec, int name_field, uint32_t rec_size) const
    {
        if (!fits(rec, rec_size)) return "?";
        return text_at(u24_at(code + rec, name_field));
    }
    // Each depth level is two spaces, and the newline is added here, so callers pass text without
    // one.
    void line(int depth, const std::string& s)
    {
        out.append(size_t(depth) * 2, ' ');
        out += s;
        out += '\n';
    }
    std::string literal(uint32_t value, uint16_t type_word) const;
    std::string count_of(uint32_t list, int next_field) const;
    std::string key_text(uint32_t ref) const;
    std::string record_detail(unsigned opc, const uint8_t* rec) const;
    void chain(uint32_t off, int depth);
    void op(uint32_t off, int depth);
    // The records of a SELECT: its definition, union members, entries with
    // their rings and ranges, lists, conditions and aggregates.
    std::string entry_name(uint32_t entry) const;
    std::string aggregate_name(uint32_t aggr) const;
    void select_records(uint32_t def, int depth);
    void select_sections(const char* name, uint32_t first, int depth);
    std::string entry_list(uint32_t first_link) const;
    // Counts the select definitions of the whole listing, separately from the operations, because
    // definitions can be reached again through nested SELECT operations.
    int records_listed = 0;
};

// Offsets are written in decimal behind an @, so 95 becomes "@95". Every offset in the listing
// goes through here, which lets a reader search for the target of a link.
std::string hex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "@%u", v);
    return b;
}

std::string table_reader::literal(uint32_t value, uint16_t type_word) const
{
    // With none of these type bits set, the type word is itself the length of a text: 5 means five
    // characters from value. The text is cut where the code area ends, and the closing quote is
    // added all the same.
    if ((type_word & 0x7800) == 0) {
        std::string s = "'";
        for (uint32_t i = 0; i < type_word && fits(value + i, 1); ++i) s += char(code[value + i]);
        return s + "'";
    }
    // Literals are stored as big-endian integers of their type word.
    const int decimals = type_word & 0x1F;
    // The low five bits are the decimals and the next five the digits before the point. Type word
    // 0x2442 has 2 decimals and 2 leading digits, so 4 digits in all, which are stored in 2 bytes.
    const int digits = decimals + ((type_word >> 5) & 0x1F);
    const uint32_t len = digits <= 4 ? 2 : digits <= 8 ? 4 : digits <= 13 ? 6 : 8;
    // Types without the 0x2000 bit, and numbers that do not fit, are shown by their type word in
    // decimal: 0x4800 gives "#18432".
    if ((type_word & 0x2000) == 0 || !fits(value, len)) return "#" + std::to_string(type_word);
    // Starting from -1 fills the upper bytes with ones, which extends the sign of a value shorter
    // than 8 bytes. With type word 0x2442 the bytes FF 85 become -123. Without the 0x0400 bit the
    // top bit is not taken as a sign.
    int64_t v = (code[value] & 0x80) && (type_word & 0x0400) ? -1 : 0;
    // The shift is done unsigned because shifting a negative signed number left is not defined in
    // older C++ standards.
    for (uint32_t i = 0; i < len; ++i) v = int64_t(uint64_t(v) << 8) | code[value + i];
    std::string s = std::to_string(v < 0 ? -v : v);
    // The stored integer is scaled by the decimals, and zeros are put in front until a digit
    // remains before the point. With 2 decimals, 123 becomes "1.23" and 5 becomes "005", then
    // "0.05".
    if (decimals > 0) {
        while (int(s.size()) <= decimals) s.insert(0, "0");
        s.insert(s.size() - size_t(decimals), ".");
    }
    return v < 0 ? "-" + s : s;
}

// Works for lists of different record types, since it reads only the link at next_field. That link
// must lie within the first 6 bytes, the part tested here. A list that loops is reported as 1000,
// and one that leaves the code area is counted up to that point.
std::string table_reader::count_of(uint32_t list, int next_field) const
{
    int n = 0;
    for (; list && fits(list, 6) && n < 1000; list = u24_at(code + list, next_field)) ++n;
    return std::to_string(n);
}

// A key_ref: its object, index, key parts, flags and how many key values
// and listed fields it has.
std::string table_reader::key_text(uint32_t ref) const
{
    if (!fits(ref, key_ref::size)) return " key=?";
    const uint8_t* k = code + ref;
    char b[64];
    std::snprintf(b, sizeof b, " index=%u parts=%u flags=0x%04x", u8_at(k, key_ref::index_number),
                  u8_at(k, key_ref::key_parts), u16_at(k, key_ref::flags));
    std::string s = " key{" + name_of(u24_at(k, key_ref::object), op_object::name, op_object::size) + b;
    if (u24_at(k, key_ref::values)) s += " values=" + count_of(u24_at(k, key_ref::values), key_value::next);
    if (u24_at(k, key_ref::fields)) s += " fields=" + count_of(u24_at(k, key_ref::fields), field_list_entry::next);
    return s + "}";
}

// What the record of a data statement holds: the key of GET, POSITION,
// SERIAL and EXTRACT, the object and flags of OPEN.
std::string table_reader::record_detail(unsigned opc, const uint8_t* rec) const
{
    // The u24 at 4 means something different per opcode: a key_ref for GET, a serial_block for
    // SERIAL, an op_object for CLOSE. AUDIT is not a data statement, but its object list also
    // starts at 4, so it can share this value with BEGIN WORK.
    const uint32_t record = u24_at(rec, op_args::data_statement::record);
    switch (opc) {
    case op_get:
    case op_position: return key_text(record);
    case op_serial:
        if (!fits(record, serial_block::size)) return "";
        return " counter=" + name_of(u24_at(code + record, serial_block::field), op_field::name, op_field::size) +
               key_text(u24_at(code + record, serial_block::key));
    case op_extract:
        if (!fits(record, 3)) return "";
        return key_text(u24_at(code + record, extract_block::key));
    case op_open: {
        if (!fits(record, open_block::size)) return "";
        char b[40];
        std::snprintf(b, sizeof b, " open_flags=0x%04x", u16_at(code + record, open_block::flags));
        return " object=" + name_of(u24_at(code + record, open_block::object), op_object::name, op_object::size) + b;
    }
    case op_close:
    case op_insert:
    case op_delete:
        // No object is a valid form here, so nothing is added rather than a "?" name.
        if (!record) return "";
        return " object=" + name_of(record, op_object::name, op_object::size);
    case op_begin:
    case op_audit:
        if (!record) return "";
        return " objects=" + count_of(record, list_entry::next);
    case op_initialise:
    case op_restore: {
        // These operations keep their list at 9, not at 4 where the object is, so the shared
        // record value cannot be used.
        const uint32_t list = u24_at(rec, op_args::record_image::fields);
        return list ? " fields=" + count_of(list, list_entry::next) : "";
    }
    case op_push_select_field: return " " + entry_name(u24_at(rec, op_args::push_select_field::field));
    case op_push_aggregate: return " " + aggregate_name(record);
    default: return "";
    }
}

// The order of the descriptors is the order of printing, not of the bytes: for op 10 the field at
// 9 comes before the object at 4. Opcodes without an entry are listed by name only. A new operand
// belongs here with its position taken from op_args.
std::vector<operand_desc> operands_of(unsigned code)
{
    using namespace op_args;
    switch (code) {
    case op_compare: return {{"parent", compare::parent, kind::ref}, {"code", compare::code, kind::u16}};
    case op_and:
    case op_or: return {{"parent", logic::parent, kind::ref}, {"flags", logic::flags, kind::u16}};
    case op_push_field:
        return {{"field", push_field::field, kind::field},
                {"object", push_field::object, kind::object},
                {"subscript", push_field::subscript, kind::chain}};
    case op_push_literal:
    case op_push_field_name:
    case op_push_mode:
    case op_push_object_name:
    // All five opcodes keep the value at 4 and the type word at 7, so the push_literal position
    // serves them all. op() reads the type word at that fixed place, so the literal kind suits
    // only operations with this layout.
    case op_push_dated: return {{"value", push_literal::value, kind::literal}};
    case op_block: return {{"chain", block::chain, kind::chain}};
    case op_builtin: return {{"function", builtin::function, kind::u16}, {"args", builtin::arg_count, kind::u8}};
    case op_assign:
        return {{"field", assign::field, kind::field},
                {"object", assign::object, kind::object},
                {"subscript", assign::subscript, kind::chain},
                {"value", assign::value, kind::chain}};
    case op_assign_array:
        return {{"field", assign_array::field, kind::field},
                {"object", assign_array::object, kind::object},
                {"value", assign_array::value, kind::chain}};
    case op_if: return {{"condition", if_op::condition, kind::chain}, {"else_after", if_op::skip_to, kind::ref}};
    case op_while:
        return {{"condition", while_op::condition, kind::chain},
                {"body", while_op::body, kind::chain},
                {"step", while_op::step, kind::chain}};
    case op_repeat:
        return {{"before", repeat_op::before, kind::chain},
                {"until", repeat_op::condition, kind::chain},
                {"after", repeat_op::after, kind::chain}};
    case op_jump: return {{"after", jump::target, kind::ref}};
    case op_switch:
        return {{"expression", switch_op::expression, kind::chain},
                {"flags", switch_op::flags, kind::u16},
                {"first_case", switch_op::first_case, kind::ref},
                {"no_match_after", switch_op::no_match, kind::ref}};
    case op_case: return {{"values", case_op::values, kind::ref}, {"next_case", case_op::next_case, kind::ref}};
    case op_accept:
        return {{"block", accept::block, kind::ref},
                {"length", accept::block_length, kind::u16},
                {"error_end", accept::error_end, kind::ref}};
    case op_check_box: return {{"block", accept::block, kind::ref}};
    case op_option: return {{"block", option::block, kind::ref}, {"length", option::block_length, kind::u16}};
    case op_re_enter: return {{"mode", re_enter::mode, kind::u16}, {"resume_after", re_enter::resume, kind::ref}};
    case op_radio_button: return {{"value", accept::block, kind::ref}, {"group", accept::radio_group, kind::ref}};
    case op_message:
    case op_abort: return {{"text", message::text, kind::chain}, {"mode", message::mode, kind::u16}};
    case op_report:
        return {{"report", report::record, kind::ref},
                {"no_message", report::no_message, kind::u16},
                {"error_end", report::error_end, kind::ref}};
    case op_print_line: return {{"item", print_line::item, kind::ref}, {"report", print_line::report, kind::ref}};
    case op_report_section:
        return {{"section", report_section::section, kind::ref}, {"report", report_section::report, kind::ref}};
    case op_page: return {{"report", page::report, kind::ref}, {"flags", page::flags, kind::u16}};
    case op_skip:
        return {{"count", skip::count, kind::operand}, {"to_line", skip::to_line, kind::u16},
                {"report", skip::report, kind::ref}};
    case op_need: return {{"count", need::count, kind::operand}, {"report", need::report, kind::ref}};
    case op_report_finish: return {{"report", report_finish::report, kind::ref}};
    case op_report_setting:
        return {{"value", report_setting::value, kind::chain}, {"kind", report_setting::kind, kind::u16},
                {"report", report_setting::report, kind::ref}};
    case op_acknowledge:
        return {{"prompt", acknowledge::prompt, kind::chain}, {"text", acknowledge::text, kind::ref}};
    case op_box: return {{"record", box::record, kind::ref}, {"flags", box::flags, kind::u8}};
    case op_clear:
        return {{"first", clear::first, kind::ref}, {"flags", clear::flags, kind::u8},
                {"second", clear::second, kind::ref}};
    case op_refresh: return {{"accept", refresh::accept, kind::ref}, {"mode", refresh::mode, kind::u16}};
    case op_box_character:
        return {{"row", three_operands::first, kind::operand}, {"column", three_operands::second, kind::operand},
                {"character", three_operands::third, kind::operand}};
    case op_display_picture:
        return {{"first", three_operands::first, kind::ref}, {"flags", three_operands::flags, kind::u8},
                {"second", three_operands::second, kind::ref}, {"file", three_operands::third, kind::chain}};
    case op_open:
    case op_close:
    case op_get:
    case op_insert:
    case op_delete:
    case op_serial:
    case op_begin:
    case op_commit:
    case op_rollback:
        return {{"record", data_statement::record, kind::ref},
                {"flags", data_statement::flags, kind::u16},
                {"error_end", data_statement::error_end, kind::ref},
                {"error_list", data_statement::error_list, kind::ref}};
    case op_update:
        return {{"object", update::object, kind::object},
                {"error_end", update::error_end, kind::ref},
                {"fields", update::fields, kind::ref},
                {"error_list", update::error_list, kind::ref}};
    case op_position:
    case op_extract:
    case op_confirm:
    case op_display_item: return {{"record", one_record::record, kind::ref}};
    case op_push_aggregate: return {{"aggregate", one_record::record, kind::ref}};
    case op_push_select_field:
        return {{"entry", push_select_field::field, kind::ref},
                {"type", push_select_field::type_word, kind::u16},
                {"subscript", push_select_field::subscript, kind::chain}};
    case op_exit: return {{"status", exit_op::status, kind::operand}};
    // Both forms of DO share one list although op 57 is shorter. op() drops the entries that lie
    // past the end of the operation, so params and returning appear only for op 58.
    case op_do:
    case op_do_args:
        return {{"unit", do_unit::unit, kind::unit},
                {"flags", do_unit::flags, kind::u16},
                {"params", do_unit::params, kind::ref},
                {"returning", do_unit::returning, kind::ref}};
    case op_command:
    case op_call:
    case op_query:
        return {{"block", run_program::block, kind::ref}, {"error_end", run_program::error_end, kind::ref}};
    case op_select:
        return {{"select", select_loop::select, kind::ref},
                {"detail", select_loop::detail, kind::chain},
                {"before", select_loop::before, kind::ref},
                {"after", select_loop::after, kind::ref}};
    case op_lock_method: return {{"method", lock_method::method, kind::u16}};
    case op_unlock: return {{"object", unlock::object, kind::object}, {"flags", unlock::flags, kind::u16}};
    case op_initialise:
    case op_save:
    case op_restore: return {{"object", record_image::object, kind::object}, {"flags", record_image::flags, kind::u16}};
    case op_audit:
        return {{"off", audit::off, kind::u16}, {"file", audit::file, kind::chain}};
    case op_statement: return {{"verb", statement::verb, kind::ref}};
    case op_push_text_item:
        return {{"item", text_item::item, kind::u16}, {"length", text_item::length, kind::u16}};
    case op_if_then_else:
        return {{"condition", if_then_else::condition, kind::chain},
                {"when_true", if_then_else::when_true, kind::chain},
                {"when_false", if_then_else::when_false, kind::chain}};
    case op_copy_fields:
        return {{"left", copy_fields::left, kind::object}, {"right", copy_fields::right, kind::object}};
    default: return {};
    }
}

// Goes from the select entry to its op_field and from there to the name text. An entry that does
// not fit gives "?".
std::string table_reader::entry_name(uint32_t entry) const
{
    if (!fits(entry, sel_field::size)) return "?";
    return name_of(u24_at(code + entry, sel_field::field), op_field::name, op_field::size);
}

std::string table_reader::aggregate_name(uint32_t aggr) const
{
    if (!fits(aggr, sel_aggr::size)) return "?";
    switch (u16_at(code + aggr, sel_aggr::function)) {
    case sel_aggr::avg: return "avg";
    case sel_aggr::count: return "count";
    case sel_aggr::max: return "max";
    case sel_aggr::min: return "min";
    case sel_aggr::sum: return "sum";
    // An unknown function number is kept in the text, so the listing still shows what the record
    // holds.
    default: return "function" + std::to_string(u16_at(code + aggr, sel_aggr::function));
    }
}

std::string table_reader::entry_list(uint32_t link) const
{
    std::string s;
    // Running out of room or reaching 64 links ends the list quietly; the names gathered so far
    // are still returned.
    for (int n = 0; link && n < 64 && fits(link, list_entry::size); ++n) {
        s += " " + entry_name(u24_at(code + link, list_entry::item));
        link = u24_at(code + link, list_entry::next);
    }
    return s;
}

void table_reader::select_records(uint32_t def, int depth)
{
    // The first definition leads on to next_member only if it carries the union flag; from the
    // second on, the link is followed whatever the flags say, until it is 0. A plain SELECT
    // therefore ends after one pass even if its link is set.
    for (int member = 0; def && member < 64; ++member) {
        // The total is raised only for definitions that fit, and passing 10000 stops the walk with
        // the same line as a bad offset.
        if (!fits(def, select_def::size) || ++records_listed > 10000) {
            line(depth, hex(def) + " <select outside the code area>");
            return;
        }
        const uint8_t* d = code + def;
        char buf[96];
        std::snprintf(buf, sizeof buf, "select %s flags=0x%04x objects=%u aggregates=%u", hex(def).c_str(),
                      u16_at(d, select_def::flags), u16_at(d, select_def::object_count),
                      u16_at(d, select_def::aggr_count));
        line(depth, buf);
        for (uint32_t o = u24_at(d, select_def::first_object), n = 0; o && n < 64; ++n) {
            if (!fits(o, sel_object::size)) break;
            const uint8_t* r = code + o;
            std::snprintf(buf, sizeof buf, "from %s flags=0x%04x index=%u group=%u/%u", hex(o).c_str(),
                          u16_at(r, sel_object::flags), u8_at(r, sel_object::index_number),
                          u16_at(r, sel_object::join_group), u16_at(r, sel_object::parent_group));
            line(depth + 1, std::string(buf) + " " + name_of(u24_at(r, sel_object::object), op_object::name,
                                                             op_object::size));
            o = u24_at(r, sel_object::next);
        }
        for (uint32_t e = u24_at(d, select_def::first_field), n = 0; e && n < 256; ++n) {
            if (!fits(e, sel_field::size)) break;
            const uint8_t* r = code + e;
            std::snprintf(buf, sizeof buf, "entry %s flags=0x%04x", hex(e).c_str(), u16_at(r, sel_field::flags));
            std::string s = std::string(buf) + " " + entry_name(e);
            if (uint32_t o = u24_at(r, sel_field::object)) s += " from=" + hex(o);
            // An entry whose ring link points to itself is alone in its ring, so only a link to a
            // different entry is shown.
            if (uint32_t ring = u24_at(r, sel_field::ring_next); ring != e) s += " ring=" + hex(ring);
            line(depth + 1, s);
            // The expression has no heading of its own; it is set two levels below its entry, one
            // deeper than the range lines that follow it.
            if (uint32_t x = u24_at(r, sel_field::expression)) chain(x, depth + 3);
            int range = 0;
            // The loop has no step expression: range is raised while its line is printed,
            // numbering from 1, and k moves on at the end of the body. Each range has its own
            // count of bounds, again limited to 100.
            for (uint32_t k = u24_at(r, sel_field::first_range); k && range < 100 && fits(k, key_range::size);) {
                line(depth + 2, "range " + std::to_string(++range));
                for (uint32_t bd = u24_at(code + k, key_range::first_bound), m = 0;
                     bd && m < 100 && fits(bd, range_bound::size); ++m) {
                    // buf is reused here, which is why the entry's text was copied into a string
                    // and printed before the ranges are listed.
                    std::snprintf(buf, sizeof buf, "bound 0x%04x value=%s", u16_at(code + bd, range_bound::condition),
                                  hex(u24_at(code + bd, range_bound::value)).c_str());
                    line(depth + 3, buf);
                    bd = u24_at(code + bd, range_bound::next);
                }
                k = u24_at(code + k, key_range::next);
            }
            e = u24_at(r, sel_field::next);
        }
        if (uint32_t l = u24_at(d, select_def::order_by)) line(depth + 1, "order by" + entry_list(l));
        if (uint32_t l = u24_at(d, select_def::group_by)) line(depth + 1, "group by" + entry_list(l));
        for (auto [name, field] : {std::pair{"where:", select_def::where}, std::pair{"having:", select_def::having}}) {
            if (!u24_at(d, field)) continue;
            line(depth + 1, name);
            chain(u24_at(d, field), depth + 2);
        }
        for (uint32_t a = u24_at(d, select_def::first_aggr), n = 0; a && n < 256 && fits(a, sel_aggr::size); ++n) {
            const uint8_t* r = code + a;
            std::snprintf(buf, sizeof buf, "aggregate %s %s number=%u", hex(a).c_str(), aggregate_name(a).c_str(),
                          u16_at(r, sel_aggr::number));
            std::string s = buf;
            if (u16_at(r, sel_aggr::distinct)) s += " distinct";
            // Here next_in_section can hold a marker value instead of an offset; it is compared
            // and not followed.
            if (u24_at(r, sel_aggr::next_in_section) == sel_aggr::select_list) s += " select-list";
            line(depth + 1, s);
            if (uint32_t x = u24_at(r, sel_aggr::argument)) chain(x, depth + 3);
            a = u24_at(r, sel_aggr::next);
        }
        // A union head lists its members after it.
        def = (u16_at(d, select_def::flags) & select_def::flag_union) || member ? u24_at(d, select_def::next_member) : 0;
    }
}

// Lists the BEFORE or AFTER sections of a SELECT, each with its break fields in the heading and
// its chain one level deeper. A section that does not fit ends the list without a line of its own.
void table_reader::select_sections(const char* name, uint32_t s, int depth)
{
    for (int n = 0; s && n < 256; ++n) {
        if (!fits(s, select_section::size)) return;
        const uint8_t* r = code + s;
        std::string text = std::string(name) + " " + hex(s) + entry_list(u24_at(r, select_section::break_fields));
        line(depth, text + ":");
        chain(u24_at(r, select_section::chain), depth + 1);
        s = u24_at(r, select_section::next);
    }
}

// The caller must have checked that the four frame bytes at off fit, because the opcode is read
// before the full length is known; chain() does this.
void table_reader::op(uint32_t off, int depth)
{
    const uint8_t* rec = code + off;
    const unsigned opc = rec[op_record::opcode];
    // The length without debug information is enough in both cases: a built-in call then counts 7
    // bytes, which covers the function number and argument count listed here.
    const int len = op_length(opc, false);
    std::string s = hex(off) + " " + opcode_name(opc);
    // A length of 0 means an opcode outside the list and gets the same mark as an operation that
    // runs past the end. chain() still goes on to the next operation, since the link is part of
    // the frame it has checked.
    if (len == 0 || !fits(off, uint32_t(len))) {
        line(depth, s + " <outside the code area>");
        return;
    }
    struct nested {
        const char* name;
        uint32_t chain;
    };
    // No list in operands_of yields more than three chains; WHILE, REPEAT and BOX-CHARACTER reach
    // that number. A layout with more than four chain or operand entries needs a larger array.
    nested chains[4];
    int n_chains = 0;
    for (const operand_desc& d : operands_of(opc)) {
        // Skips operands beyond the operation's own length, which lets opcodes of different length
        // share a list. Op 57 is 15 bytes long, so params at 15 would end at 18 and is left out;
        // in op 58, with 21 bytes, it is listed.
        if (d.offset + (d.k == kind::u8 ? 1 : d.k == kind::u16 ? 2 : 3) > len) continue;
        switch (d.k) {
        case kind::u8: s += std::string(" ") + d.name + "=" + std::to_string(u8_at(rec, d.offset)); break;
        case kind::u16: s += std::string(" ") + d.name + "=" + std::to_string(u16_at(rec, d.offset)); break;
        case kind::ref:
            if (u24_at(rec, d.offset)) s += std::string(" ") + d.name + "=" + hex(u24_at(rec, d.offset));
            break;
        case kind::field:
            if (u24_at(rec, d.offset))
                s += std::string(" ") + d.name + "=" + name_of(u24_at(rec, d.offset), op_field::name, op_field::size);
            break;
        case kind::object:
            if (u24_at(rec, d.offset))
                s += std::string(" ") + d.name + "=" +
                     name_of(u24_at(rec, d.offset), op_object::name, op_object::size);
            break;
        case kind::unit:
            s += std::string(" ") + d.name + "=" + name_of(u24_at(rec, d.offset), proc_header::name, proc_header::size);
            break;
        case kind::literal:
            s += " " + literal(u24_at(rec, d.offset), u16_at(rec, op_args::push_literal::type_word));
            break;
        case kind::operand: {
            const uint32_t v = u24_at(rec, d.offset);
            // With the expression bit set, the rest is the offset of a chain: 0x800064 lists the
            // chain at @100 under the operand's name, while a plain 3 is printed as "=3". A plain
            // 0 is left out.
            if (v & operand_expr_bit) {
                chains[n_chains++] = {d.name, v & operand_value_mask};
            } else if (v) {
                s += std::string(" ") + d.name + "=" + std::to_string(v);
            }
            break;
        }
        case kind::chain:
            if (u24_at(rec, d.offset) && n_chains < 4) chains[n_chains++] = {d.name, u24_at(rec, d.offset)};
            break;
        }
    }
    s += record_detail(opc, rec);
    line(depth, s);
    // Nested chains are held back until now because the operation's own line, with all operands
    // and details, has to be written first.
    for (int i = 0; i < n_chains; ++i) {
        line(depth + 1, std::string(chains[i].name) + ":");
        chain(chains[i].chain, depth + 2);
    }
    // The select, before and after operands are printed above as bare offsets; here the records
    // behind them are listed. The detail chain was already handled with the nested chains.
    if (opc == op_select) {
        select_records(u24_at(rec, op_args::select_loop::select), depth + 1);
        select_sections("before", u24_at(rec, op_args::select_loop::before), depth + 1);
        select_sections("after", u24_at(rec, op_args::select_loop::after), depth + 1);
    }
}

void table_reader::chain(uint32_t off, int depth)
{
    // A chain that loops, or a listing nested beyond reason, is cut off.
    int in_chain = 0;
    while (off != 0) {
        // Tests only the frame, which is enough to read the opcode and the next link; op() tests
        // the full length itself.
        if (!fits(off, op_record::min_size)) {
            line(depth, hex(off) + " <outside the code area>");
            return;
        }
        // The three limits cover different cases: the total across all chains, a single chain that
        // links back to itself, and recursion. Each nested chain is at least two levels deeper, so
        // from depth 2 at most 40 chains can be open at once. Once the total is used up, every
        // further chain prints just "...".
        if (++ops_listed > 100000 || ++in_chain > 20000 || depth > 80) {
            line(depth, "...");
            return;
        }
        op(off, depth);
        off = u24_at(code + off, op_record::next);
    }
}

}  // namespace

// A chain of 0 gives an empty string. The limits start afresh with each call.
std::string disassemble_chain(const uint8_t* code, uint32_t code_size, uint32_t chain, int depth)
{
    table_reader r{code, code_size, {}};
    r.chain(chain, depth);
    return r.out;
}

std::string disassemble_table(const uint8_t* code, uint32_t code_size)
{
    using H = op_table_header;
    table_reader r{code, code_size, {}};
    // The header fields below are read without further tests, so this check has to come first.
    if (code_size < H::size) return "not an operations table: shorter than its header\n";
    char buf[160];
    // The sizes are printed as the header states them. All bounds tests use the code_size argument
    // instead, so a wrong size in the header does not widen what is read.
    std::snprintf(buf, sizeof buf, "version %u  flags 0x%04x  code %u  data %u  units %u  objects %u",
                  u16_at(code, H::version), u16_at(code, H::flags), u32_at(code, H::code_size),
                  u32_at(code, H::data_size), u16_at(code, H::unit_count), u16_at(code, H::object_count));
    r.line(0, buf);
    const uint32_t main_unit = u24_at(code, H::main_unit);
    int units = 0;
    // The limit of 10000 ends a unit chain that loops; the unit count in the header is only
    // printed and does not steer the walk.
    for (uint32_t u = u24_at(code, H::first_unit); u != 0 && units < 10000; ++units) {
        if (!r.fits(u, proc_header::size)) {
            r.line(0, hex(u) + " <unit outside the code area>");
            // Without a readable record there is no next link, so the listing ends here, but the
            // units before it are still returned.
            break;
        }
        const uint8_t* rec = code + u;
        // Indexed by the low two bits of the unit flags; the mask with 3 keeps the index within
        // these four names.
        static const char* const kinds[] = {"referenced", "screen", "menu", "procedure"};
        // A unit of a component library's interface: exported, its routine
        // link slot, the LINK entry of the library that supplies it.
        std::string linkage;
        if (u16_at(rec, proc_header::entry_flags) & proc_header::entry_export) linkage += " export";
        if (u16_at(rec, proc_header::link_slot)) linkage += " slot " + std::to_string(u16_at(rec, proc_header::link_slot));
        if (const uint32_t link = u24_at(rec, proc_header::library_link))
            linkage += " from " + r.name_of(link, link_record::name, 8);
        // The main unit is recognised by its offset, not by its place in the chain, so it can
        // appear anywhere in the listing.
        r.line(0, std::string(u == main_unit ? "main " : "") + kinds[u16_at(rec, proc_header::unit_flags) & 3] +
                      " " + r.text_at(u24_at(rec, proc_header::name)) + " " + hex(u) + linkage);
        for (auto [name, field] : {std::pair{"before", proc_header::before_chain},
                                   std::pair{"after", proc_header::after_chain},
                                   std::pair{"detail", proc_header::detail_chain}}) {
            // An empty chain gets no heading, so a unit without any chains is a single line.
            if (u24_at(rec, field) == 0) continue;
            r.line(1, std::string(name) + ":");
            r.chain(u24_at(rec, field), 2);
        }
        u = u24_at(rec, proc_header::next);
    }
    return r.out;
}

}  // namespace quo
