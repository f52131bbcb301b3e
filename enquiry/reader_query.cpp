// The reader's query section: the comments, the statement (select, insert,
// update or delete) with its clauses, the union and the output format; and
// the read of a whole file, with the check of a union's parts.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "base/messages.h"
#include "base/paths_temp.h"
#include "base/textwin/screen.h"
#include "compiler/helpers.h"
#include "data/dictionary.h"
#include "enquiry/dict_rows.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"
#include "enquiry/writer.h"
#include "platform/files.h"

namespace quo {

namespace {

// These numbers go to report_enq_error, while report_enq_message takes its text from message_text;
// the two number sets are separate and must not be mixed.
constexpr int diag_syntax = 0;
constexpr int diag_unknown_statement = 1;
constexpr int diag_bad_number = 10;
constexpr int diag_object_expected = 11;
constexpr int diag_field_expected = 13;
constexpr int diag_bad_name = 39;

// A clause reader that meets a stop word returns without holding it, and the next reader asks the
// tokenizer again and expects the same word. The reader that takes the word calls
// accept_token_enq. The mask is set in begin_query.
bool ends_clause(uint32_t code) { return code == enq_token::end || (code & reader().stop_mask); }
// A word that begins a list clause ends the query of a select without
// "format is".
bool begins_list(uint32_t code)
{
    // The code is passed through as_list_word first, and the mask is tested on what comes back,
    // not on the code the tokenizer gave.
    code = as_list_word(code);
    return is_keyword(code) && (code & list_words);
}

// Runs a read with the capture on (quotes kept, names typed from the
// dictionary when they are not selected); the lines captured.
template <class Read>
text_line* captured(Read read)
{
    // Captures can nest: the outer list and settings are kept in locals and put back, so an inner
    // read does not add to the outer lines. Other results of the read, such as s.operators,
    // s.input and s.prompt, are left in the shared expression state, so callers must use them
    // before the next expression is read.
    enquiry_record& e = enquiry();
    enq_expr_state& s = expr_state();
    enq_reader_state& r = reader();
    const bool saved_capture = s.capture, saved_quotes = r.keep_quotes;
    const int16_t saved_lookup = e.lookup_mode;
    text_line* const saved_list = s.captured;
    s.capture = true;
    r.keep_quotes = true;
    e.lookup_mode = 0;
    s.captured = nullptr;
    read();
    text_line* lines = s.captured;
    s.captured = saved_list;
    s.capture = saved_capture;
    r.keep_quotes = saved_quotes;
    e.lookup_mode = saved_lookup;
    return lines;
}

// A node for a calculation or an INPUT item, at the end of the select list.
enq_field* new_calc_field(const std::string& name)
{
    // The node goes to the tail because list order matters: read_insert later pairs the items with
    // their targets by position.
    enquiry_record& e = enquiry();
    enq_field* node = new_enq_node<enq_field>();
    node->name = cut_text(name, enq_name_max);
    node->flags = sel_flag::selected;
    if (enq_field* tail = last_of(e.select_list))
        tail->next = node;
    else
        e.select_list = node;
    return node;
}

// The item's expression, or its INPUT parts, into the field.
void store_calculation(enq_field& f, text_line* lines)
{
    // Works from what the last captured read left in the expression state, so it has to follow
    // that read directly.
    const enq_expr_state& s = expr_state();
    // This comes before the INPUT branch, so that the type letter set there is the one that stays.
    type_calculation(f);
    if (s.input) {
        f.prompt = s.prompt;
        // An INPUT without a type of its own gets the letter N.
        f.type_letter = s.input_type ? s.input_type : 'N';
        f.case_flags = s.case_flags;
        f.justify = s.justify;
        // An INPUT item has a prompt and no expression. read_insert and select_plain_field tell
        // items apart by these two members.
        f.expression = nullptr;
    } else {
        f.expression = lines;
    }
}

// begin_query sets the counter to 0, so the first unnamed item of a query is "1", the next "2".
// read_insert relies on the leading digit to know a generated name.
std::string next_generated_name() { return std::to_string(++enquiry().generated_names); }

// A plain field of the select list under its qualifier: a field already
// selected under another qualifier is added again as new nodes.
void select_plain_field(const std::string& name, const std::string& qualifier)
{
    // Looks for a node to use in three steps: the same name under the same qualifier, then an
    // unselected node without qualifier, then a new one. For "a.qty, b.qty, a.qty" the third item
    // finds the nodes of the first, so two sets of nodes remain, not three.
    enquiry_record& e = enquiry();
    std::string object_q, alias_q;
    if (!qualifier.empty()) {
        enq_dict_object o;
        // A qualifier the dictionary knows as an object is kept as one; otherwise it is taken as
        // an alias. At most one of the two strings is filled, each cut to its own maximum length.
        if (find_object_row(-1, qualifier, o) >= 0)
            object_q = cut_text(qualifier, enq_name_max);
        else
            alias_q = cut_text(qualifier, enq_alias_max);
    }
    const std::string key = cut_text(name, enq_name_max);
    // Insert targets, calculations and INPUT items are passed over even when their name matches.
    // Element 1 is required so that the match is the head of an array's run of nodes.
    auto plain = [&](const enq_field* f) {
        return !(f->flags & sel_flag::insert_target) && !f->expression && f->prompt.empty() && f->element == 1 &&
               cut_text(f->name, enq_name_max) == key;
    };
    enq_field* first = nullptr;
    for (enq_field* f = e.select_list; f && !first; f = f->next)
        if (plain(f) && f->object_qualifier == object_q && f->alias_qualifier == alias_q)
            first = f;
    // A node that is in the list but not yet selected or qualified can be taken over, which avoids
    // a second copy of it.
    for (enq_field* f = e.select_list; f && !first; f = f->next)
        if (plain(f) && !(f->flags & sel_flag::selected) && f->object_qualifier.empty() && f->alias_qualifier.empty())
            first = f;
    if (!first)
        first = append_select_field(key, nullptr, 0, -1);
    enq_field* n = first;
    // An array field has one node per element, one after the other, so the whole run is marked.
    // The test of n comes first, so a null node ends the loop before first->occurs is read.
    for (int i = 0; n && i < first->occurs; ++i, n = n->next) {
        n->flags |= sel_flag::selected;
        n->object_qualifier = object_q;
        n->alias_qualifier = alias_q;
    }
}

// One item of the select list that begins with a name.
void read_name_item(const std::string word)
{
    // The word is taken by value because the caller passes r.token, which the tokenizer calls
    // below overwrite.
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    // For "ORD.*" the last two characters are cut and "ORD" is marked. The fields themselves are
    // added by expand_all_fields, after the from clause has been read.
    if (word.size() > 2 && word.compare(word.size() - 2, 2, ".*") == 0) {
        if (!e.sub_query) {
            from_object* f = add_from_object(word.substr(0, word.size() - 2), nullptr);
            f->flags |= from_flag::all_fields;
        }
        return;
    }
    std::string qualifier, name = word;
    // Split at the first dot: "ORD.QTY" gives the qualifier ORD and the name QTY, and a word
    // without a dot keeps an empty qualifier.
    if (const size_t dot = word.find('.'); dot != std::string::npos) {
        qualifier = word.substr(0, dot);
        name = word.substr(dot + 1);
    }
    (void)r;
    const uint32_t t = enquiry_tokenizer();
    if (is_word(t, VERB_EQUAL)) {
        if (!qualifier.empty())
            report_enq_message(message_text(ENQ_OBJECT_PREFIX_NOT_ALLOWED), word.c_str());
        // A word of the verb table that came as a name (the query tool's
        // filter made it one) may name a calculation, as it may name a
        // field.
        std::string checked = name;
        // classify_name gets a writable pointer, so it works on a copy and the name stored in the
        // field keeps its text.
        const int kind = classify_name(checked.data());
        if (kind != 0 && !(kind == 4 && find_verb(checked.c_str())))
            report_enq_error(diag_bad_name);
        text_line* lines = captured([] { read_expression(1); });
        if (!e.sub_query)
            store_calculation(*new_calc_field(name), lines);
        return;
    }
    // The token after the word was not "=", so it goes back and read_calc_expression continues
    // from there, with the word handed over as the first operand.
    hold_token_enq();
    text_line* lines = captured([&] { read_calc_expression(word); });
    const enq_expr_state& s = expr_state();
    // Whether the item was a bare name is known only after it has been read as an expression.
    // "QTY" has no operator and becomes a plain field, its captured lines left unused; "QTY * 2"
    // has one and becomes a calculation under a generated name; "QTY[2]" is subscripted and does
    // too.
    if (s.operators == 0 && !s.subscripted && !s.input) {
        select_plain_field(name, qualifier);
        return;
    }
    if (!e.sub_query)
        store_calculation(*new_calc_field(next_generated_name()), lines);
}

void read_select_list()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    uint32_t t = enquiry_tokenizer();
    if (is_word(t, VERB_MULTIPLY)) {
        // The flag is acted on by expand_all_fields, since the objects are not known until the
        // from clause has been read.
        if (!e.sub_query)
            e.statement |= stmt_flag::all_fields;
        t = enquiry_tokenizer();
        // "*" has to stand alone. Anything after it is reported and skipped, so that read_from
        // still starts at a clause word.
        if (!ends_clause(t)) {
            report_enq_message(message_text(ENQ_NO_OTHER_SELECTIONS), r.token.c_str());
            skip_to_stop();
        }
        return;
    }
    // The first token was not "*", so the loop must see it again as the start of an item.
    hold_token_enq();
    for (;;) {
        t = enquiry_tokenizer();
        if (ends_clause(t))
            return;
        // An unknown word is handled as a name, which leaves it to the expression and field code
        // to judge it.
        if (t == enq_token::name || t == enq_token::unknown) {
            read_name_item(r.token);
        } else if (t == enq_token::text || t == enq_token::number || is_word(t, VERB_LEFT_PAREN) ||
                   is_word(t, VERB_MINUS) || is_word(t, VERB_INPUT) || (is_keyword(t) && (t & VERB_CLASS_OPERAND))) {
            // The token is itself the first part of the expression, so it is put back before the
            // capture starts; otherwise the stored text would begin at the second token.
            hold_token_enq();
            text_line* lines = captured([] { read_expression(1); });
            if (!e.sub_query)
                store_calculation(*new_calc_field(next_generated_name()), lines);
        } else {
            // The loop goes on with the next token, so one bad item does not hide errors in later
            // ones.
            report_enq_error(diag_field_expected);
        }
    }
}

void read_from()
{
    enq_reader_state& r = reader();
    uint32_t t = enquiry_tokenizer();
    if (!is_word(t, VERB_FROM)) {
        report_enq_message(message_text(ENQ_FROM_EXPECTED), r.token.c_str());
        // Skipping is left out when the token is already a stop word, since the clauses that
        // follow can then still be read.
        if (!ends_clause(t))
            skip_to_stop();
        return;
    }
    accept_token_enq();
    for (;;) {
        t = enquiry_tokenizer();
        if (ends_clause(t))
            return;
        // This test precedes the name test because a word of the list section would otherwise be
        // taken for an object. The held token passes through read_select_clauses and
        // read_output_section, which hold it again for the list section.
        if (begins_list(t)) {
            hold_token_enq();
            return;
        }
        // Reset on each turn, so "outer" or "optional" applies to the one object after it and not
        // to the rest of the list.
        bool outer = false;
        if (is_word(t, VERB_OUTER) || is_word(t, VERB_OPTIONAL)) {
            outer = true;
            t = enquiry_tokenizer();
            if (ends_clause(t)) {
                report_enq_error(diag_object_expected);
                return;
            }
        }
        if (t != enq_token::name) {
            report_enq_error(diag_object_expected);
            continue;
        }
        // Copied because the look-ahead for "=" replaces r.token.
        const std::string first = r.token;
        std::string second;
        t = enquiry_tokenizer();
        if (is_word(t, VERB_EQUAL)) {
            t = enquiry_tokenizer();
            if (t == enq_token::name)
                second = r.token;
            else {
                report_enq_error(diag_object_expected);
                hold_token_enq();
            }
        } else {
            hold_token_enq();
        }
        if (enquiry().sub_query)
            continue;
        // In "C = CUSTOMER" the object is CUSTOMER and C is passed as its name in the query.
        // Without "=" the first word is the object and no second name is given.
        from_object* f = second.empty() ? add_from_object(first, nullptr) : add_from_object(second, first.c_str());
        if (outer)
            f->flags |= from_flag::optional;
    }
}

// group by, order by: fields of the select list, "descending" after a field
// in order by.
void read_query_field_list(field_ref*& list, bool order)
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    uint32_t t = enquiry_tokenizer();
    // "by" may be left out. The token in hand is then the first field, and the hold that follows
    // gives it back to the loop.
    if (is_word(t, VERB_BY) || (order && is_word(t, VERB_ON)))
        t = enquiry_tokenizer();
    hold_token_enq();
    const int16_t saved_lookup = e.lookup_mode;
    // Names are looked up in another mode while this list is read. The loop is left by break
    // alone, so the saved mode is put back on the way out.
    e.lookup_mode = 1;
    for (;;) {
        t = enquiry_tokenizer();
        // A list clause word ends the list: the list section begins there.
        if (t != enq_token::name || begins_list(t)) {
            hold_token_enq();
            break;
        }
        const std::string reference = r.token;
        enq_field* f = find_select_field(reference);
        // The subscript is read even when the field was not found, so its brackets are not taken
        // for the next item; 1 then stands in for the count.
        const int element = read_element_index(f ? f->occurs : 1);
        if (f && element > 0) {
            if (element > f->occurs) {
                report_enq_error(diag_bad_number);
                f = nullptr;
            } else {
                // Element nodes follow one another, so [3] of a field with 5 elements takes two
                // steps from the first node. Without a subscript the element is 0 and the
                // reference stays on the first node.
                for (int i = 1; i < element && f; ++i)
                    f = f->next;
            }
        }
        if (element < 0)
            f = nullptr;
        if (order) {
            t = enquiry_tokenizer();
            if (is_word(t, VERB_DESC)) {
                // The flag is set on the field in the select list, not on the reference, so it
                // holds for that field wherever it is used.
                if (f)
                    f->flags |= sel_flag::descending;
            } else {
                hold_token_enq();
            }
        }
        if (f && !e.sub_query)
            append_field_ref(list, f);
    }
    e.lookup_mode = saved_lookup;
}

