// The reader's list section: the clauses that tell the list-format writer
// how to show the rows, read into the record; and the report lines of a
// report-format enquiry, kept as they stand.
#include <cctype>
#include <cstring>

#include "base/messages.h"
#include "base/pictures.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"

namespace quo {

namespace {

constexpr int diag_syntax = 0;
constexpr int diag_unknown_statement = 1;
constexpr int diag_alpha_expected = 8;
constexpr int diag_bad_number = 10;
constexpr int diag_field_expected = 13;
constexpr int diag_nesting = 24;
constexpr int diag_duplicate = 41;
constexpr int diag_bad_picture = 42;
constexpr int diag_bad_type = 43;
constexpr int diag_breaks_needed = 99;

bool list_word(uint32_t code) { return code == enq_token::end || (is_keyword(code) && (code & list_words)); }

// Takes the next token when it is the word.
void optional_word(uint16_t verb)
{
    if (!is_word(enquiry_tokenizer(), verb))
        hold_token_enq();
}

// A whole number without sign or decimals; -1 otherwise (reported).
int whole_number()
{
    enq_reader_state& r = reader();
    const uint32_t t = enquiry_tokenizer();
    bool digits = t == enq_token::number && !r.token.empty();
    for (char c : r.token)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            digits = false;
    if (!digits) {
        report_enq_error(diag_bad_number);
        hold_token_enq();
        return -1;
    }
    return int(std::min(r.value, 99999999999.0));
}

// WIDTH (IS) n after LABEL or REPORT: the width's digits into the text;
// false when the clause ended on an error.
bool read_width(uint32_t t, std::string& into)
{
    if (!is_word(t, VERB_WIDTH)) {
        report_enq_error(diag_syntax);
        hold_token_enq();
        return false;
    }
    optional_word(VERB_IS);
    const int width = whole_number();
    if (width < 0)
        return false;
    into = cut_text(std::to_string(width), 11);
    return true;
}

// A field reference of a list clause: the element it names (the first
// without subscript), or null when the clause must end (reported, or a
// subscript that is no constant).
enq_field* read_list_field(bool& ended)
{
    enq_reader_state& r = reader();
    ended = false;
    const uint32_t t = enquiry_tokenizer();
    if (t != enq_token::name) {
        report_enq_error(diag_field_expected);
        hold_token_enq();
        ended = true;
        return nullptr;
    }
    enq_field* f = find_select_field(r.token);
    const int element = read_element_index(f ? f->occurs : 1);
    if (!f || element < 0) {
        ended = true;
        return nullptr;
    }
    if (element > f->occurs) {
        // The reader never steps past a field's elements.
        report_enq_error(diag_bad_number);
        ended = true;
        return nullptr;
    }
    for (int i = 1; i < element; ++i)
        f = f->next;
    return f;
}

// A field list of a list clause. descending: "descending" may stand before
// a field (sort). False when the clause ended on an error.
bool read_list_fields(std::vector<enq_field*>& out, bool descending)
{
    for (;;) {
        uint32_t t = enquiry_tokenizer();
        bool down = false;
        if (descending && is_word(t, VERB_DESC)) {
            down = true;
            t = enquiry_tokenizer();
        }
        if (t != enq_token::name) {
            hold_token_enq();
            return true;
        }
        hold_token_enq();
        bool ended = false;
        enq_field* f = read_list_field(ended);
        if (ended)
            return false;
        if (descending) {
            if (down)
                f->flags |= sel_flag::descending;
            else
                f->flags &= uint16_t(~sel_flag::descending);
        }
        out.push_back(f);
    }
}

void refs_into(field_ref*& list, const std::vector<enq_field*>& fields, bool once)
{
    for (enq_field* f : fields) {
        bool listed = false;
        for (field_ref* r = list; r && once; r = r->next)
            listed = listed || r->field == f;
        if (!listed)
            append_field_ref(list, f);
    }
}

// The items of a title or label line, up to the next list clause.
void read_line_items(bool label)
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    enq_expr_state& s = expr_state();
    uint32_t t = enquiry_tokenizer();
    if (!is_word(t, VERB_LINE)) {
        report_enq_error(diag_syntax);
        hold_token_enq();
        return;
    }
    const int n = whole_number();
    // Label lines run to 10, as the label format screen offers them.
    if (n < 0)
        return;
    if (n < 1 || n > (label ? 10 : 9)) {
        report_enq_error(diag_bad_number);
        return;
    }
    e.list_flags |= label ? list_flag::label_lines : list_flag::title_lines;
    optional_word(VERB_IS);
    const bool saved_capture = s.capture, saved_quotes = r.keep_quotes;
    s.capture = true;
    r.keep_quotes = true;
    s.captured = nullptr;
    int width = 0, first_item = -1;
    for (;;) {
        t = enquiry_tokenizer();
        if (list_word(t))
            break;
        if (t == enq_token::comment) {
            report_enq_message(message_text(ENQ_COMMENTS_ONLY_AT_START), r.token.c_str());
            continue;
        }
        hold_token_enq();
        size_t before = 0;
        for (const text_line* l = s.captured; l; l = l->next)
            before += l->text.size();
        const bool text_item = t == enq_token::text;
        const int16_t text_size = static_cast<int16_t>(r.type_word);
        read_expression(1);
        width += text_item && s.operators == 0 ? text_size : item_display_width(s);
        if (first_item < 0) {
            size_t after = 0;
            for (const text_line* l = s.captured; l; l = l->next)
                after += l->text.size();
            first_item = int(after - before);
        }
    }
    for (text_line* l = s.captured; l; l = l->next) {
        l->line = static_cast<int16_t>(n);
        l->width = static_cast<int16_t>(width);
        l->first_item = static_cast<int16_t>(first_item < 0 ? 0 : first_item);
    }
    if (text_line* tail = last_of(e.line_items))
        tail->next = s.captured;
    else
        e.line_items = s.captured;
    s.captured = nullptr;
    s.capture = saved_capture;
    r.keep_quotes = saved_quotes;
}

void read_subtotal()
{
    enq_reader_state& r = reader();
    enq_expr_state& s = expr_state();
    optional_word(VERB_ON);
    bool ended = false;
    enq_field* f = read_list_field(ended);
    if (!f)
        return;
    f->flags |= sel_flag::subtotal;
    if (!is_word(enquiry_tokenizer(), VERB_WITH) || !is_word(enquiry_tokenizer(), VERB_BREAKS)) {
        report_enq_error(diag_breaks_needed);
        hold_token_enq();
        return;
    }
    optional_word(VERB_ON);
    std::vector<enq_field*> breaks;
    if (!read_list_fields(breaks, false))
        return;
    refs_into(f->breaks, breaks, false);
    if (!is_word(enquiry_tokenizer(), VERB_WITHIN)) {
        hold_token_enq();
        return;
    }
    // Every word after "within" up to the next clause, as it was written.
    const bool saved_capture = s.capture, saved_quotes = r.keep_quotes;
    s.capture = true;
    r.keep_quotes = true;
    s.captured = nullptr;
    for (;;) {
        const uint32_t t = enquiry_tokenizer();
        if (list_word(t))
            break;
        capture_current_token();
    }
    if (text_line* tail = last_of(f->within))
        tail->next = s.captured;
    else
        f->within = s.captured;
    s.captured = nullptr;
    s.capture = saved_capture;
    r.keep_quotes = saved_quotes;
}

void read_display()
{
    enq_reader_state& r = reader();
    uint32_t t = enquiry_tokenizer();
    const bool type = is_word(t, VERB_TYPE);
    if (!type && !is_word(t, VERB_PIC)) {
        report_enq_error(diag_syntax);
        hold_token_enq();
        return;
    }
    optional_word(VERB_OF);
    bool ended = false;
    enq_field* f = read_list_field(ended);
    if (!f)
        return;
    t = enquiry_value_token();
    if (is_word(t, VERB_IS))
        t = enquiry_value_token();
    if (type) {
        char letter = 0;
        switch (is_keyword(t) ? verb_number(t) : 0) {
        case VERB_ALPHA: letter = 'A'; break;
        case VERB_DATE: letter = 'D'; break;
        case VERB_MONEY: letter = '1'; break;
        case VERB_NUMBER: letter = 'N'; break;
        case VERB_TIME: letter = 'T'; break;
        case VERB_STRING: letter = 'S'; break;
        default: break;
        }
        if (!letter) {
            report_enq_error(diag_bad_type);
            return;
        }
        f->display_type = letter;
        return;
    }
    std::string picture = r.token;
    for (char& c : picture)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == enq_token::end || picture.empty() || compile_picture(picture) < 0) {
        report_enq_error(diag_bad_picture);
        if (t == enq_token::end)
            hold_token_enq();
        return;
    }
    f->display_pic = cut_text(picture, enq_picture_max);
    f->display_pic_type = pictures().compiled.type;
}

