// Report statements at run time.
#include "screens/report_statements.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/helpers.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/optable/optable.h"
#include "base/paths.h"
#include "base/pictures.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "base/values/field_format.h"
#include "base/values/stack.h"
#include "data/access/am.h"
#include "data/objects.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/display_items.h"
#include "screens/mail.h"
#include "screens/entries.h"
#include "screens/report_builtins.h"
#include "screens/report_desc.h"
#include "screens/printers.h"
#include "screens/report_output.h"
#include "screens/xml_report.h"

namespace quo {

namespace {

using R = report_record;
using D = display_record;

// One print position serves every report. The column counts from 1 and carries on from one PRINT
// to the next until a line or page move sets it back to 1.
report_run_state g_run;

program_ctx& program()
{
    if (!rs().current)
        misc_error("No active report for report operation");
    return *rs().current;
}

const uint8_t* record_of(uint32_t report) { return code_at(report, R::size); }

// A report is known by the offset of its record in the program's code; the record's number is the
// index into the program's slots. The slot is returned by reference so that start_report can fill
// it and finish_report can clear it; it is null while the report is not active. A number past the
// slots is a damaged table.
report_desc*& slot_of(uint32_t report)
{
    program_ctx& p = program();
    const uint16_t n = u16_at(record_of(report), R::number);
    if (n >= p.report_info.size())
        ops_table_error();
    return reinterpret_cast<report_desc*&>(p.report_info[n]);
}

std::string name_of(uint32_t report)
{
    uint32_t name = u24_at(record_of(report), R::name);
    return name ? code_text(name) : "";
}

// The text of an expression, at most size characters, trailing characters
// below 33 removed.
std::string chain_text(uint32_t chain, size_t size)
{
    std::string text = eval_text(chain, int(size) + 1);
    if (text.size() > size)
        text.resize(size);
    // The cast matters for characters from 0x80: where char is signed they would compare as
    // negative and be cut off with the blanks.
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.pop_back();
    return text;
}

[[noreturn]] void write_failed(const report_desc& r)
{
    misc_error("Error writing to spool file - %s", r.spool_name.c_str());
}

// The report a statement works on, started when it is not the current one.
report_desc& resolve(uint32_t& report)
{
    // The offset is taken by reference: 0, the unnamed report, is replaced by its real offset, so
    // the caller can go on to read the record or begin a page with it. Starting with defining
    // false only takes up a report that is already active; one without a descriptor ends in an
    // error there, which is why the slot can be dereferenced at the end.
    program_ctx& p = program();
    if (report == 0) {
        report = p.current_unnamed_report;
        if (report == 0)
            misc_error("There is no active unnamed report");
    }
    if (report != p.current_report)
        start_report(report, true, false, false);
    return *slot_of(report);
}

// One flag covers both units, since report_page_header sets the footer flag along with the header
// flag. While it is set the depth tests are passed over, so that a header or footer running past
// the depth does not begin another page break from inside itself.
bool running_unit(const report_desc& r) { return r.flags & rflag::footer; }

// A pending line written and ended.
void end_pending_line(report_desc& r)
{
    // With no text waiting this does nothing, so a page break right after a SKIP does not add an
    // empty line.
    if (!(r.flags & rflag::line_pending))
        return;
    if (flush_report_line(r) < 0 || report_newlines(r, 1) < 0)
        write_failed(r);
}

// Zero colours, scale and options and an empty style stand for values not given. The result of the
// declaration is dropped here; new_report_page needs it and so calls declare_xml_section directly.
void select_xml_section(report_desc& r, const std::string& path, int options = 0, int32_t fg = 0, int32_t bg = 0,
                    int32_t scale = 0, const std::string& style = "")
{
    declare_xml_section(r, path, options, fg, bg, scale, style);
}

// The name of an XML item from its TAG, its field or the column.
std::string item_name(const uint8_t* item, uint32_t chain, int column)
{
    // A TAG wins over everything else. Path separators, angle brackets and question marks in it
    // become underscores before the text is made into an XML name of at most 99 characters.
    if (uint32_t tag = u24_at(item, D::print_tag)) {
        std::string text = eval_text(tag, 100);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        for (char& c : text)
            if (c == '\\' || c == '<' || c == '>' || c == '?')
                c = '_';
        return xml_name(text.substr(0, 99), 99);
    }
    const uint8_t* op = op_at(chain);
    const unsigned opcode = op[op_record::opcode];
    // Only a chain of exactly one field push takes the field's name. An array element adds its
    // subscript counted from 1: with a run-time subscript of 2, AMOUNT gives AMOUNT_3 before
    // xml_name.
    if (opcode == op_push_field && u24_at(op, op_record::next) == 0) {
        std::string name = code_text(u24_at(code_at(u24_at(op, op_args::push_field::field), op_field::size),
                                            op_field::name));
        if (u24_at(op, op_args::push_field::subscript) && rs().subscript >= 0)
            name += "_" + std::to_string(rs().subscript + 1);
        return xml_name(name, 99);
    }
    // The page number alone: the built-in with or without its report.
    uint32_t last = chain, ops = 0;
    // Finds the last operation and the length of the chain. A chain that is neither a lone field
    // nor the page number is named by its print column, for example expr_12 at column 12.
    for (uint32_t o = chain; o; o = u24_at(op_at(o), op_record::next), ++ops)
        last = o;
    const uint8_t* l = op_at(last);
    if (ops <= 2 && l[op_record::opcode] == op_builtin && u16_at(l, op_args::builtin::function) == 63)
        return "pageno";
    return "expr_" + std::to_string(column);
}

// The drill-back link of a printed field.
drill_link* report_drill_link(report_desc& r, const std::string& field, const char* text)
{
    // There is one link for each field name in a report, made at the first print of the field and
    // owned by the report's list. Later prints find it again, so the search for the value field is
    // done once, while the value itself is taken anew at each print.
    drill_link* link = nullptr;
    for (const auto& l : r.drill_links)
        if (l->field_name == field)
            link = l.get();
    if (!link) {
        link = &add_drill_link(r, field, text);
        // The value comes from the program's field the last field part names.
        for (const drill_link::part& part : link->parts) {
            if (part.kind != drill_link::kind_field)
                continue;
            // Cleared for each field part, so the last one decides: if its name matches no field
            // of the program, the link has no value field and its value is left alone. Names are
            // compared over at most 30 characters.
            link->value_field = 0;
            for (uint32_t f = u24_at(rs().code, op_table_header::first_field); f;
                 f = u24_at(code_at(f, op_field::size), op_field::next))
                if (std::strncmp(code_text(u24_at(code_at(f, op_field::size), op_field::name)), part.text.c_str(),
                                 30) == 0)
                    link->value_field = f;
        }
    }
    bool has_field = false;
    for (const drill_link::part& p : link->parts)
        has_field = has_field || p.kind == drill_link::kind_field;
    // The field is formatted by its own type, without the top bit of the type word. At most 79
    // characters are kept, a negative length gives an empty value, and trailing blanks are
    // dropped.
    if (has_field && link->value_field) {
        const uint8_t* f = checked_field(link->value_field);
        const uint16_t tw = u16_at(f, op_field::type_word) & 0x7FFF;
        char out[1100];
        int n = format_field(out, field_address(link->value_field, 0, 0), tw, static_cast<char>(f[op_field::type_letter]));
        std::string value(out, size_t(std::clamp(n, 0, 79)));
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        link->value = value;
    }
    return link;
}

// The text of a printed value, formatted to its width.
std::string printed_text(const display_item_view& view, uint32_t chain)
{
    const uint8_t* rec = view.record;
    uint16_t tw = u16_at(rec, D::type_word);
    const char kind = static_cast<char>(rec[D::kind]);
    // The value is worked out on the shared stack. A division by zero is reported to
    // note_eval_error for the length of this evaluation only, so the former hook must be put back
    // before anything else runs. The stack is emptied before and after, and the overflow flag is
    // cleared on both sides so that it neither comes in from earlier work nor goes out to later
    // work.
    ops_stack& s = stack();
    auto saved_hook = s.zero_divide_hook;
    s.zero_divide_hook = note_eval_error;
    pictures().overflow = false;
    empty_stack();
    execute_ops(chain);
    s.zero_divide_hook = saved_hook;
    const ops_stack_entry e = s.top >= 0 ? stack_entry(0) : ops_stack_entry{};
    empty_stack();
    char out[1100];
    std::string text;
    const bool numeric_value = is_numeric_type(e.type_word);
    // A type word of 0 means that the item has no type of its own and takes that of the value. A
    // text value in a numeric item prints as 0.
    if (is_numeric_type(tw) || (tw == 0 && numeric_value)) {
        if (tw == 0)
            tw = e.type_word;
        const double v = numeric_value ? e.value.number : 0.0;
        int n = view.picture.empty() ? format_value(out, v, tw, kind)
                                     : format_picture(out, v, tw, view.picture, kind);
        text.assign(out, size_t(std::clamp(n, 0, int(sizeof out))));
    } else {
        std::string_view value = numeric_value || !e.value.text ? std::string_view()
                                                                : std::string_view(e.value.text, e.type_word);
        // For text the type word is the width, or the value's own length when it is 0, and at most
        // 255. The text is cut or filled with blanks to it: at width 5, "AB" becomes "AB" and
        // three blanks, and "ABCDEFG" becomes "ABCDE". A numeric value in a text item prints as
        // blanks. The filling counts when print_line moves the column on.
        size_t width = tw ? tw : value.size();
        width = std::min<size_t>(width, 255);
        text.assign(value.substr(0, width));
        text.resize(width, ' ');
    }
    pictures().overflow = false;
    return text;
}

// Translates the item's display attributes into those of a report line. Justification and the
// static attribute are not among them: print_line adds these for XML reports only.
int16_t print_attributes(uint16_t a)
{
    int16_t out = 0;
    if (a & D::attr_underline) out |= rattr::underline;
    if (a & D::attr_bold) out |= rattr::bold;
    if (a & D::attr_dim) out |= rattr::dim;
    if (a & D::attr_italic) out |= rattr::italic;
    if (a & D::attr_subscript) out |= rattr::subscript;
    if (a & D::attr_superscript) out |= rattr::superscript;
    return out;
}

// The item into the line buffer of a text or window report.
void buffer_item(report_desc& r, const uint8_t* rec, const std::string& text, drill_link* link)
{
    if (r.flags & rflag::page_buffered) {
        if (r.line < 1 || r.line > r.length)
            r.line = 1;
        r.current = r.line - 1;
        r.flags &= ~rflag::page_empty;
    } else {
        r.flags |= rflag::line_pending;
    }
    report_line& l = r.buffer();
    // A line or page move leaves refill at -1, and SET DEFAULT FONT turns a negative refill into
    // 1. Only then is the whole row of attributes set to the new default font, so that the columns
    // between items carry it too; this comes before the item's own attributes are laid in.
    if (r.refill > 0) {
        std::fill(l.attr.begin(), l.attr.end(), r.default_font);
        std::fill(l.items.begin(), l.items.end(), nullptr);
        r.refill = 0;
    }
    // Font 0 in the record means the report's default font. The font number and the attribute bits
    // share one word for each column.
    const int16_t font = rec[D::font] ? rec[D::font] : r.default_font;
    const int16_t attr = int16_t(print_attributes(u16_at(rec, D::attributes)) | font);
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    for (size_t i = 0; i < text.size(); ++i) {
        // The print column counts from 1, the buffer from 0. Characters outside the width are
        // dropped one by one: at column 79 of an 80-wide report a text of five characters keeps
        // its first two.
        const int column = g_run.print_column - 1 + int(i);
        if (column < 0 || column >= r.width)
            continue;
        l.text[size_t(column)] = text[i];
        l.attr[size_t(column)] = attr;
        // The link covers the text from its first to its last non-blank character, blanks in
        // between included, and not the padding around it. For two blanks, "42" and two blanks,
        // only the third and fourth columns carry it; a blank text carries none.
        l.items[size_t(column)] = (link && first != std::string::npos && i >= first && i <= last) ? link : nullptr;
    }
}

void call_unit(uint32_t unit) { call_procedure(unit, 0, 0, 0, 0, 0, nullptr); }

}  // namespace

report_run_state& report_run() { return g_run; }
void reset_report_run_state() { g_run = report_run_state{}; }

// Makes a report the program's current one and sees that its output is open. The REPORT statement
// calls it with defining set, which may create the descriptor; resolve calls it without, to go
// back to a report begun earlier. Returns 0, or -1 when the output cannot be opened and quiet_fail
// is set, with errno left for the caller; other failures raise an error here.
int start_report(uint32_t report, bool announce, bool quiet_fail, bool defining)
{
    program_ctx& p = program();
    report_output_state& out = report_output();
    if (out.report_window && report != p.current_report)
        out.report_window = nullptr;
    // The file of the report being left is closed to save descriptors. Its buffer has to be
    // written first. The handle keeps its old number, which still marks the report as started, but
    // file_closed says that it must be opened again before use.
    if (p.current_report) {
        report_desc* cur = slot_of(p.current_report);
        if (cur && cur->handle > 0 && !cur->file_closed) {
            flush_report_buffer(*cur);
            ::close(cur->handle);
            cur->file_closed = true;
        }
    }
    p.current_report = report;
    if (report == 0)
        misc_error("No active report for report operation");
    const uint8_t* rec = record_of(report);
    const bool unnamed = u24_at(rec, R::name) == 0;
    if (unnamed)
        p.current_unnamed_report = report;
    report_desc*& slot = slot_of(report);
    // Width, margin, depth and length are read only when the descriptor is made. A REPORT
    // statement that finds one still there keeps these and reads just the defaults further down.
    if (!slot) {
        if (!defining) {
            if (unnamed)
                misc_error("There is no active unnamed report");
            misc_error("Report '%s' is not active", name_of(report).c_str());
        }
        slot = new report_desc;
        // The file and direct bits of the record are left out, because the target text evaluated
        // below decides them: when it turns out empty, the report is spooled in the usual way.
        slot->flags = u16_at(rec, R::flags) & ~uint32_t(report_flag::file | report_flag::direct | report_flag::undefined);
        int depth = get_int_operand(u24_at(rec, R::depth), 0);
        int length = get_int_operand(u24_at(rec, R::length), 0);
        slot->width = int16_t(get_int_operand(u24_at(rec, R::width), 300));
        slot->margin = int16_t(get_int_operand(u24_at(rec, R::margin), 300));
        // A limit of none is held as -1, and the depth tests apply only above 0, so such a report
        // never breaks by itself. A page length shorter than the depth pulls the depth down: depth
        // 60 with length 50 gives 50.
        if (depth == int(report_no_limit))
            depth = -1;
        if (length == int(report_no_limit))
            length = -1;
        else if (length > 0 && length < depth)
            depth = length;
        slot->depth = int16_t(depth);
        // An active report has an open handle, a printer copy, or handle -1 while the report
        // window is up. A descriptor left behind by a failed open has none of these, so other
        // statements refuse it, but REPORT may try it again.
        slot->length = int16_t(length);
    } else if (slot->handle <= 0 && !slot->printer_copy && !(out.report_window && slot->handle == -1) && !defining) {
        misc_error("Report is not active");
    }
    report_desc& r = *slot;
    std::string title;
    bool have_title = false;
    if (defining) {
        r.default_font = int16_t(get_int_operand(u24_at(rec, R::default_font), 15));
        r.pitch = float(get_whole_operand(u24_at(rec, R::default_pitch)));
        r.point = float(get_whole_operand(u24_at(rec, R::default_point)));
        r.fg = get_int_operand(u24_at(rec, R::colour_fg), -1);
        r.bg = get_int_operand(u24_at(rec, R::colour_bg), -1);
        if (uint32_t t = u24_at(rec, R::title)) {
            title = chain_text(t, 79);
            have_title = true;
        }
        if (uint32_t f = u24_at(rec, R::form))
            r.form_type = chain_text(f, 29);
    }
    const uint16_t record_flags = u16_at(rec, R::flags);
    if (record_flags & report_flag::to_screen) {
        announce = false;
        have_title = false;
        // The order of these cases matters. A report that already has its output keeps its name,
        // so that the same file is opened again, and is not announced a second time; only after
        // that is the FILE operand looked at. With neither, the name is cleared and the report
        // becomes a numbered spool file.
        out.report_window = get_std_window(nullptr);
    } else if ((!r.spool_name.empty() && r.handle > 0) || ((record_flags & report_flag::direct) && r.handle == -1)) {
        announce = false;
        have_title = false;
    } else if (defining && u24_at(rec, R::file)) {
        r.spool_name.clear();
        std::string target = chain_text(u24_at(rec, R::file), max_path);
        if (!target.empty()) {
            if (record_flags & report_flag::direct) {
                r.flags |= rflag::direct;
                r.printer_name = target;
            } else {
                r.flags |= rflag::plain_file;
                r.spool_name = target;
            }
        }
    } else if (r.handle <= 0) {
        r.spool_name.clear();
    }
    int rc;
    // The process or the system may be out of file descriptors. Files are then closed one at a
    // time and the open is tried again after each. Any other error, or nothing left to close, ends
    // the loop with the failure.
    while ((rc = open_report_output(r, have_title ? title.c_str() : nullptr)) < 0 && (errno == EMFILE || errno == ENFILE)) {
        if (!close_lru_file(0, 0))
            break;
    }
    if (rc < 0) {
        if (quiet_fail)
            return -1;
        // A numbered spool file has no name until it is made: the
        // directory it was to go into is named instead.
        const int e = errno;
        // The error number is already held in e, since looking for the report directory can change
        // errno.
        const std::string name = r.spool_name.empty() ? report_directory() : r.spool_name;
        misc_error("CAN'T CREATE SPOOL FILE '%s' (errno=%d)", name.c_str(), e);
    }
    if (announce) {
        const char* shown = have_title && !title.empty() ? title.c_str() : "<no title>";
        if (r.flags & rflag::direct)
            set_message_fmt("%s: %s - %s", message_text(MSG_PRINTING), shown, r.spool_name.c_str());
        else
            set_message_fmt("%s: %s - %s", message_text(MSG_SPOOLING), r.spool_name.c_str(), shown);
        messages_state().msg_state = 1;
    }
    return 0;
}

// Ends a report and frees its descriptor. Unlike resolve it accepts 0 with no unnamed report
// active and then does nothing, and a report that was never started is no error either.
void finish_report(uint32_t report)
{
    program_ctx& p = program();
    if (report == 0)
        report = p.current_unnamed_report;
    if (report == 0)
        return;
    if (report == p.current_unnamed_report)
        p.current_unnamed_report = 0;
    report_desc*& slot = slot_of(report);
    if (slot) {
        report_desc& r = *slot;
        // A report set aside has no open file, but closing still has to write its last lines and
        // the page count in the header, so the file is opened again first.
        if (r.file_closed)
            open_report_output(r, "");
        // Read before the close and the delete, because the flags go with the descriptor.
        const bool window = (r.flags & rflag::window) && report_output().report_window;
        close_report(r);
        delete slot;
        slot = nullptr;
        if (window) {
            report_output().report_window = nullptr;
            set_message_fmt("Report finished");
            messages_state().msg_state = 1;
            ack_message();
        }
    }
    // Cleared whichever report was finished, so the next statement on another report passes
    // through start_report again.
    p.current_report = 0;
}

void enter_report_section(uint32_t report, uint32_t name, uint16_t flags, uint32_t fg, uint32_t bg, uint32_t scale,
                          uint32_t style_class)
{
    // Sections exist in full XML reports only; for others the statement has no effect. A name of 0
    // is REPORT SECTION FINISH, which goes up one level.
    report_desc& r = resolve(report);
    if (!(r.flags & rflag::full_xml))
        return;
    std::string path;
    if (!name) {
        // The outermost section is not left: \order\lines has two separators and goes back to
        // \order, while \order has one and stays.
        if (std::count_if(r.item_path.begin(), r.item_path.end(), [](char c) { return c == '/' || c == '\\'; }) < 2)
            return;
        path = "..";
    } else {
        path = eval_text(name, 300);
        while (!path.empty() && path.back() == ' ')
            path.pop_back();
        if (path.size() > 198)
            misc_error("Report section path too long");
        // The top bit marks a section named in a PRINT item. It may only be a plain name below the
        // current section, as print_line enters it for that one item and then goes back.
        // hold_sections stays set until print_line clears it.
        if (flags & 0x8000) {
            if (path.find_first_of("/\\.") != std::string::npos)
                misc_error("Only sub-sections allowed in PRINT (%s)", path.c_str());
            r.flags |= rflag::hold_sections;
        }
    }
    // A name without a leading separator is taken from the current section. In \order\lines the
    // name Totals becomes \order\lines\totals once the path is normalised, put in lower case and
    // split into its parts.
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) {
        std::string base = r.item_path;
        if (!base.empty() && base.back() != '/' && base.back() != '\\')
            base += '/';
        path = base + path;
    }
    char buf[max_path + 200];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    normalise_path(buf);
    lower_text(buf);
    path = buf;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Each part of the path becomes an XML name.
    std::string mapped;
    size_t p = 0;
    while (p < path.size()) {
        size_t q = path.find('/', p);
        if (q == std::string::npos)
            q = path.size();
        // Empty parts, as between two separators in a row, are skipped. The result is joined with
        // backslashes, the form in which the report holds its current path.
        if (q > p)
            mapped += "\\" + xml_name(path.substr(p, q - p), 199);
        p = q + 1;
    }
    // Checked a second time because the first test saw only the name given: joined to the current
    // section, a short name can still pass the limit.
    if (mapped.size() > 198)
        misc_error("Report section path too long");
    const int32_t f = fg ? get_int_operand(fg, -1) : 0;
    const int32_t b = bg ? get_int_operand(bg, -1) : 0;
    const int32_t s = scale ? get_int_operand(scale, -1) : 0;
    std::string style;
    if ((flags & report_section_record::flag_style_class) && style_class) {
        style = eval_text(style_class, 60);
        while (!style.empty() && style.back() == ' ')
            style.pop_back();
        style = style.substr(0, 39);
    }
    select_xml_section(r, mapped, flags & 3, f, b, s, style);
}