// The tokens after "union" up to "format", "order" or the end of input.
void read_union()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    const bool saved_quotes = r.keep_quotes;
    // Quotes have to stay in the tokens because the text is later put together again and read as a
    // query.
    r.keep_quotes = true;
    for (;;) {
        const uint32_t t = enquiry_tokenizer();
        if (t == enq_token::end || is_word(t, VERB_FORMAT) || is_word(t, VERB_ORDER))
            break;
        // The text contains clause words such as select and from, which are stop words, so each
        // token is accepted here before the next is asked for.
        accept_token_enq();
        if (e.sub_query)
            continue;
        // The start line is that of the first token other than "all". After "union all" the first
        // pass leaves it at 0 and the next token sets it; after plain "union" the first token
        // does. check_unions uses it to keep line numbers right.
        if (e.unions.tokens.empty() || (e.unions.start_line == 0 && !is_word(t, VERB_ALL)))
            if (!is_word(t, VERB_ALL))
                e.unions.start_line = r.token_line;
        // The slashes are put back in front of a comment, and the line end is kept below, so that
        // a comment does not swallow the tokens after it when the text is read again.
        std::string text = t == enq_token::comment ? "//" + r.token : r.token;
        if (r.token_ends_line)
            text += '\n';
        // The two lists run in step: a token and its code have the same index. A further "union"
        // is stored like any other token, which is how a chain of unions is kept.
        e.unions.tokens.push_back(text);
        e.unions.codes.push_back(t);
    }
    r.keep_quotes = saved_quotes;
    if (!e.sub_query)
        e.unions.present = true;
}

