/*
 * Turns the enquiry record into enquiry text and saves it to the record's path. The writing
 * helpers append to one shared buffer through write_enq_line, so the order of calls is the order
 * of the text. compose_query_section empties that buffer and writes the comments and the
 * statement; compose_enquiry then adds the output section to the same buffer for a select.
 * write_enquiry_file composes this way and replaces the file on disk. Composing an insert may also
 * store new value names in the record.
 */
#include "enquiry/writer.h"

#include <sys/stat.h>

#include <cctype>

#include "base/messages.h"
#include "base/textwin/screen.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"
#include "platform/files.h"

namespace quo {

namespace {

// Shared by the functions here that write lines. A new composition resets text and at_line_start
// but leaves comment_mode as it was set through writer().
writer_state the_writer;

void line(const std::string& text) { write_enq_line(text, true); }
void part(const std::string& text) { write_enq_line(text, false); }

bool begins_with_digit(const std::string& s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])); }

// The alias wins over the object name. The dot is part of the result, so a caller can put it
// straight before the field name, and an unqualified field gets nothing.
std::string qualifier_of(const enq_field& f)
{
    if (!f.alias_qualifier.empty())
        return f.alias_qualifier + ".";
    if (!f.object_qualifier.empty())
        return f.object_qualifier + ".";
    return "";
}

std::string subscript_of(const enq_field& f) { return enq_subscript_text(f.occurs, f.element); }

// The lines after the first of an expression.
void further_lines(const text_line* first)
{
    // Starts at the second node because the caller has already written the first one, often behind
    // "name = ". A null list writes nothing.
    for (const text_line* l = first ? first->next : nullptr; l; l = l->next)
        line("\t" + l->text);
}

// The indented lines under a "name = input" line; the caller writes that line first. Uppercase
// wins if both case flags are set, and justify appears only for a value above 0.
void input_block(const enq_field& f)
{
    line(std::string("\t\t") + type_word_text(f.type_letter));
    if (f.case_flags & case_flag::upper)
        line("\t\tuppercase");
    else if (f.case_flags & case_flag::lower)
        line("\t\tlowercase");
    if (f.justify > 0)
        line("\t\tjustify " + std::to_string(f.justify));
    line("\t\tprompt is " + quoted_text(f.prompt));
}

// A condition's lines, each after a tab; a leading clause word goes.
void condition_lines(const char* word, const text_line* lines)
{
    if (!lines)
        return;
    line(word);
    // The stored lines may carry the clause word themselves, and word has just been written on its
    // own line. With "where", the text "where a = 1" becomes "a = 1". The space in lead keeps a
    // name such as "whereabouts" whole.
    const std::string lead = std::string(word) + " ";
    for (const text_line* l = lines; l; l = l->next) {
        std::string text = l->text;
        if (text.compare(0, lead.size(), lead) == 0)
            text.erase(0, lead.size());
        line("\t" + text);
    }
}

// Builds the whole clause as one line, each name bringing its own leading space, for example
// "group by c.name city". References without a field are skipped, and only an alias qualifies a
// name here.
void group_by_line()
{
    const field_ref* list = enquiry().group_by;
    if (!list)
        return;
    std::string text = "group by";
    for (const field_ref* r = list; r; r = r->next)
        if (const enq_field* f = r->field)
            text += " " + (f->alias_qualifier.empty() ? "" : f->alias_qualifier + ".") + f->name + subscript_of(*f);
    line(text);
}

void order_by_line()
{
    const field_ref* list = enquiry().order_by;
    if (!list)
        return;
    std::string text = "order by ";
    for (const field_ref* r = list; r; r = r->next) {
        const enq_field* f = r->field;
        if (!f)
            continue;
        // Each name ends with a space so that "descending " can follow the field it belongs to, as
        // in "order by total descending name ".
        text += (f->alias_qualifier.empty() ? "" : f->alias_qualifier + ".") + f->name + subscript_of(*f) + " ";
        if (f->flags & sel_flag::descending)
            text += "descending ";
    }
    line(text);
}

void union_part()
{
    const union_text& u = enquiry().unions;
    if (!u.present)
        return;
    const bool all = !u.codes.empty() && is_word(u.codes[0], VERB_ALL);
    // With a leading "all" the line is left open, and the first line of the union's text, which
    // begins with that word, completes it as "union all". Otherwise the line is ended at once.
    part(all ? "union " : "union");
    if (!all)
        line("");
    std::string text = union_tokens_text(u, true);
    // Written line by line, so that comment mode marks each.
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        // union_tokens_text drops a final newline, so the last piece normally ends here and line()
        // supplies its newline.
        if (end == std::string::npos) {
            line(text.substr(from));
            break;
        }
        line(text.substr(from, end - from));
        from = end + 1;
    }
    if (text.empty())
        line("");
}

