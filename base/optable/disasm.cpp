#include "base/optable/disasm.h"

#include "base/optable/check.h"
#include "base/optable/optable.h"

#include <cstdio>
#include <vector>

namespace quo {

namespace {

enum class kind { chain, ref, field, object, unit, u16, u8, operand, literal };

struct operand_desc {
    const char* name;
    int offset;
    kind k;
};

struct table_reader {
    const uint8_t* code;
    uint32_t size;
    std::string out;
    int ops_listed = 0;

    bool fits(uint32_t off, uint32_t len) const { return code_fits(size, off, len); }

    // A NUL-ended text of the code area, cut at its end.
    std::string text_at(uint32_t off) const
    {
        std::string s;
        if (!fits(off, 1)) return s;
        for (uint32_t i = off; i < size && code[i] && s.size() < 60; ++i) s += char(code[i]);
        return s;
    }
    std::string name_of(uint32_t rec, int name_field, uint32_t rec_size) const
    {
        if (!fits(rec, rec_size)) return "?";
        return text_at(u24_at(code + rec, name_field));
    }
    void line(int depth, const std::string& s)
    {
        out.append(size_t(depth) * 2, ' ');
        out += s;
        out += '\n';
    }
    std::string literal(uint32_t value, uint16_t type_word) const;
    void chain(uint32_t off, int depth);
    void op(uint32_t off, int depth);
};

std::string hex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "@%u", v);
    return b;
}

std::string table_reader::literal(uint32_t value, uint16_t type_word) const
{
    if ((type_word & 0x7800) == 0) {
        std::string s = "'";
        for (uint32_t i = 0; i < type_word && fits(value + i, 1); ++i) s += char(code[value + i]);
        return s + "'";
    }
    // Literals are stored as big-endian integers of their type word.
    const int decimals = type_word & 0x1F;
    const int digits = decimals + ((type_word >> 5) & 0x1F);
    const uint32_t len = digits <= 4 ? 2 : digits <= 8 ? 4 : digits <= 13 ? 6 : 8;
    if ((type_word & 0x2000) == 0 || !fits(value, len)) return "#" + std::to_string(type_word);
    int64_t v = (code[value] & 0x80) && (type_word & 0x0400) ? -1 : 0;
    for (uint32_t i = 0; i < len; ++i) v = int64_t(uint64_t(v) << 8) | code[value + i];
    std::string s = std::to_string(v < 0 ? -v : v);
    if (decimals > 0) {
        while (int(s.size()) <= decimals) s.insert(0, "0");
        s.insert(s.size() - size_t(decimals), ".");
    }
    return v < 0 ? "-" + s : s;
}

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
    case op_check_box:
    case op_radio_button: return {{"block", accept::block, kind::ref}};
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
    case op_push_aggregate:
    case op_display_item: return {{"record", one_record::record, kind::ref}};
    case op_exit: return {{"status", exit_op::status, kind::operand}};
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

void table_reader::op(uint32_t off, int depth)
{
    const uint8_t* rec = code + off;
    const unsigned opc = rec[op_record::opcode];
    const int len = op_length(opc, false);
    std::string s = hex(off) + " " + opcode_name(opc);
    if (len == 0 || !fits(off, uint32_t(len))) {
        line(depth, s + " <outside the code area>");
        return;
    }
    struct nested {
        const char* name;
        uint32_t chain;
    };
    nested chains[4];
    int n_chains = 0;
    for (const operand_desc& d : operands_of(opc)) {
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
    line(depth, s);
    for (int i = 0; i < n_chains; ++i) {
        line(depth + 1, std::string(chains[i].name) + ":");
        chain(chains[i].chain, depth + 2);
    }
}

void table_reader::chain(uint32_t off, int depth)
{
    // A chain that loops, or a listing nested beyond reason, is cut off.
    int in_chain = 0;
    while (off != 0) {
        if (!fits(off, op_record::min_size)) {
            line(depth, hex(off) + " <outside the code area>");
            return;
        }
        if (++ops_listed > 100000 || ++in_chain > 20000 || depth > 80) {
            line(depth, "...");
            return;
        }
        op(off, depth);
        off = u24_at(code + off, op_record::next);
    }
}

}  // namespace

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
    if (code_size < H::size) return "not an operations table: shorter than its header\n";
    char buf[160];
    std::snprintf(buf, sizeof buf, "version %u  flags 0x%04x  code %u  data %u  units %u  objects %u",
                  u16_at(code, H::version), u16_at(code, H::flags), u32_at(code, H::code_size),
                  u32_at(code, H::data_size), u16_at(code, H::unit_count), u16_at(code, H::object_count));
    r.line(0, buf);
    const uint32_t main_unit = u24_at(code, H::main_unit);
    int units = 0;
    for (uint32_t u = u24_at(code, H::first_unit); u != 0 && units < 10000; ++units) {
        if (!r.fits(u, proc_header::size)) {
            r.line(0, hex(u) + " <unit outside the code area>");
            break;
        }
        const uint8_t* rec = code + u;
        static const char* const kinds[] = {"referenced", "screen", "menu", "procedure"};
        r.line(0, std::string(u == main_unit ? "main " : "") + kinds[u16_at(rec, proc_header::unit_flags) & 3] +
                      " " + r.text_at(u24_at(rec, proc_header::name)) + " " + hex(u));
        for (auto [name, field] : {std::pair{"before", proc_header::before_chain},
                                   std::pair{"after", proc_header::after_chain},
                                   std::pair{"detail", proc_header::detail_chain}}) {
            if (u24_at(rec, field) == 0) continue;
            r.line(1, std::string(name) + ":");
            r.chain(u24_at(rec, field), 2);
        }
        u = u24_at(rec, proc_header::next);
    }
    return r.out;
}

}  // namespace quo