void read_where(text_line*& list)
{
    // The condition is read in a sub-query as well, to move past it, but its lines are not
    // attached to the list.
    text_line* lines = captured([] { read_expression(0); });
    if (enquiry().sub_query)
        return;
    // A repeated clause adds its lines after the earlier ones and does not replace them.
    if (text_line* tail = last_of(list))
        tail->next = lines;
    else
        list = lines;
}

// The clauses of a select after its from clause, in any order.
void read_select_clauses()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    for (;;) {
        const uint32_t t = enquiry_tokenizer();
        // "format" is left unaccepted, so that read_output_section meets it as its first token.
        if (t == enq_token::end || is_word(t, VERB_FORMAT))
            return;
        if (begins_list(t)) {
            hold_token_enq();
            return;
        }
        // A token that is no keyword gets 0 and falls through to the error branch, where it is
        // accepted first so that the skip can move on to the next clause.
        const uint16_t verb = is_keyword(t) ? verb_number(t) : 0;
        if (verb == VERB_GROUP) {
            accept_token_enq();
            read_query_field_list(e.group_by, false);
        } else if (verb == VERB_HAVING) {
            accept_token_enq();
            read_where(e.having_lines);
        } else if (verb == VERB_ORDER) {
            accept_token_enq();
            read_query_field_list(e.order_by, true);
        } else if (verb == VERB_UNION) {
            accept_token_enq();
            read_union();
        } else if (verb == VERB_WHEN) {
            accept_token_enq();
            read_where(e.where_lines);
        } else {
            if (t == enq_token::comment)
                report_enq_message(message_text(ENQ_COMMENTS_ONLY_AT_START), r.token.c_str());
            else
                report_enq_error(diag_unknown_statement);
            accept_token_enq();
            skip_to_stop();
        }
    }
}