// Prints one item: begins a new page if the last one is full, evaluates the value, then puts the
// text into the line buffer or the XML report and moves the print column on.
void print_line(uint32_t report, uint32_t item)
{
    display_item_view view;
    custom_display_record(item, true, view);
    const uint8_t* rec = view.record;
    report_desc& r = resolve(report);
    if (!(r.flags & (rflag::page_buffered | rflag::line_pending)) && !running_unit(r) && r.depth > 0 &&
        r.line > r.depth)
        new_report_page(report, false, false, true);
    // Evaluated after the page break, because the footer and header units run program code, and
    // the value must show what they have changed.
    const uint32_t chain = u24_at(rec, D::value);
    const std::string text = printed_text(view, chain);
    if (uint32_t column = u24_at(rec, D::column))
        g_run.print_column = get_count_operand(column);
    if (uint32_t row = u24_at(rec, D::row))
        r.line = int16_t(get_count_operand(row));
    drill_link* link = nullptr;
    const uint8_t* op = op_at(chain);
    // Only an item that is nothing but a field can have a drill-back link; an expression that
    // merely contains the field has none.
    if (op[op_record::opcode] == op_push_field && u24_at(op, op_record::next) == 0) {
        const uint32_t field = u24_at(op, op_args::push_field::field);
        const uint8_t* f = code_at(field, op_field::size);
        if (uint32_t drill = u24_at(f, op_field::drill_back))
            link = report_drill_link(r, code_text(u24_at(f, op_field::name)), code_text(drill));
    }
    const uint16_t attributes = u16_at(rec, D::attributes);
    std::string saved_path;
    const uint32_t section = u24_at(rec, D::section);
    if (!(r.flags & rflag::full_xml)) {
        buffer_item(r, rec, text, link);
    } else {
        int16_t flags = print_attributes(attributes);
        // A numeric item without a justification of its own is set to the right; a justification
        // given in the record overrides this.
        const uint16_t justify = attributes & D::attr_justify_mask;
        if (justify == D::attr_right || (!justify && is_numeric_type(u16_at(rec, D::type_word))))
            flags |= rattr::right_justified;
        else if (justify == D::attr_centre)
            flags |= rattr::centred;
        if (attributes & D::attr_static)
            flags |= rattr::constant;
        const uint32_t fg_op = u24_at(rec, D::colour_fg), bg_op = u24_at(rec, D::colour_bg);
        const uint32_t scale_op = u24_at(rec, D::scale);
        const int32_t fg = fg_op ? get_int_operand(fg_op, -1) : 0;
        const int32_t bg = bg_op ? get_int_operand(bg_op, -1) : 0;
        const int32_t scale = scale_op ? get_int_operand(scale_op, -1) : 0;
        const std::string name = item_name(rec, chain, g_run.print_column);
        // Entering the item's section changes the report's current path, so the path is kept and
        // selected again once the item and its line end are done.
        if (section) {
            saved_path = r.item_path;
            enter_report_section(report, section, 0x8000, 0, 0, 0, 0);
        }
        put_xml_item(r, r.item_path, name, text, int(text.size()), flags, g_run.print_column, fg, bg, scale, link);
    }
    // Without a line end the next item starts one blank column after this one: a text of 8
    // characters at column 10 leaves the column at 19.
    if (attributes & D::attr_end_line)
        skip_report_lines(report, 0, false);
    else
        g_run.print_column += int(text.size()) + 1;
    // The hold has to be released before the former section is selected again.
    if ((r.flags & rflag::full_xml) && section) {
        r.flags &= ~rflag::hold_sections;
        select_xml_section(r, saved_path);
    }
}