void select_items()
{
    enquiry_record& e = enquiry();
    if (e.statement & stmt_flag::all_fields) {
        line("\t*");
        return;
    }
    for (const enq_field* f = e.select_list; f; f = f->next) {
        // Only a node with element 1 is written, and without a subscript, so nodes for further
        // elements of an array add no lines of their own. Targets of an insert are left out too.
        if (!(f->flags & sel_flag::selected) || (f->flags & sel_flag::insert_target) || f->element != 1)
            continue;
        // The prompt is tested before the expression, so a field that has both is written as an
        // input.
        if (!f->prompt.empty()) {
            line("\t" + qualifier_of(*f) + f->name + " = input");
            input_block(*f);
        } else if (f->expression) {
            // A name of digits is not written as a name: an expression "a + b" named "3" gives
            // just "a + b", while one named "sum" gives "sum = a + b".
            if (begins_with_digit(f->name))
                line("\t" + f->expression->text);
            else
                line("\t" + qualifier_of(*f) + f->name + " = " + f->expression->text);
            further_lines(f->expression);
        } else {
            line("\t" + qualifier_of(*f) + f->name);
        }
    }
}

void from_lines(const from_object* first)
{
    // The word is written even when the list is empty. Objects flagged all_fields get no line.
    line("from");
    for (const from_object* o = first; o; o = o->next) {
        if (o->flags & from_flag::all_fields)
            continue;
        std::string text = "\t";
        if (o->flags & from_flag::optional)
            text += "outer ";
        text += o->query_name;
        // The query name comes first, so an optional object may read "outer c = customer".
        if (!o->object_name.empty())
            text += " = " + o->object_name;
        line(text);
    }
}

void insert_statement()
{
    enquiry_record& e = enquiry();
    // The first object of the from list is the one inserted into; the objects after it are the
    // sources, passed to from_lines below.
    const from_object* target = e.from_list;
    line("insert into " + (target ? target->query_name : std::string()));
    bool listed = false;
    for (const enq_field* f = e.select_list; f; f = f->next)
        listed = listed || (f->flags & sel_flag::selected);
    // The parentheses are written only when some field is selected, so an empty pair never
    // appears.
    if (listed) {
        line("(");
        for (const enq_field* f = e.select_list; f; f = f->next)
            if (f->flags & sel_flag::selected)
                line("\t" + f->name + subscript_of(*f));
        line(")");
    }
    line("select");
    for (enq_field* f = e.select_list; f; f = f->next) {
        if (!(f->flags & sel_flag::selected))
            continue;
        if (!f->prompt.empty()) {
            // The new name is kept in the record, so composing again writes the same name instead
            // of making another.
            if (f->value_name.empty())
                f->value_name = new_temp_field_name();
            line("\t" + f->value_name + " = input");
            input_block(*f);
        } else if (f->expression) {
            if (f->value_name.empty())
                line("\t" + f->expression->text);
            else
                line("\t" + f->value_name + " = " + f->expression->text);
            further_lines(f->expression);
        } else {
            line("\t" + f->name + subscript_of(*f));
        }
    }
    from_lines(target ? target->next : nullptr);
    condition_lines("where", e.where_lines);
    group_by_line();
    condition_lines("having", e.having_lines);
    union_part();
}

void update_statement()
{
    enquiry_record& e = enquiry();
    line("update " + (e.from_list ? e.from_list->query_name : std::string()));
    line("set");
    for (const enq_field* f = e.select_list; f; f = f->next) {
        if (!(f->flags & sel_flag::selected))
            continue;
        std::string text = "\t" + f->name + subscript_of(*f);
        if (!f->prompt.empty()) {
            // An update puts the type and the prompt on the same line, as in "name = input alpha
            // "Name"", and does not use input_block.
            line(text + " = input " + type_word_text(f->type_letter) + " " + quoted_text(f->prompt));
        } else if (f->expression) {
            line(text + " = " + f->expression->text);
            further_lines(f->expression);
        } else {
            line(text);
        }
    }
    condition_lines("where", e.where_lines);
}

// The list clause lines of each field with a flag or a setting.
template <class Test, class Text>
void per_field(Test test, Text text)
{
    // Each call walks the whole select list, so the clauses come out grouped by kind and, within a
    // kind, in select list order.
    for (const enq_field* f = enquiry().select_list; f; f = f->next)
        if ((f->flags & sel_flag::selected) && test(*f))
            line(text(*f));
}

// Each name brings its own leading space, so callers end their wording without one. Names carry a
// subscript but no qualifier, and references without a field are skipped.
std::string ref_names(const field_ref* list)
{
    std::string text;
    for (const field_ref* r = list; r; r = r->next)
        if (r->field)
            text += " " + r->field->name + subscript_of(*r->field);
    return text;
}