void expand_all_fields();

void read_select()
{
    enquiry_record& e = enquiry();
    // Expects the word "select" to have been accepted by the caller. The same path serves a select
    // statement, the select of an insert and a part of a union.
    uint32_t t = enquiry_tokenizer();
    if (is_word(t, VERB_DISTINCT)) {
        if (!e.sub_query)
            e.statement |= stmt_flag::distinct;
    } else {
        hold_token_enq();
    }
    read_select_list();
    read_from();
    // The fields of "*" and "object.*" are in the select list before the
    // clauses that name fields are read.
    expand_all_fields();
    read_select_clauses();
}

void read_insert()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    e.statement |= stmt_flag::insert;
    uint32_t t = enquiry_tokenizer();
    if (is_word(t, VERB_INTO))
        t = enquiry_tokenizer();
    if (t != enq_token::name) {
        report_enq_error(diag_object_expected);
        return;
    }
    const std::string target = r.token;
    e.from_list = nullptr;
    // The switch is on for this one call, so the objects of the select that follows are added in
    // the ordinary way.
    e.single_object = 1;
    add_from_object(target, nullptr);
    e.single_object = 0;
    // Every field of the target enters the select list as an insert target, not yet selected; the
    // name list below, or its absence, decides which ones take a value.
    add_object_fields(target, sel_flag::insert_target);
    t = enquiry_tokenizer();
    if (is_word(t, VERB_LEFT_PAREN)) {
        for (;;) {
            t = enquiry_tokenizer();
            if (is_word(t, VERB_RIGHT_PAREN))
                break;
            if (ends_clause(t) || t == enq_token::comment) {
                report_enq_message((std::string(message_text(ENQ_EXPECTING_MATCHING)) + " )").c_str(),
                                   r.token.c_str());
                break;
            }
            if (t != enq_token::name) {
                report_enq_error(diag_field_expected);
                continue;
            }
            const std::string name = cut_text(r.token, enq_name_max);
            enq_field* found = nullptr;
            for (enq_field* f = e.select_list; f; f = f->next)
                if ((f->flags & sel_flag::insert_target) && f->name == name) {
                    found = f;
                    break;
                }
            const int element = read_element_index(found ? found->occurs : 1);
            if (found && element > 0) {
                // Steps along the nodes while the name stays the same, so a subscript past the
                // last element cannot end up on the next field of the object.
                for (int i = 1; i < element && found && found->name == name; ++i)
                    found = found->next;
                if (!found || found->name != name || element > found->occurs) {
                    report_enq_error(diag_bad_number);
                    found = nullptr;
                }
            }
            if (!found) {
                report_enq_message(message_text(ENQ_FIELD_NOT_IN_OBJECT), name.c_str());
                continue;
            }
            // An array named without a subscript stands for all its elements, so its whole run is
            // selected; with a subscript just that element is.
            if (element == 0) {
                enq_field* n = found;
                for (int i = 0; n && i < found->occurs; ++i, n = n->next)
                    n->flags |= sel_flag::selected;
            } else {
                found->flags |= sel_flag::selected;
            }
        }
        t = enquiry_tokenizer();
    } else {
        for (enq_field* f = e.select_list; f; f = f->next)
            f->flags |= sel_flag::selected;
    }
    if (is_word(t, VERB_VALUES)) {
        report_enq_message(message_text(ENQ_VALUES_NOT_IMPLEMENTED), r.token.c_str());
        accept_token_enq();
        skip_to_stop();
        return;
    }
    if (!is_word(t, VERB_SELECT)) {
        report_enq_error(diag_syntax);
        if (!ends_clause(t))
            skip_to_stop();
        return;
    }
    accept_token_enq();
    // read_select appends to this same list, so the last target has to be noted first. It marks
    // where the list is cut in two afterwards: targets stay in select_list and the select's own
    // items move to insert_list.
    enq_field* const last_target = last_of(e.select_list);
    read_select();
    // The listed targets take the select items in order.
    enq_field* items = last_target ? last_target->next : e.select_list;
    if (last_target)
        last_target->next = nullptr;
    e.insert_list = items;
    enq_field* item = items;
    // Walks both lists together, passing over targets that were not selected, and stops when
    // either runs out. For "insert into T (A, B) select X, Y * 2", A gets the text X and B the
    // lines of the calculation.
    for (enq_field* f = e.select_list; f && item; f = f->next) {
        if (!(f->flags & sel_flag::selected))
            continue;
        if (!item->prompt.empty()) {
            f->prompt = item->prompt;
            f->value_name = item->name;
            f->type_letter = item->type_letter;
            f->case_flags = item->case_flags;
            f->justify = item->justify;
        } else if (item->expression) {
            f->expression = item->expression;
            // A name that starts with a digit came from next_generated_name, so it is not handed
            // on as the name of the value.
            if (!item->name.empty() && !std::isdigit(static_cast<unsigned char>(item->name[0])))
                f->value_name = item->name;
        } else {
            // A plain field becomes a one-line expression: its alias or else its object, a dot,
            // the name, and the subscript text where there is one.
            std::string text;
            if (!item->alias_qualifier.empty())
                text = item->alias_qualifier + ".";
            else if (!item->object_qualifier.empty())
                text = item->object_qualifier + ".";
            text += item->name + enq_subscript_text(item->occurs, item->element);
            f->expression = nullptr;
            append_text_line(f->expression, text, 0);
        }
        // An array item stands for its elements: the next item follows them.
        enq_field* next = item->next;
        if (item->expression == nullptr && item->prompt.empty())
            for (int i = 1; next && i < item->occurs; ++i)
                next = next->next;
        item = next;
    }
}