void skip_report_lines(uint32_t report, uint32_t operand, bool to_line)
{
    report_desc& r = resolve(report);
    // The waiting text is written without its line end; the first move below supplies that.
    if ((r.flags & rflag::line_pending) && flush_report_line(r) < 0)
        write_failed(r);
    const int n = operand == 0 ? 1 : get_int_operand(operand, 999);
    const bool full_page = r.flags & rflag::page_buffered;
    if (!to_line) {
        int moves = 0;
        do {
            if (!full_page) {
                if (report_newlines(r, 1) < 0)
                    write_failed(r);
            } else {
                ++r.line;
            }
            ++moves;
        } while (moves < n && ((r.flags & rflag::full_xml) || r.depth <= 0 || running_unit(r) || r.line <= r.depth));
    } else {
        // A line past the depth, or one above the current line, ends the
        // page as PAGE does; the move to a line above goes on on the new page.
        const bool past = r.depth > 0 && n > r.depth;
        if (!running_unit(r) && (past || n < r.line)) {
            new_report_page(report, false, false, true);
            if (past) {
                g_run.print_column = 1;
                r.refill = -1;
                return;
            }
        }
        if (r.flags & rflag::full_xml) {
            if (xml_section_newlines(r, n, true) < 0)
                write_failed(r);
        } else if (full_page) {
            r.line = int16_t(n);
        } else {
            // The loop ends because report_newlines moves r.line on; a page-buffered report only
            // sets the line, as nothing is written until the page is.
            while (r.line < n)
                if (report_newlines(r, 1) < 0)
                    write_failed(r);
        }
    }
    g_run.print_column = 1;
    r.refill = -1;
}