void list_clauses()
{
    enquiry_record& e = enquiry();
    // The repeat is written only as part of the width line, so without a width it does not appear.
    if (!e.label_width.empty())
        line("label width is " + e.label_width + (e.label_repeat.empty() ? "" : " repeating " + e.label_repeat));
    if (!e.report_width.empty())
        line("report width is " + e.report_width);
    if (e.no_headings)
        line("no headings");
    // "label" needs label_lines without title_lines; with both flags or neither the word is
    // "title".
    const char* word =
        (e.list_flags & list_flag::label_lines) && !(e.list_flags & list_flag::title_lines) ? "label" : "title";
    for (int n = 1; n <= 10; ++n) {
        std::string items;
        bool any = false;
        for (const text_line* l = e.line_items; l; l = l->next)
            if (l->line == n) {
                items += l->text;
                any = true;
            }
        if (any)
            line(std::string(word) + " line " + std::to_string(n) + " is " + items);
    }
    auto named = [](const enq_field& f) { return f.name + subscript_of(f); };
    per_field([](const enq_field& f) { return f.flags & sel_flag::suppress; },
              [&](const enq_field& f) { return "suppress " + named(f); });
    per_field([](const enq_field& f) { return f.flags & sel_flag::unique; },
              [&](const enq_field& f) { return "unique " + named(f); });
    if (e.unique_record)
        line("unique record on" + ref_names(e.unique_record));
    if (e.field_order)
        line("field order is" + ref_names(e.field_order));
    per_field([](const enq_field& f) { return f.titles != nullptr; },
              [&](const enq_field& f) {
                  std::string text = "field title of " + named(f) + " is";
                  for (const text_line* t = f.titles; t; t = t->next)
                      text += " " + quoted_text(t->text);
                  return text;
              });
    per_field([](const enq_field& f) { return !f.display_pic.empty(); },
              [&](const enq_field& f) { return "display pic of " + named(f) + " is " + f.display_pic; });
    per_field([](const enq_field& f) { return f.display_type != 0; },
              [&](const enq_field& f) {
                  return "display type of " + named(f) + " is " + type_word_text(f.display_type);
              });
    per_field([](const enq_field& f) { return f.flags & sel_flag::total; },
              [&](const enq_field& f) { return "total on " + named(f); });
    for (const enq_field* f = e.select_list; f; f = f->next) {
        if (!(f->flags & sel_flag::selected) || !(f->flags & sel_flag::subtotal))
            continue;
        line("subtotal on " + named(*f));
        line("\twith breaks on" + ref_names(f->breaks));
        if (f->within) {
            // The line is left open so that the first within text follows the word; later texts
            // get lines of their own.
            part("\twithin ");
            for (const text_line* w = f->within; w; w = w->next)
                line(w->text);
        }
    }
    if (e.new_page)
        line("new page on" + ref_names(e.new_page));
}

// Exactly one format is written, the first that applies in this order: report, spreadsheet,
// external, excel, then the plain list. The list clauses go out only with the last.
void output_section()
{
    enquiry_record& e = enquiry();
    if (e.report_format) {
        line("format is rpt");
        for (const enq_report_line* l = e.report_lines; l; l = l->next) {
            // line() adds a newline itself, so one already stored is cut off first; otherwise a
            // blank line would follow each such report line.
            if (!l->text.empty() && l->text.back() == '\n')
                line(l->text.substr(0, l->text.size() - 1));
            else
                line(l->text);
        }
    } else if (e.list_flags & list_flag::spreadsheet) {
        line("format is lotus");
    } else if (e.list_flags & list_flag::external) {
        line("format is external");
    } else if (e.excel) {
        line(e.excel_name.empty() ? "format is excel" : "format is excel " + quoted_text(e.excel_name));
    } else {
        line("format is lst");
        list_clauses();
    }
}

}  // namespace

writer_state& writer() { return the_writer; }

void write_enq_line(const std::string& text, bool newline)
{
    writer_state& w = the_writer;
    // The mark is added once per output line, not once per call: in comment mode part("union ")
    // and then line("all") give "//union all". A newline inside the text is not noticed here, so
    // text of several lines has to be split by the caller if each is to be marked.
    if (w.comment_mode && w.at_line_start)
        w.text += "//";
    w.text += text;
    if (newline)
        w.text += '\n';
    w.at_line_start = newline;
}