void read_update()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    e.statement |= stmt_flag::update;
    uint32_t t = enquiry_tokenizer();
    if (t != enq_token::name) {
        report_enq_error(diag_object_expected);
        return;
    }
    add_from_object(r.token, nullptr);
    t = enquiry_tokenizer();
    // "set" may be left out; the token is then the first field name and goes back for the loop.
    if (!is_word(t, VERB_SET))
        hold_token_enq();
    for (;;) {
        t = enquiry_tokenizer();
        // The token that ended the loop stays in t, and the test for the condition after the loop
        // depends on it.
        if (ends_clause(t))
            break;
        if (t != enq_token::name) {
            report_enq_error(diag_field_expected);
            continue;
        }
        const std::string name = cut_text(r.token, enq_name_max);
        enq_field* f = add_select_field(name, nullptr, 0, -1);
        const int element = read_element_index(f->occurs);
        if (element > f->occurs) {
            report_enq_error(diag_bad_number);
        } else {
            for (int i = 1; i < element; ++i)
                f = f->next;
        }
        t = enquiry_tokenizer();
        if (!is_word(t, VERB_EQUAL)) {
            report_enq_error(diag_unknown_statement);
            hold_token_enq();
            continue;
        }
        text_line* lines = captured([] { read_expression(1); });
        // A full copy is taken before store_calculation, which types the field as a calculation.
        enq_field saved = *f;
        store_calculation(*f, lines);
        // A set field keeps its dictionary type; only its value is new.
        f->type_word = saved.type_word;
        f->width = saved.width;
        // An INPUT value keeps the letter that store_calculation has just given it; an expression
        // gets the field's own letter back.
        if (f->prompt.empty())
            f->type_letter = saved.type_letter;
        f->flags |= sel_flag::selected;
    }
    if (is_word(t, VERB_WHEN)) {
        accept_token_enq();
        read_where(e.where_lines);
    }
}