void need_report_lines(uint32_t report, uint32_t operand)
{
    report_desc& r = resolve(report);
    const int n = get_int_operand(operand, 999);
    if (r.depth > 0 && !running_unit(r) && r.line - 1 + n > r.depth)
        new_report_page(report, false, false, true);
}

// The footer of the old page comes first, then the page end and the header of the new one.
// Automatic breaks are those made by PRINT, SKIP and NEED, which test for a running unit
// themselves; the PAGE statement relies on the test here.
void new_report_page(uint32_t report, bool no_header, bool no_footer, bool automatic)
{
    report_desc& r = resolve(report);
    // A PAGE run by the report's own header or footer would begin the page
    // break again from inside it: it is passed over.
    if (!automatic && running_unit(r))
        return;
    // The current section is declared again while sections are held. If that returns -1, an
    // automatic break is dropped, but a PAGE statement goes on with the footer and header all the
    // same.
    if (r.flags & rflag::full_xml) {
        r.flags |= rflag::hold_sections;
        const int rc = declare_xml_section(r, r.item_path, 0, 0, 0, 0, "");
        r.flags &= ~rflag::hold_sections;
        if (rc == -1 && automatic)
            return;
    }
    report_page_footer(report, no_footer, automatic);
    report_page_header(report, no_header, automatic);
}