std::string compose_query_section()
{
    enquiry_record& e = enquiry();
    writer_state& w = the_writer;
    w.text.clear();
    w.at_line_start = true;
    // Every comment gets "// " before its text, one that begins with
    // slashes too: read back, the line gives the same text, so that a
    // comment is never turned into text of the query and every save after
    // the first equals the one before it.
    for (const text_line* c = e.comments; c; c = c->next)
        line("// " + c->text);
    // The flags are tested in a fixed order, so remove wins over update, update over insert and
    // insert over select if more than one is set.
    if (e.statement & stmt_flag::remove) {
        line("delete from " + (e.from_list ? e.from_list->query_name : std::string()));
        condition_lines("where", e.where_lines);
    } else if (e.statement & stmt_flag::update) {
        update_statement();
    } else if (e.statement & stmt_flag::insert) {
        insert_statement();
    } else if (e.statement & stmt_flag::select) {
        line("select");
        if (e.statement & stmt_flag::distinct)
            line("distinct");
        select_items();
        from_lines(e.from_list);
        condition_lines("where", e.where_lines);
        if (!e.unions.present) {
            order_by_line();
            group_by_line();
            condition_lines("having", e.having_lines);
        } else {
            // With a union the ordering is written after the union's text, so nothing comes
            // between the first select and "union" but its own clauses.
            group_by_line();
            condition_lines("having", e.having_lines);
            union_part();
            order_by_line();
        }
    }
    return w.text;
}

std::string compose_enquiry()
{
    // The returned copy is not needed: the text stays in the shared buffer, and output_section
    // continues it. Statements other than select get no format section.
    compose_query_section();
    if (enquiry().statement & stmt_flag::select)
        output_section();
    return the_writer.text;
}

int write_enquiry_file()
{
    enquiry_record& e = enquiry();
    const std::string text = compose_enquiry();
    // An empty path fails before the file is touched, with the same message and -1 as a failed
    // replacement.
    if (e.path.empty() || platform::replace_file(e.path, text, file_mode_for(e.path)) != 0) {
        show_message_fmt("%s '%s'", message_text(ENQ_CANT_OVERWRITE), e.path.c_str());
        return -1;
    }
    return 0;
}

// Rebuilds text from tokens, where a newline at the end of a token means its line ends there.
// Clause words at a line start stand at the margin, other tokens there get a tab, and the rest get
// a space. For example "select", "a\n", "b\n", "from", "c\n" give "select a", then a tab and "b",
// then "from c".
std::string union_tokens_text(const union_text& u, bool leading_all)
{
    static const uint16_t clause_words[] = {VERB_SELECT, VERB_FROM, VERB_WHEN, VERB_GROUP, VERB_HAVING, VERB_UNION};
    std::string out;
    bool line_start = true;
    for (size_t i = 0; i < u.tokens.size(); ++i) {
        std::string text = u.tokens[i];
        // The codes may be fewer than the tokens; a token without one gets code 0.
        const uint32_t code = i < u.codes.size() ? u.codes[i] : 0;
        const bool keyword = is_keyword(code);
        const bool ends = !text.empty() && text.back() == '\n';
        if (ends)
            text.pop_back();
        // Only a first token can be this "all". When it is not wanted it goes together with its
        // newline, and line_start stays true, so the next token is laid out as the first.
        if (i == 0 && keyword && verb_number(code) == VERB_ALL) {
            if (leading_all) {
                out += text;
                line_start = false;
                if (ends) {
                    out += '\n';
                    line_start = true;
                }
            }
            continue;
        }
        bool clause = false;
        for (uint16_t w : clause_words)
            clause = clause || (keyword && verb_number(code) == w);
        if (!(clause && line_start))
            out += line_start ? "\t" : " ";
        out += text;
        if (ends)
            out += '\n';
        line_start = ends;
    }
    // The final newline is left to the caller, which ends the last line itself.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string quoted_text(const std::string& text)
{
    // A text that already starts with a quote mark is taken as quoted and returned unchanged.
    // Otherwise double quotes are used, unless the text holds one: 5" pipe becomes '5" pipe'.
    if (!text.empty() && (text[0] == '"' || text[0] == '\''))
        return text;
    if (text.find('"') != std::string::npos)
        return "'" + text + "'";
    return "\"" + text + "\"";
}

// True for a text that neither kind of quote mark can enclose without also occurring inside it.
bool holds_both_quotes(const std::string& text)
{
    return text.find('"') != std::string::npos && text.find('\'') != std::string::npos;
}

// The words are string literals, so the pointer stays valid and must not be freed. A letter
// without a case of its own, 0 included, reads as "numeric".
const char* type_word_text(char letter)
{
    switch (letter) {
    case '1': return "money";
    case 'A': return "alpha";
    case 'D': return "date";
    case 'S': return "string";
    case 'T': return "time";
    default: return "numeric";
    }
}

}  // namespace quo