void read_delete()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    e.statement |= stmt_flag::remove;
    uint32_t t = enquiry_tokenizer();
    if (is_word(t, VERB_FROM)) {
        accept_token_enq();
        t = enquiry_tokenizer();
    }
    if (t != enq_token::name) {
        report_enq_error(diag_object_expected);
        return;
    }
    const std::string object = r.token;
    add_from_object(object, nullptr);
    // A delete selects all fields of its object, as the statement names none itself.
    add_object_fields(object, sel_flag::selected);
    t = enquiry_tokenizer();
    if (is_word(t, VERB_WHEN)) {
        accept_token_enq();
        read_where(e.where_lines);
    } else {
        // The token goes back so that parse_enquiry_query_section can check that the input ends
        // here.
        hold_token_enq();
    }
}

// "format is ..." of a select, or a list clause that starts the list section.
void read_output_section()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    uint32_t t = enquiry_tokenizer();
    if (!is_word(t, VERB_FORMAT)) {
        if (t == enq_token::end)
            return;
        if (begins_list(t)) {
            hold_token_enq();
            return;
        }
        report_enq_message(message_text(ENQ_TEXT_AFTER_QUERY), r.token.c_str());
        return;
    }
    accept_token_enq();
    t = enquiry_tokenizer();
    if (is_word(t, VERB_IS))
        t = enquiry_tokenizer();
    const uint16_t verb = is_keyword(t) ? verb_number(t) : 0;
    if (verb == VERB_EXCEL) {
        e.excel = 1;
        // The file name is optional. A token that is no usable value goes back to the reader.
        const uint32_t v = enquiry_value_token();
        if ((v == enq_token::text || v == enq_token::unknown) && !r.token.empty())
            e.excel_name = cut_text(r.token, enq_excel_max);
        else
            hold_token_enq();
        return;
    }
    // Both this format and the one above return at once, without looking at the token that may
    // start a list section.
    if (verb == VERB_RPT) {
        e.report_format = 1;
        return;
    }
    if (verb == VERB_LOTUS)
        e.list_flags |= list_flag::spreadsheet;
    else if (verb == VERB_EXTERNAL)
        e.list_flags |= list_flag::external;
    else if (verb != VERB_LST)
        report_enq_message(message_text(ENQ_UNKNOWN_FORMAT), r.token.c_str());
    // One token is read ahead because a comment directly after the format is reported; anything
    // else is held for the list section.
    t = enquiry_tokenizer();
    if (t == enq_token::comment) {
        report_enq_message(message_text(ENQ_COMMENTS_ONLY_AT_START), r.token.c_str());
    } else {
        as_list_word(t);
        hold_token_enq();
    }
}