void report_page_footer(uint32_t report, bool no_footer, bool automatic)
{
    report_desc& r = resolve(report);
    // The waiting line must be out before the footer unit prints, or the footer's first item would
    // land in it.
    end_pending_line(r);
    const uint32_t footer = u24_at(record_of(report), R::footer_unit);
    // A page still marked empty gets no footer. The flag is set around the unit so that its own
    // PRINT and SKIP lines cannot break the page, and the section path is put back afterwards
    // because the footer prints into a section of its own.
    if (!no_footer && footer && !(r.flags & rflag::page_empty)) {
        r.flags |= rflag::footer;
        const std::string saved = r.item_path;
        if (r.flags & rflag::full_xml)
            select_xml_section(r, "/page_footer", 0, 0, 0, 0, "page_footer");
        call_unit(footer);
        if (r.flags & rflag::full_xml)
            select_xml_section(r, saved);
    }
    r.flags &= ~rflag::footer;
    g_run.print_column = 1;
    (void)automatic;
}

void report_page_header(uint32_t report, bool no_header, bool automatic)
{
    report_desc& r = resolve(report);
    end_pending_line(r);
    // The page end is written before the header unit runs, so that the header belongs to the new
    // page.
    if (end_report_page(r, automatic) < 0)
        write_failed(r);
    const uint32_t header = u24_at(record_of(report), R::header_unit);
    if (!no_header && header) {
        // The footer flag is set here too, since running_unit tests only that one.
        r.flags |= rflag::footer | rflag::header;
        const std::string saved = r.item_path;
        if (r.flags & rflag::full_xml)
            select_xml_section(r, "/page_header", 0, 0, 0, 0, "page_header");
        call_unit(header);
        if (r.flags & rflag::full_xml) {
            select_xml_section(r, saved);
            switch_xml_sections(r, r.item_path, false);
        }
    }
    // The page stops counting as empty from here on, so it gets its footer even if only the header
    // is printed on it.
    r.flags &= ~(rflag::page_empty | rflag::footer | rflag::header);
    g_run.print_column = 1;
}