void read_label()
{
    enquiry_record& e = enquiry();
    const uint32_t t = enquiry_tokenizer();
    if (is_word(t, VERB_LINE)) {
        hold_token_enq();
        read_line_items(true);
        return;
    }
    if (!read_width(t, e.label_width))
        return;
    if (!is_word(enquiry_tokenizer(), VERB_REPEATING)) {
        hold_token_enq();
        return;
    }
    const int repeat = whole_number();
    if (repeat < 0)
        return;
    e.label_repeat = cut_text(std::to_string(repeat), 9);
    optional_word(VERB_TIMES);
}

void read_field_clause()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    uint32_t t = enquiry_tokenizer();
    if (is_word(t, VERB_ORDER)) {
        optional_word(VERB_IS);
        std::vector<enq_field*> fields;
        if (read_list_fields(fields, false))
            refs_into(e.field_order, fields, true);
        return;
    }
    if (!is_word(t, VERB_TITLE)) {
        report_enq_error(diag_syntax);
        hold_token_enq();
        return;
    }
    accept_token_enq();  // "title" begins a clause of its own elsewhere
    optional_word(VERB_OF);
    bool ended = false;
    enq_field* f = read_list_field(ended);
    if (!f)
        return;
    optional_word(VERB_IS);
    const bool saved_quotes = r.keep_quotes;
    r.keep_quotes = true;
    text_line* titles = nullptr;
    while ((t = enquiry_tokenizer()) == enq_token::text)
        append_text_line(titles, cut_text(r.token, enq_line_max), r.token_line);
    r.keep_quotes = saved_quotes;
    hold_token_enq();
    if (!titles) {
        report_enq_error(diag_alpha_expected);
        return;
    }
    f->titles = titles;
    f->flags |= sel_flag::titles_given;
}