// The fields of every from-object marked for all of them (of every object
// when the select has "*").
void expand_all_fields()
{
    enquiry_record& e = enquiry();
    const bool all = e.statement & stmt_flag::all_fields;
    for (from_object* f = e.from_list; f; f = f->next) {
        if (!all && !(f->flags & from_flag::all_fields))
            continue;
        // The query's own name for the object serves when no object name is stored.
        add_object_fields(f->object_name.empty() ? f->query_name : f->object_name, sel_flag::selected);
        // The mark is cleared once the fields are in the list, so the object is not expanded again
        // on its account.
        f->flags &= uint8_t(~from_flag::all_fields);
    }
}

// The start of a query: the union text cleared, the comments before the
// statement kept; the statement's first token.
uint32_t begin_query()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    // check_unions depends on this reset: after a part is read, the union is present only if that
    // part held another one.
    e.unions = union_text{};
    r.stop_mask = query_words;
    e.generated_names = 0;
    uint32_t t;
    // The first token that is no comment is returned unaccepted; the callers check it and accept
    // it themselves.
    while ((t = enquiry_tokenizer()) == enq_token::comment)
        append_text_line(e.comments, r.token, r.token_line);
    return t;
}

// A union's part as a query of its own: a select, then the end of input.
void parse_union_query()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    const uint32_t t = begin_query();
    if (!is_word(t, VERB_SELECT)) {
        report_enq_message(message_text(ENQ_STATEMENT_REQUIRED), r.token.c_str());
        return;
    }
    accept_token_enq();
    e.statement |= stmt_flag::select;
    read_select();
    // A part has no output section of its own, so any token left over is reported.
    if (enquiry_tokenizer() != enq_token::end)
        report_enq_message(message_text(ENQ_TEXT_AFTER_QUERY), r.token.c_str());
}

// The record emptied for another read of a file, its message mode kept;
// the dictionaries opened for it.
void restart_record(const std::string path)
{
    // The path is taken by value because callers pass e.path, which belongs to the record that is
    // emptied here. Callers close the dictionaries beforehand, since this opens them again.
    enquiry_record& e = enquiry();
    const int16_t mode = e.message_mode;
    reset_enquiry_record();
    e.message_mode = mode;
    e.path = path;
    open_enquiry_dictionaries();
}

// Each part of the union read as a query of its own, so that its errors are
// found; the record is emptied for each.
void check_unions()
{
    enquiry_record& e = enquiry();
    const std::string path = e.path;
    // Each pass reads one part and leaves the rest of the chain in e.unions. For "A union B union
    // C" the file read stored "B union C"; the first pass reads B and stores "C", the second reads
    // C and finds no more.
    while (e.unions.present) {
        // A copy, because begin_query and the record's restart both clear the stored text while
        // this part is still in use.
        const union_text part = e.unions;
        const std::string& dir = private_temp_dir();
        char name[512];
        if (dir.empty() || create_temp_file(dir.c_str(), name, sizeof name, "", 1, "R1") < 0) {
            if (e.message_mode != 0)
                show_message_fmt("%s '%s'", message_text(ENQ_CANT_OVERWRITE), dir.c_str());
            return;
        }
        // Blank lines push the part down to its own line in the file: with a start line of 12, 11
        // line ends come first, so line numbers in errors match the file. A start line of 0 gives
        // no padding.
        std::string text(size_t(std::max(0, part.start_line - 1)), '\n');
        text += union_tokens_text(part, false);
        text += '\n';
        const int fd = ::open(name, O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool written = fd >= 0 && platform::write_fully(fd, text) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!written) {
            ::unlink(name);
            if (e.message_mode != 0)
                show_message_fmt("%s '%s'", message_text(ENQ_CANT_OVERWRITE), name);
            return;
        }
        restart_record(path);
        if (open_enquiry_input(name) < 0) {
            ::unlink(name);
            if (e.message_mode != 0)
                show_message_fmt("%s '%s'", message_text(ENQ_CANT_OPEN), name);
            return;
        }
        // The reader is given the path of the enquiry in place of the temporary name, to go with
        // the line numbers kept above.
        reader().file_name = path;
        parse_union_query();
        // Input and dictionaries are closed before the error check, so the next pass can open both
        // again.
        close_enquiry_input();
        close_dictionaries();
        ::unlink(name);
        if (e.error_line) {
            if (e.message_mode != 0)
                show_message_fmt("%s", message_text(ENQ_UNION_ERRORS));
            return;
        }
    }
}

}  // namespace