// Runs one report statement and returns the offset at which the program goes on. That is the
// statement's own offset, except after a REPORT that succeeded and has ON ERROR statements: it
// returns their end, so that they are passed over.
uint32_t run_report_statement(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    switch (op[op_record::opcode]) {
    case op_report: {  // REPORT: define and start; a failure runs the ON ERROR statements
        const uint32_t error_end = u24_at(op, op_args::report::error_end);
        const bool announce = u16_at(op, op_args::report::no_message) == 0;
        // With ON ERROR statements a failed open comes back as -1, and its error number is kept
        // for them to look at. Without them start_report raises the error itself.
        if (start_report(u24_at(op, op_args::report::record), announce, error_end != 0, true) < 0) {
            iserrno = errno;
            program().current_report = 0;
            return offset;
        }
        return error_end ? error_end : offset;
    }
    case op_print_line:  // PRINT item
        print_line(u24_at(op, op_args::print_line::report), u24_at(op, op_args::print_line::item));
        break;
    case op_report_section: {  // REPORT SECTION [FINISH]
        const uint32_t section = u24_at(op, op_args::report_section::section);
        const uint32_t report = u24_at(op, op_args::report_section::report);
        if (!section) {
            enter_report_section(report, 0, 0, 0, 0, 0, 0);
        } else {
            using S = report_section_record;
            const uint8_t* s = code_at(section, S::size);
            enter_report_section(report, u24_at(s, S::name), u16_at(s, S::flags), u24_at(s, S::colour_fg),
                                 u24_at(s, S::colour_bg), u24_at(s, S::scale), u24_at(s, S::style_class));
        }
        break;
    }
    case op_page: {  // PAGE
        const uint16_t flags = u16_at(op, op_args::page::flags);
        new_report_page(u24_at(op, op_args::page::report), flags & page_no_header, flags & page_no_footer, false);
        break;
    }
    case op_skip:  // SKIP, SKIP TO
        skip_report_lines(u24_at(op, op_args::skip::report), u24_at(op, op_args::skip::count),
                          u16_at(op, op_args::skip::to_line) != 0);
        break;
    case op_need:  // NEED
        need_report_lines(u24_at(op, op_args::need::report), u24_at(op, op_args::need::count));
        break;
    case op_report_finish: {  // REPORT FINISH
        finish_report(u24_at(op, op_args::report_finish::report));
        break;
    }
    case op_report_setting: {  // SET DEFAULT FONT, PITCH, POINT, PAGE-NO ... ON report
        program_ctx& p = program();
        uint32_t report = u24_at(op, op_args::report_setting::report);
        // Without a report named, the setting goes to the current report, named or not, and only
        // then to the unnamed one. With no active report the statement does nothing, and its value
        // is not evaluated.
        if (!report)
            report = p.current_report ? p.current_report : p.current_unnamed_report;
        report_desc* r = report ? slot_of(report) : nullptr;
        if (!r)
            break;
        const uint16_t kind = u16_at(op, op_args::report_setting::kind);
        if (kind == 5)
            break;
        empty_stack();
        execute_ops(u24_at(op, op_args::report_setting::value));
        // A missing or non-numeric value counts as 0. It is read before the stack is emptied.
        const double v = stack().top >= 0 && is_numeric_type(stack().type_words[stack().top])
                             ? stack().values[stack().top].number
                             : 0.0;
        empty_stack();
        if (kind == 1) {
            // Fonts run from 0 to 15; a number outside, such as 16, selects font 0. After a line
            // move the change also marks the next line's attributes for refilling in buffer_item.
            const int font = round_to_long(v);
            r->default_font = int16_t(font < 0 || font > 15 ? 0 : font);
            if (r->refill < 0)
                r->refill = 1;
        } else if (kind == 2) {
            r->pitch = float(v);
        } else if (kind == 3) {
            r->point = float(v);
        } else if (kind == 4) {
            r->page = int16_t(round_to_long(v));
        }
        break;
    }
    default: break;
    }
    return offset;
}