void read_list_clause(uint32_t code)
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    std::vector<enq_field*> fields;
    switch (verb_number(code)) {
    case VERB_NEW:
        if (!is_word(enquiry_tokenizer(), VERB_PAGE)) {
            report_enq_error(diag_syntax);
            hold_token_enq();
            return;
        }
        optional_word(VERB_ON);
        if (read_list_fields(fields, false))
            refs_into(e.new_page, fields, false);
        return;
    case VERB_SUB_TOTAL:
        read_subtotal();
        return;
    case VERB_TOTAL: {
        optional_word(VERB_ON);
        bool ended = false;
        if (enq_field* f = read_list_field(ended))
            f->flags |= sel_flag::total;
        return;
    }
    case VERB_DISTINCT:
        if (is_word(enquiry_tokenizer(), VERB_RECORD)) {
            if (e.list_flags & list_flag::unique_record) {
                report_enq_error(diag_duplicate);
                return;
            }
            e.list_flags |= list_flag::unique_record;
            optional_word(VERB_ON);
            if (read_list_fields(fields, false))
                refs_into(e.unique_record, fields, false);
            return;
        }
        hold_token_enq();
        if (read_list_fields(fields, false))
            for (enq_field* f : fields)
                f->flags |= sel_flag::unique;
        return;
    case VERB_SORT: {
        if ((e.list_flags & list_flag::sort_seen) || e.order_by) {
            report_enq_error(diag_duplicate);
            return;
        }
        e.list_flags |= list_flag::sort_seen;
        const uint32_t t = enquiry_tokenizer();
        if (!is_word(t, VERB_ON) && !is_word(t, VERB_BY))
            hold_token_enq();
        if (read_list_fields(fields, true))
            refs_into(e.order_by, fields, false);
        return;
    }
    case VERB_NO:
        if (is_word(enquiry_tokenizer(), VERB_HEADER)) {
            e.no_headings = true;
        } else {
            report_enq_error(diag_syntax);
            hold_token_enq();
        }
        return;
    case VERB_SUPPRESS:
        if (read_list_fields(fields, false))
            for (enq_field* f : fields)
                f->flags |= sel_flag::suppress;
        return;
    case VERB_TITLE:
        read_line_items(false);
        return;
    case VERB_DISPLAY:
        read_display();
        return;
    case VERB_LABEL:
        read_label();
        return;
    case VERB_DEFINE:
        read_field_clause();
        return;
    case VERB_REPORT: {
        read_width(enquiry_tokenizer(), e.report_width);
        return;
    }
    case VERB_IF:
    case VERB_SET:
        report_enq_message(message_text(ENQ_NOT_IMPLEMENTED_YET), r.token.c_str());
        return;
    case VERB_ELSE:
    case VERB_END:
        report_enq_error(diag_nesting);
        return;
    default:
        report_enq_error(diag_unknown_statement);
        return;
    }
}

}  // namespace

uint32_t parse_enquiry_report_section()
{
    enq_reader_state& r = reader();
    r.stop_mask = list_words;
    uint32_t t;
    while (!list_word(t = enquiry_tokenizer())) {
    }
    while (t != enq_token::end) {
        accept_token_enq();
        read_list_clause(t);
        skip_to_stop();
        t = enquiry_tokenizer();
    }
    return enq_token::end;
}

field_ref* read_field_list(bool descending_allowed)
{
    std::vector<enq_field*> fields;
    field_ref* list = nullptr;
    if (read_list_fields(fields, descending_allowed))
        refs_into(list, fields, false);
    return list;
}

void load_report_lines()
{
    enquiry_record& e = enquiry();
    if (e.report_lines)
        return;
    enq_report_line* tail = nullptr;
    std::string line;
    while (next_input_line(line)) {
        enq_report_line* node = new_enq_node<enq_report_line>();
        node->text = line + "\n";
        if (tail)
            tail->next = node;
        else
            e.report_lines = node;
        tail = node;
    }
}

}  // namespace quo