int read_element_index(int occurs)
{
    // Returns 0 when no bracket follows, with the token held, the element number for a good
    // subscript, and -1 for a bad one. The upper limit is left to the callers, which compare the
    // result with the field's count.
    enq_reader_state& r = reader();
    uint32_t t = enquiry_tokenizer();
    if (!is_word(t, VERB_LEFT_BRACKET)) {
        hold_token_enq();
        return 0;
    }
    t = enquiry_tokenizer();
    int element = -1;
    // A whole number from 1 up is needed: [3] gives 3, while [0] and [2.5] leave -1.
    if (t == enq_token::number && r.value >= 1 && r.value == double(int(r.value)) && (r.type_word & 0x1F) == 0) {
        element = int(r.value);
        t = enquiry_tokenizer();
        // A number followed by something else, as in [3+1], is no plain element, so the result
        // goes back to -1 and the loop below moves past the rest.
        if (!is_word(t, VERB_RIGHT_BRACKET))
            element = -1;
    }
    // Any other subscript runs to its closing bracket.
    while (!is_word(t, VERB_RIGHT_BRACKET)) {
        // Without a closing bracket the skip stops at the clause word, so the clauses after it are
        // still read.
        if (ends_clause(t) || t == enq_token::comment) {
            hold_token_enq();
            return -1;
        }
        t = enquiry_tokenizer();
    }
    (void)occurs;
    return element;
}

// Returns 0 when the input holds nothing but comments, and 1 once a statement was begun, even if
// it had errors; those show in e.error_line.
int parse_enquiry_query_section()
{
    enquiry_record& e = enquiry();
    enq_reader_state& r = reader();
    const uint32_t t = begin_query();
    if (t == enq_token::end)
        return 0;
    const uint16_t verb = is_keyword(t) ? verb_number(t) : 0;
    accept_token_enq();
    if (verb == VERB_DELETE) {
        read_delete();
    } else if (verb == VERB_INSERT) {
        read_insert();
    } else if (verb == VERB_SELECT) {
        e.statement |= stmt_flag::select;
        read_select();
    } else if (verb == VERB_UPDATE) {
        read_update();
    } else {
        report_enq_message(message_text(ENQ_STATEMENT_REQUIRED), r.token.c_str());
    }
    if (e.error_line)
        return 1;
    // The select inside an insert does not set this flag, so an insert, like update and delete,
    // must be followed by the end of the input.
    if (e.statement & stmt_flag::select) {
        read_output_section();
    } else if (enquiry_tokenizer() != enq_token::end) {
        report_enq_message(message_text(ENQ_TEXT_AFTER_QUERY), r.token.c_str());
    }
    return 1;
}

int read_enquiry_file()
{
    enquiry_record& e = enquiry();
    // Returns -1 when the file cannot be opened; otherwise the result is that of the query
    // section.
    if (open_enquiry_input(e.path) < 0)
        return -1;
    int result = parse_enquiry_query_section();
    // unions_checked keeps the second read from starting the check again, so the recursion goes
    // one level deep.
    if (result == 1 && e.error_line == 0 && e.unions.present && !e.unions_checked) {
        close_enquiry_input();
        close_dictionaries();
        check_unions();
        // The check leaves the record filled from the union's parts, so it is emptied and the file
        // read again from the start. The flag is set after the restart because the restart empties
        // the record.
        restart_record(e.path);
        e.unions_checked = 1;
        result = read_enquiry_file();
        e.unions_checked = 0;
        // The inner call has already closed the input, so this path leaves without closing it.
        return result;
    }
    // The list section is read from the same open input, right after the query. It is passed over
    // for the spreadsheet and excel formats, and report format loads its lines by another call.
    if (result == 1 && e.error_line == 0) {
        if (e.report_format)
            load_report_lines();
        else if (!(e.list_flags & list_flag::spreadsheet) && !e.excel)
            parse_enquiry_report_section();
    }
    close_enquiry_input();
    return result;
}

}  // namespace quo