// Finishes every report a program still has when it is unloaded. It walks the program's own slots
// rather than using slot_of, which works on the current program only, and clears each slot after
// the delete so that a later lookup finds no report. No message is shown.
void unload_reports(program_ctx* program)
{
    if (!program)
        return;
    report_output_state& out = report_output();
    for (void*& s : program->report_info) {
        report_desc* r = static_cast<report_desc*>(s);
        if (!r)
            continue;
        if (r->file_closed)
            open_report_output(*r, "");
        close_report(*r);
        if (out.report_window && (r->flags & rflag::window))
            out.report_window = nullptr;
        delete r;
        s = nullptr;
    }
    program->current_report = 0;
    program->current_unnamed_report = 0;
}

// Writes out and closes the file of the program's current report but keeps the descriptor. With
// current_report at 0 the next statement goes through start_report, which opens the file again.
// The record is read from this program's own code, as it need not be the running program, and a
// bad offset or number is passed over without an error.
void close_report_files(program_ctx* program)
{
    if (!program || !program->current_report || !program->code ||
        !code_fits(program->code_size, program->current_report, R::size))
        return;
    const uint16_t n = u16_at(program->code + program->current_report, R::number);
    if (n < program->report_info.size())
        if (report_desc* r = static_cast<report_desc*>(program->report_info[n]);
            r && r->handle > 0 && !r->file_closed) {
            flush_report_buffer(*r);
            ::close(r->handle);
            r->file_closed = true;
        }
    program->current_report = 0;
}

// Looks a report up without raising errors: no program, an offset outside the code or a slot
// number out of range all give null. Here 0 means the current report, not the unnamed one as in
// resolve.
report_desc* find_report_desc(uint32_t report)
{
    program_ctx* p = rs().current;
    if (!p)
        return nullptr;
    if (report == 0)
        report = p->current_report;
    if (report == 0 || !code_fits(rs().code_size, report, R::size))
        return nullptr;
    const uint16_t n = u16_at(rs().code + report, R::number);
    return n < p->report_info.size() ? static_cast<report_desc*>(p->report_info[n]) : nullptr;
}

// A negative number asks for the current report. The pointer returned is into the report's
// descriptor, so it must not be kept beyond the report's end or a change of its name. to_file is
// set to true only for a direct report that has a printer copy, and is left untouched when there
// is no report.
const char* report_output_name(int report, bool* to_file)
{
    report_desc* r = find_report_desc(report < 0 ? 0 : uint32_t(report));
    if (!r)
        return nullptr;
    const bool direct = (r->flags & rflag::direct) && r->printer_copy;
    if (to_file)
        *to_file = direct;
    return direct ? r->printer_copy->output_name.c_str() : r->spool_name.c_str();
}

namespace {

// The routines other areas registered around a child program, called too.
void (*other_suspend)(program_ctx*) = nullptr;
void (*other_resume)(program_ctx*) = nullptr;

// Before a child program runs in this process: each program of the
// caller's chain closes its report file; the caller's mail is set aside
// once, with its top program.
void suspend_for_child(program_ctx* p)
{
    if (other_suspend)
        other_suspend(p);
    close_report_files(p);
    if (p == p->top)
        set_mail_aside();
}

void resume_after_child(program_ctx* p)
{
    // Report files are not opened again here; each report does that at its next statement, through
    // resolve.
    if (other_resume)
        other_resume(p);
    if (p == p->top)
        take_mail_back();
}

}  // namespace

void register_reports()
{
    screen_entries().report_statement = run_report_statement;
    screen_entries().unload_reports = unload_reports;
    engine_hooks& e = engine();
    e.report_output_name = report_output_name;
    e.forget_last_spool = [] { report_output().last_spool_name.clear(); };
    // Whatever routine was registered before is kept in other_suspend or other_resume, and the
    // functions above call it first, so the areas sharing these hooks do not displace one another.
    chain_program_hook(e.suspend_for_child, suspend_for_child, other_suspend);
    chain_program_hook(e.resume_after_child, resume_after_child, other_resume);
    register_report_builtins();
}

}  // namespace quo
