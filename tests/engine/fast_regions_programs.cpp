// The regions' generated programs: loops with IF, SWITCH, nested loops,
// BREAK and CONTINUE, elements, texts and the text built-ins, statements
// the registers leave to the executor (fast_forms_fixture.h).
#include "fast_forms_fixture.h"

namespace quo::testing {

// A number literal of exactly this double (-0 and fractions too).
void FastForms::exact(chain& c, double v)
{
    const uint32_t value = b.bytes_in_code(&v, 8);
    const uint32_t op = b.emit(c, op_push_literal);
    set_u24(b.at(op), op_args::push_literal::value, value);
    set_u16(b.at(op), op_args::push_literal::type_word, make_type_word(tw_float, 10, 4, true));
}

bool FastForms::builtin_call(chain& c, const std::function<void(chain&)>& operand, const std::function<void(chain&)>& text,
                  std::mt19937* stream)
{
    if (!builtin_drawn(stream)) return false;
    const builtin_draws own(*this, stream);
    if (text && pick(5) == 0) {  // pattern of a text, its pattern a literal or a text worked out
        static const char* const patterns[] = {";", "ab", "a*b", "[0-9]*", "^it", "2$", "?", "[~a]", "", "\\?",
                                               "m 1", "[a-z]*[0-9]", "*", "b*$", "[ab"};
        in_block(c, text);
        in_block(c, [&](chain& a) {
            if (pick(4) == 0) return text(a);
            b.string(a, patterns[pick(int(std::size(patterns)))]);
        });
        call_builtin(c, builtin_code("pattern"), 2);
        return true;
    }
    // kind: n numbers, d a day number or seconds then numbers of months
    // and years, c months, years and days; args 0: idx of 3 to 5.
    struct function {
        uint16_t code;
        int args;
        char kind;
    };
    static const function functions[] = {
        {builtin_code("abs"), 1, 'n'},      {builtin_code("integer"), 1, 'n'},   {builtin_code("fraction"), 1, 'n'},
        {builtin_code("sign_of"), 1, 'n'},  {builtin_code("square_root"), 1, 'n'}, {builtin_code("power_of"), 2, 'n'},
        {builtin_code("sin"), 1, 'n'},      {builtin_code("cos"), 1, 'n'},       {builtin_code("tan"), 1, 'n'},
        {builtin_code("a_and"), 2, 'n'},    {builtin_code("a_or"), 2, 'n'},      {builtin_code("a_not"), 1, 'n'},
        {builtin_code("l_shift"), 2, 'n'},  {builtin_code("r_shift"), 2, 'n'},   {builtin_code("day"), 1, 'd'},
        {builtin_code("month"), 1, 'd'},    {builtin_code("year"), 1, 'd'},      {builtin_code("dow"), 1, 'd'},
        {builtin_code("julian"), 3, 'c'},   {builtin_code("days_in_month"), 2, 'c'}, {builtin_code("leap_year"), 1, 'c'},
        {builtin_code("add_month"), 3, 'd'}, {builtin_code("hour"), 1, 'd'},     {builtin_code("minute"), 1, 'd'},
        {builtin_code("second"), 1, 'd'},   {builtin_code("idx"), 0, 'n'}};
    static const double numbers[] = {0, -0.0, 1, -1, 2.5, -2.5, 2.999999995, -2.999999995, 0.999999991, 7.00000001,
                                     0.5, -0.5, 1e10, -3e9, 2147483647.6, 4294967296.0, 9007199254740993.0, 1e300, 31};
    static const double days[] = {0, 1, 59, 36525, 44000, 65535, 65536, -5, 40000.5, 86399, -3600};
    static const double months[] = {0, 1, 2, 12, 13, -1, 25, 2000, 99, 1900, 2079, 2080, 1899};
    static const double wholes_of_any[] = {0, 1, -1, 7, 65535, 2147483647, 3000000000.0, 1e12, 9007199254740991.0};
    const function* f = &functions[pick(int(std::size(functions)))];
    const int args = f->args ? f->args : 3 + pick(3);
    for (int k = 0; k < args; ++k)
        in_block(c, [&](chain& a) {
            // (A day number mostly one of the list: few others are dates.)
            if (f->kind == 'd' && k == 0 && pick(4)) return exact(a, days[pick(int(std::size(days)))]);
            if (pick(2)) return operand(a);
            if (f->kind == 'd' && k == 0) return exact(a, days[pick(int(std::size(days)))]);
            if (f->kind != 'n') return exact(a, months[pick(int(std::size(months)))]);
            exact(a, wholes ? wholes_of_any[pick(int(std::size(wholes_of_any)))] : numbers[pick(int(std::size(numbers)))]);
        });
    call_builtin(c, f->code, args);
    // In programs of whole numbers, now and then its remainder by a
    // literal: of a whole number, within the lesser of two bounds and
    // stored into fields whose own bounds lie on either side of it.
    if (wholes && pick(2) == 0) {
        static const double divisors[] = {7, 100, 1000, 65536, 1000000};
        b.number(c, divisors[pick(int(std::size(divisors)))]);
        b.emit(c, op_remainder);
    }
    return true;
}

// Now and then (as builtin_call draws) a text of fstr or zstr of a
// number (digits and decimals in and out of their ranges), or idx
// among two to four texts.
bool FastForms::text_builtin(chain& c, const std::function<void(chain&)>& text, const std::function<void(chain&)>& number,
                  std::mt19937* stream)
{
    if (!builtin_drawn(stream)) return false;
    const builtin_draws own(*this, stream);
    static const double values[] = {0, -0.0, 12.5, -3.75, 2.675, 0.004999999, 1e17, -123456.789, 99.995, 7};
    static const double digits[] = {0, 1, 3, 7, 12, 18, 20, -2, 4.6};
    static const double decimals[] = {0, 1, 2, 4, -1, 10, 2.5};
    if (pick(3) == 0) {
        in_block(c, [&](chain& a) {
            if (pick(2)) return number(a);
            exact(a, double(1 + pick(4)));
        });
        const int n = 2 + pick(3);
        for (int k = 0; k < n; ++k) in_block(c, text);
        call_builtin(c, builtin_code("idx"), n + 1);
        return true;
    }
    in_block(c, [&](chain& a) {
        if (pick(2)) return number(a);
        exact(a, values[pick(int(std::size(values)))]);
    });
    in_block(c, [&](chain& a) { exact(a, digits[pick(int(std::size(digits)))]); });
    in_block(c, [&](chain& a) { exact(a, decimals[pick(int(std::size(decimals)))]); });
    call_builtin(c, pick(2) ? builtin_code("fstr") : builtin_code("zstr"), 3);
    return true;
}

// A text worked out by the text built-ins, each argument in a block as
// the compiler puts it: concat of two to four texts, str of any number
// (every stored kind, fractions, -0, past 2^53), sub_string at
// positions and lengths in and out of the text, upper_case and
// lower_case; or a text operand, a stored result or a text that val
// reads (well formed or not).
void FastForms::region_text(chain& c, int depth)
{
    static const char* const numbers[] = {"12", " 3.5 ", "-7", "1e5", "12abc", "", "1,000", "0.0001",
                                          "-0", "abc", "99999999999999999999", "+4", "3.", ".5", "1 2", "  -12.75"};
    static const double positions[] = {-3, 0, 1, 2, 3, 5, 8, 13, 40, 2.5, 1.4999, 0.5, -0.5};
    const auto arg = [&](const std::function<void(chain&)>& fill) { in_block(c, fill); };
    const auto position = [&](chain& a) {
        if (pick(4) == 0)
            region_expression(a, 0);
        else
            b.number(a, positions[pick(int(std::size(positions)))]);
    };
    if (text_builtin(c, [&](chain& a) { region_text(a, depth - 1); }, [&](chain& a) { region_expression(a, 1); }))
        return;
    switch (depth > 0 ? pick(10) : pick(4)) {
    case 0: text_operand(c); return;
    case 1: b.push(c, outs[size_t(pick(int(outs.size())))]); return;
    case 2:
    case 3: b.string(c, numbers[pick(int(std::size(numbers)))]); return;
    case 4:
    case 5: {
        const int n = 2 + pick(3);
        for (int k = 0; k < n; ++k) arg([&](chain& a) { region_text(a, depth - 1); });
        return call_builtin(c, builtin_code("concat"), n);
    }
    case 6:
        arg([&](chain& a) { region_expression(a, pick(2)); });
        return call_builtin(c, builtin_code("str"), 1);
    case 7:
        arg([&](chain& a) { region_text(a, depth - 1); });
        arg(position);
        arg(position);
        return call_builtin(c, builtin_code("sub_string"), 3);
    default:
        arg([&](chain& a) { region_text(a, depth - 1); });
        return call_builtin(c, pick(2) ? builtin_code("upper_case") : builtin_code("lower_case"), 1);
    }
}

// A text operand of a comparison: a text field, an element of the
// text array (now and then out of bounds) or a literal with trailing
// blanks, a NUL, other case or none.
void FastForms::text_operand(chain& c)
{
    static const char* const literals[] = {"", "ab", "ab  ", "AB", "item 12", "b", "a\0z", "zz"};
    const int k = pick(3);
    if (k == 0 && !texts.empty()) {
        b.push(c, texts[size_t(pick(int(texts.size())))]);
    } else if (k == 1) {
        b.push(c, words, random_subscript(4));
    } else {
        const char* l = literals[pick(int(std::size(literals)))];
        b.string(c, std::string(l, l[0] == 'a' && l[1] == '\0' ? 3 : std::strlen(l)));
    }
}

// SWITCH on a number: one to three CASEs of one or two values (whole,
// fractions, negative, now and then a text value that never matches),
// with or without ELSE, laid out as the compiler lays it out.
void FastForms::region_switch(chain& c, int depth, bool in_loop)
{
    // Now and then a SWITCH on a text (a field, an element, a literal
    // or a text worked out) against texts with trailing blanks, other
    // case or a NUL, and a number that never matches a text.
    static const char* const texts_of_cases[] = {"ab", "ab  ", "AB", "item 12", "b", "", "zz", "a\0z"};
    const bool on_text = pick(3) == 0;
    chain value;
    if (on_text && !outs.empty() && pick(3) == 0) {
        region_text(value, 1);
    } else if (on_text && pick(2)) {  // an element within the bounds
        chain subscript;
        b.number(subscript, 1 + pick(4));
        b.push(value, words, subscript);
    } else if (on_text) {
        text_operand(value);
    } else {
        region_expression(value, 1);
    }
    switch_of(c, value, on_text, texts_of_cases, std::size(texts_of_cases),
              [&](chain& arm) { region_statement(arm, depth - 1, in_loop); });
}

// A SWITCH on value, laid out as the compiler lays it out: one to three
// CASEs of one or two values (of the value's kind, now and then one of
// the other that never matches: numbers from region_switch's list,
// texts from cases), each with one or two statements of arm, with or
// without an ELSE of one.
void FastForms::switch_of(chain& c, const chain& value, bool on_text, const char* const* cases, size_t case_count,
               const std::function<void(chain&)>& arm)
{
    static const double values[] = {0, 1, 2, 3, -1, 0.5, 2.00000001, 4};
    const uint32_t sw = b.emit(c, op_switch);
    set_u24(b.at(sw), op_args::switch_op::expression, value.first);
    std::vector<uint32_t> jumps;
    uint32_t previous = 0;
    for (int n = 1 + pick(3); n > 0; --n) {
        if (previous) jumps.push_back(b.emit(c, op_jump));
        const uint32_t k = b.emit(c, op_case);
        set_u24(b.at(previous ? previous : sw),
                previous ? op_args::case_op::next_case : op_args::switch_op::first_case, k);
        for (int m = 1 + pick(2); m > 0; --m) {
            const char* t = cases[pick(int(case_count))];
            const uint32_t literal =
                on_text ? (pick(8) ? b.text_constant(std::string(t, t[0] == 'a' && t[1] == '\0' ? 3 : std::strlen(t)))
                                   : b.constant(1))
                        : pick(8) ? b.constant(values[pick(int(std::size(values)))]) : b.text_constant("1");
            const uint32_t entry = b.alloc(8);
            set_u24(b.at(entry), case_value::next, u24_at(b.at(k), op_args::case_op::values));
            set_u24(b.at(entry), case_value::value, u24_at(b.at(literal), op_args::push_literal::value));
            set_u16(b.at(entry), case_value::type_word, u16_at(b.at(literal), op_args::push_literal::type_word));
            set_u24(b.at(k), op_args::case_op::values, entry);
        }
        for (int m = 1 + pick(2); m > 0; --m) arm(c);
        previous = k;
    }
    if (pick(2)) {
        jumps.push_back(b.emit(c, op_jump));
        set_u24(b.at(sw), op_args::switch_op::no_match, jumps.back());
        arm(c);
    } else {
        set_u24(b.at(sw), op_args::switch_op::no_match, b.emit(c, op_placeholder));
    }
    for (uint32_t j : jumps) b.else_after(j, c.last);
}

// A subscript of an OCCURS n: mostly within the bounds (a literal, or
// a counter's remainder by n plus 1), now and then 0 or n + 1.
chain FastForms::random_subscript(int occurs)
{
    chain subscript;
    if (pick(12) == 0) {
        b.number(subscript, pick(2) ? 0 : occurs + 1);
    } else if (!counters.empty() && pick(2)) {
        b.push(subscript, counters[size_t(pick(int(counters.size())))]);
        b.number(subscript, occurs);
        b.emit(subscript, op_remainder);
        b.number(subscript, 1);
        b.emit(subscript, op_add);
    } else {
        b.number(subscript, 1 + pick(occurs));
    }
    return subscript;
}

void FastForms::region_expression(chain& c, int depth)
{
    if (builtin_call(c, [&](chain& a) { region_expression(a, 0); }, [&](chain& a) { region_text(a, 1); })) return;
    if (depth == 0 || pick(3) == 0) {
        const int k = pick(10);
        if (k < 2)
            literal(c);
        else if (k < 4)
            element(c);
        else if (k == 4 && !outs.empty() && pick(2))
            text_number(c);
        else if (k == 4 && !texts.empty())
            string_length(c, texts[size_t(pick(int(texts.size())))]);
        else if (k == 5 && !counters.empty())
            b.push(c, counters[size_t(pick(int(counters.size())))]);
        else
            b.push(c, fields[size_t(pick(int(fields.size())))]);
        return;
    }
    if (pick(10) == 0) {
        region_expression(c, depth - 1);
        b.emit(c, op_negate);
        return;
    }
    if (pick(12) == 0) {
        // A remainder by a divisor worked out in a register (not a
        // literal's), at the edges of the integer remainder: negative,
        // fractional and -0 operands, by 0, past 31 and 32 bits and at 2^53.
        static const double edges[] = {0,  -0.0, 7,  -7, 7.5, -2.25, 2147483647, -2147483648.0, 4294967296.0,
                                       9007199254740991.0, 9007199254740992.0, 1e17, -3000000000.0};
        const auto edge = [&] {
            if (pick(3) == 0) return region_expression(c, 0);
            b.number(c, edges[pick(int(std::size(edges)))]);
            b.number(c, 1);
            b.emit(c, op_multiply);
        };
        edge();
        edge();
        b.emit(c, op_remainder);
        return;
    }
    static const unsigned ops[] = {op_add, op_subtract, op_multiply, op_divide, op_remainder, op_add};
    region_expression(c, depth - 1);
    region_expression(c, depth - 1);
    b.emit(c, ops[pick(int(std::size(ops)))]);
}

// A condition: one comparison, or two joined by AND or OR, or
// (now and then) a bare value.
chain FastForms::region_condition()
{
    static const uint16_t compares[] = {cmp_less, cmp_less | cmp_equal, cmp_equal, cmp_greater,
                                        cmp_greater | cmp_equal, cmp_less | cmp_greater};
    chain c;
    const auto one = [&] {
        if (pick(4) == 0) {  // two texts
            if (outs.empty() || pick(2)) {
                text_operand(c);
            } else {
                region_text(c, 1);
            }
            if (pick(4) == 0) {  // LIKE a pattern
                static const char* const patterns[] = {"a%", "%b", "_b%", "AB", "%", "i%1_", "%z%", "b  "};
                b.string(c, patterns[pick(int(std::size(patterns)))]);
                return b.compare(c, uint16_t(cmp_equal | cmp_like | (pick(3) ? 0 : cmp_nocase)));
            }
            if (outs.empty() || pick(2))
                text_operand(c);
            else
                region_text(c, 1);
            return b.compare(c, uint16_t(compares[pick(int(std::size(compares)))] | (pick(4) ? 0 : cmp_nocase)));
        }
        region_expression(c, pick(2));
        if (pick(3) == 0)
            b.number(c, pick(7));
        else
            region_expression(c, pick(2));
        return b.compare(c, compares[pick(int(std::size(compares)))]);
    };
    // BETWEEN and IN lists as the compiler lays them out: compares that
    // keep their left operand for the next one, joined by AND (BETWEEN)
    // or OR (IN), or under NOT with the compares inverted and the two
    // swapped; over numbers or texts.
    const auto range_or_list = [&] {
        const bool inverted = pick(3) == 0, text = pick(4) == 0;
        const auto flipped = [&](uint16_t code) {
            return inverted ? uint16_t((~code & (cmp_less | cmp_equal | cmp_greater)) | (code & 7)) : code;
        };
        const auto operand = [&] {
            if (text)
                text_operand(c);
            else if (pick(2))
                b.number(c, pick(7));
            else
                region_expression(c, pick(2));
        };
        operand();
        if (pick(2)) {  // BETWEEN
            operand();
            const uint32_t low = b.compare(c, flipped(cmp_equal | cmp_greater | cmp_keep_left));
            operand();
            const uint32_t high = b.compare(c, flipped(cmp_equal | cmp_less));
            const uint32_t both = b.emit(c, inverted ? op_or : op_and);
            b.link_parent(low, both);
            b.link_parent(high, both);
            return both;
        }
        const int values = 1 + pick(4);
        uint32_t joined = 0;
        for (int n = 0; n < values; ++n) {
            operand();
            const uint32_t k = b.compare(c, flipped(n + 1 < values ? cmp_equal | cmp_keep_left : cmp_equal));
            if (n == 0) {
                joined = k;
                continue;
            }
            const uint32_t logic = b.emit(c, inverted ? op_and : op_or);
            b.link_parent(joined, logic);
            b.link_parent(k, logic);
            joined = logic;
        }
        return joined;
    };
    const int shape = pick(6);
    if (shape == 0) {
        region_expression(c, 1);
        return c;
    }
    const uint32_t left = pick(4) ? one() : range_or_list();
    if (shape < 3) return c;
    const uint32_t right = pick(4) ? one() : range_or_list();
    const uint32_t parent = b.emit(c, pick(2) ? op_and : op_or);
    b.link_parent(left, parent);
    b.link_parent(right, parent);
    return c;
}

// Texts in elements of text OCCURS fields read and written (in and
// out of bounds), and statements the regions leave to the executor
// beside the fields they hold, one writing an element that a field
// held lies over.
void FastForms::element_statement(chain& c)
{
    static const char* const literals[] = {"", "ab", "item 12 and more", "AB  ", "b\0c", "zz"};
    static const uint16_t compares[] = {cmp_less, cmp_less | cmp_equal, cmp_equal, cmp_greater,
                                        cmp_greater | cmp_equal, cmp_less | cmp_greater};
    const auto text_array = [&] { return pick(3) ? words : codes; };
    const auto occurs_of = [&](uint32_t a) { return a == words ? 4 : 3; };
    // Out of bounds less often than random_subscript (each ends the run).
    const auto subscript = [&](int occurs) {
        if (pick(6) == 0) return random_subscript(occurs);
        chain s;
        b.number(s, 1 + pick(occurs));
        return s;
    };
    const auto element = [&](chain& v) {
        const uint32_t a = text_array();
        b.push(v, a, subscript(occurs_of(a)));
    };
    const auto text_field = [&] {
        return pick(2) && !outs.empty() ? outs[size_t(pick(int(outs.size())))] : texts[size_t(pick(int(texts.size())))];
    };
    const auto into_element = [&](chain& at) {
        chain value;
        switch (pick(5)) {
        case 0:
        case 1: region_text(value, 2); break;  // a built-in's result
        case 2: b.push(value, text_field()); break;  // a field of another length
        case 3: element(value); break;  // another element
        default: {
            const char* l = literals[pick(int(std::size(literals)))];
            value = b.text_value(std::string(l, l[0] == 'b' && l[1] == '\0' ? 3 : std::strlen(l)));
        }
        }
        const uint32_t a = text_array();
        b.assign(at, a, value, subscript(occurs_of(a)));
    };
    const auto number_field = [&] {
        uint32_t f;
        do
            f = fields[size_t(pick(int(fields.size())))];
        while (std::find(counters.begin(), counters.end(), f) != counters.end());
        return f;
    };
    switch (pick(7)) {
    case 0:
    case 1: into_element(c); return;
    case 2: {  // an element into a field of another length
        chain value;
        element(value);
        b.assign(c, text_field(), value);
        return;
    }
    case 3: {  // an element compared with a field, a literal or another element
        chain condition;
        element(condition);
        const int k = pick(3);
        if (k == 0)
            b.push(condition, text_field());
        else if (k == 1)
            b.string(condition, literals[pick(int(std::size(literals)))]);
        else
            element(condition);
        // Now and then by the collation (none is loaded: byte by byte).
        b.compare(condition, uint16_t(compares[pick(int(std::size(compares)))] | (pick(4) ? 0 : cmp_nocase) |
                                      (pick(5) ? 0 : cmp_collate)));
        const uint32_t i = b.if_op(c, condition);
        into_element(c);
        b.else_after(i, c.last);
        return;
    }
    case 4:
    case 5: {  // through the executor (asc of str), into a field held or an element under one
        chain value;
        in_block(value, [&](chain& a) {
            in_block(a, [&](chain& v) { region_expression(v, 1); });
            call_builtin(a, builtin_code("str"), 1);
        });
        call_builtin(value, builtin_code("asc"), 1);
        if (pick(2))
            b.assign(c, number_field(), value);
        else
            b.assign(c, arrays[0], value, subscript(5));
        chain sum;
        b.push(sum, overlay);
        b.push(sum, number_field());
        b.emit(sum, op_add);
        b.assign(c, number_field(), sum);
        return;
    }
    default: {  // the field over the element stored in the region
        chain sum;
        b.push(sum, overlay);
        region_expression(sum, 0);
        b.emit(sum, op_add);
        b.assign(c, overlay, sum);
        return;
    }
    }
}

// A field rec may return into: any but a loop's counter.
uint32_t FastForms::rec_target()
{
    uint32_t f;
    do
        f = fields[size_t(rec_pick(int(fields.size())))];
    while (std::find(counters.begin(), counters.end(), f) != counters.end());
    return f;
}

void FastForms::region_statement(chain& c, int depth, bool in_loop)
{
    // (Not in the programs of whole numbers, whose forms are counted.)
    if (!wholes && element_rng() % 10 == 0) {
        judge_draws draws(*this, element_rng);
        element_statement(c);
    }
    if (pick(3) == 0) b.statement(c, 1);  // where a debugger may stop
    const int k = pick(depth > 0 ? 15 : 8);
    if (k < 4) {  // dest = expression
        uint32_t dest;
        do
            dest = fields[size_t(pick(int(fields.size())))];
        while (std::find(counters.begin(), counters.end(), dest) != counters.end());
        chain value;
        region_expression(value, pick(3) ? 1 : 2);
        b.assign(c, dest, value);
    } else if (k < 6 && pick(4) == 0) {
        element_copy(c);
    } else if (k < 6) {  // an element = expression
        const uint32_t a = arrays[size_t(pick(int(arrays.size())))];
        chain subscript, value;
        if (pick(10) == 0)
            b.number(subscript, pick(2) ? 0 : 6);
        else
            b.number(subscript, 1 + pick(5));
        region_expression(value, 1);
        b.assign(c, a, value, subscript);
    } else if (k == 6) {  // text statements and a copy
        chain value;
        if (!outs.empty() && pick(2)) {  // a text worked out, stored into a field that may be shorter
            region_text(value, 2);
            b.assign(c, pick(4) ? outs[size_t(pick(int(outs.size())))] : texts[0], value);
        } else if (pick(3) == 0) {
            chain subscript;
            b.number(subscript, 1 + pick(4));
            b.assign(c, words, b.text_value(pick(2) ? "AB" : "zz"), subscript);
        } else if (pick(2)) {
            value = b.text_value(pick(2) ? "ab  " : "");
            b.assign(c, texts[0], value);
        } else if (pick(2)) {
            element_copy(c);
        } else {
            // In whole-number programs, a copy between two fields of one
            // stored form where there are two.
            uint32_t from = fields[size_t(pick(int(fields.size())))], to = fields[size_t(pick(int(fields.size())))];
            if (wholes)
                for (uint32_t f : fields)
                    if (f != from && u16_at(b.at(f), op_field::type_word) == u16_at(b.at(from), op_field::type_word) &&
                        std::find(counters.begin(), counters.end(), f) == counters.end())
                        to = f;
            b.push(value, from);
            b.assign(c, to, value);
        }
    } else if (k == 7) {
        if (in_loop && pick(3) == 0) {  // IF condition BREAK / CONTINUE
            const uint32_t i = b.if_op(c, region_condition());
            const uint32_t leave = b.emit(c, pick(3) ? op_continue : op_break);
            b.else_after(i, leave);
        } else if (weigh_unit && pick(3)) {
            weigh_call(c);
        } else if (pure_unit && pick(2)) {
            pure_call(c);
        } else if (steps_unit && pick(2)) {
            steps_call(c);
        } else if (judge_unit && judge_pick(2)) {
            judge_call(c);
        } else if (total_unit) {  // DO a unit that adds to a field
            b.do_op(c, total_unit);
        } else {
            region_statement(c, depth, in_loop);
        }
    } else if (k < 11) {  // IF / ELSE-IF / ELSE
        const int arms = 1 + pick(3);
        std::vector<uint32_t> jumps;
        for (int n = 0; n < arms; ++n) {
            const uint32_t i = b.if_op(c, region_condition());
            for (int m = 1 + pick(2); m > 0; --m) region_statement(c, depth - 1, in_loop);
            const bool last = n == arms - 1 && pick(2);
            if (!last) jumps.push_back(b.emit(c, op_jump));
            b.else_after(i, c.last);
        }
        if (pick(2)) region_statement(c, depth - 1, in_loop);  // ELSE
        for (uint32_t j : jumps) b.else_after(j, c.last);
    } else if (k == 11) {
        region_switch(c, depth, in_loop);
    } else {  // a nested loop
        region_loop(c, depth - 1);
    }
}

// A byte copy with an element at one end or both (subscripts in and
// out of bounds): between two elements of one array, numeric or text,
// or between an element and a field of the array's stored form where
// there is one.
void FastForms::element_copy(chain& c)
{
    const bool text = pick(4) == 0;
    const uint32_t a = text ? words : arrays[size_t(pick(int(arrays.size())))];
    const int occurs = text ? 4 : 5;
    uint32_t same = 0;
    for (uint32_t f : (text ? texts : fields))
        if (u16_at(b.at(f), op_field::type_word) == u16_at(b.at(a), op_field::type_word) &&
            b.at(f)[op_field::type_letter] == b.at(a)[op_field::type_letter] &&
            u16_at(b.at(f), op_field::element_size) == u16_at(b.at(a), op_field::element_size) &&
            std::find(counters.begin(), counters.end(), f) == counters.end())
            same = f;
    chain value;
    const int shape = same ? pick(3) : 0;
    if (shape == 1) {  // a field from an element
        b.push(value, a, random_subscript(occurs));
        b.assign(c, same, value);
        return;
    }
    if (shape == 2)
        b.push(value, same);
    else
        b.push(value, a, random_subscript(occurs));
    b.assign(c, a, value, random_subscript(occurs));
}

void FastForms::region_loop(chain& c, int depth)
{
    static const kind_of_number counter_kinds[] = {{make_type_word(tw_integer, 14, 4, true), 'N'},
                                                  {make_type_word(tw_integer, 4, 0, true), 'N'},
                                                  {make_type_word(tw_decimal, 9, 2, true), 'P'},
                                                  {make_type_word(tw_text_digits, 6, 2, true), 'Z'}};
    const kind_of_number& k = counter_kinds[pick(int(std::size(counter_kinds)))];
    const uint32_t counter = b.field("c" + std::to_string(counters.size()), k.tw, k.letter);
    b.assign(c, counter, b.value(0));
    chain step_value;
    b.push(step_value, counter);
    b.number(step_value, pick(3) ? 1 : 0.5);
    b.emit(step_value, op_add);
    const bool repeat = pick(4) == 0;
    chain body, step;
    // REPEAT: the step first, so that a CONTINUE (to the UNTIL test)
    // still moves the counter.
    b.assign(repeat ? body : step, counter, step_value);
    counters.push_back(counter);
    if (weigh_unit && pick(3) == 0) weigh_call(body);
    if (steps_unit && pick(4) == 0) steps_call(body);  // a unit of a loop, called in a loop
    if (judge_unit && judge_pick(4) == 0) judge_call(body);
    if (pure_unit && pick(pure_texts.empty() ? 3 : 2) == 0) pure_call(body);  // one draw either way
    if (rec_unit && rec_pick(3) == 0) rec_call(body, rec_target());
    for (int n = 1 + pick(3); n > 0; --n) region_statement(body, depth, true);
    chain condition;
    const double limit = 1 + pick(8);
    if (!wholes) {
        b.push(condition, counter);
        b.number(condition, limit);
        b.compare(condition, repeat ? cmp_greater | cmp_equal : pick(2) ? cmp_less : cmp_less | cmp_equal);
    } else {
        // Every relation a loop's test may poll with: the counter
        // meets the limit exactly (it steps by 1 or 0.5 from 0), and
        // the limit is the left operand of > and >=.
        static const uint16_t whiles[] = {cmp_less, cmp_less | cmp_equal, cmp_less | cmp_greater, cmp_greater,
                                          cmp_greater | cmp_equal};
        static const uint16_t untils[] = {cmp_greater | cmp_equal, cmp_equal, cmp_greater};
        const int which = repeat ? pick(3) : pick(6);
        if (which == 5) {
            // WHILE done = 0, the step setting done once the counter
            // reaches the limit.
            const uint32_t done = b.field("d" + std::to_string(counters.size()), k.tw, k.letter);
            b.assign(c, done, b.value(0));
            chain reached;
            b.push(reached, counter), b.number(reached, limit), b.compare(reached, cmp_greater | cmp_equal);
            const uint32_t i = b.if_op(step, reached);
            b.assign(step, done, b.value(1));
            b.else_after(i, step.last);
            b.push(condition, done), b.number(condition, 0), b.compare(condition, cmp_equal);
        } else {
            const uint16_t relation = repeat ? untils[which] : whiles[which];
            const bool limit_first = !repeat && (relation & cmp_greater) && !(relation & cmp_less);
            if (limit_first) b.number(condition, limit);
            b.push(condition, counter);
            if (!limit_first) b.number(condition, limit);
            b.compare(condition, relation);
        }
    }
    if (repeat) {
        chain after;
        if (pick(2)) region_statement(after, 0, true);
        b.repeat_op(c, body, condition, after);
    } else {
        b.while_op(c, condition, body, step);
    }
    counters.pop_back();
}

void FastForms::build_regions(unsigned seed)
{
    rng.seed(seed);
    judge_rng.seed(seed * 7919u + 1);
    rec_rng.seed(seed * 104729u + 3);
    builtin_rng.seed(seed * 49979687u + 11);
    pure_builtin_rng.seed(seed * 67867967u + 13);
    rec_unit = rec_twin = 0;
    pure_rng.seed(seed * 15485863u + 5);
    status_rng.seed(seed * 32452843u + 7);
    fields.clear();
    counters.clear();
    arrays.clear();
    const auto local_copies = number_fields(fields, false);
    text_fields();
    const kind_of_number& k = number_kinds[size_t(pick(int(std::size(number_kinds))))];
    arrays.push_back(b.field("a", k.tw, k.letter, 5));
    // Now and then two records holding global fields, one of them in
    // both: an assignment to it is joined into the other record.
    std::vector<uint32_t> globals;
    for (uint32_t f : fields)
        if (s16_at(b.at(f), op_field::origin) != op_field::origin_local) globals.push_back(f);
    if (globals.size() >= 2 && pick(2)) {
        b.object("r1", 'M', "r1", {globals[0], globals[1]});
        b.object("r2", 'M', "r2", {globals[1], arrays[0]});
    }
    arrays.push_back(b.field("b", make_type_word(tw_integer, 14, 4, true), 'N', 5));
    words = b.field("w", 6, 'A', 4);
    {
        element_rng.seed(seed * 104729u + 3);
        judge_draws draws(*this, element_rng);
        codes = b.field("v", 9, 'S', 3);
        static const char* const held[] = {"ab\0\0\0\0\0\0\0", "item 12\0\0", "AB       ", "zz\0      "};
        for (int n = 0; n < 3; ++n)
            std::memcpy(b.data.data() + b.value_offset(codes) + 9 * n, held[pick(int(std::size(held)))], 9);
        const uint8_t* a = b.at(arrays[0]);
        overlay = b.field("ov", u16_at(a, op_field::type_word), char(a[op_field::type_letter]));
        set_u24(b.at(overlay), op_field::value, b.value_offset(arrays[0]) + u16_at(b.at(arrays[0]), op_field::element_size));
    }
    outs.clear();
    for (int n = 0; n < 3; ++n)
        outs.push_back(b.field("o" + std::to_string(n), uint16_t(1 + pick(24)), pick(3) ? 'A' : 'S'));
    static const char* const contents[] = {"ab    ", "AB    ", "item 1", "b     ", "zz\0   ", "      "};
    for (int n = 0; n < 4; ++n)
        std::memcpy(b.data.data() + b.value_offset(words) + 6 * n, contents[pick(int(std::size(contents)))], 6);
    total_field = fields[size_t(pick(int(fields.size())))];
    total_unit = 0;
    if (s16_at(b.at(total_field), op_field::origin) != op_field::origin_local) {
        total_unit = b.unit("adds");
        chain add, value;
        b.push(value, total_field);
        b.number(value, 3);
        b.emit(value, op_add);
        b.assign(add, total_field, value);
        // Now and then it ends with EXIT and a status, which a call of
        // pure after it sets back to 0.
        const judge_draws own(*this, status_rng);
        if (pick(2)) b.exit_op(add, 1 + pick(9));
        b.set_chain(total_unit, proc_header::detail_chain, add);
    }
    {
        const kind_of_number& kx = number_kinds[size_t(pick(int(std::size(number_kinds))))];
        const kind_of_number& ky = number_kinds[size_t(pick(int(std::size(number_kinds))))];
        weigh_unit = b.unit("weigh");
        const uint32_t x = b.local_field(weigh_unit, "x", kx.tw, kx.letter);
        const uint32_t w = b.local_field(weigh_unit, "w", kx.tw, kx.letter);
        const uint32_t y = b.local_field(weigh_unit, "y", ky.tw, ky.letter);
        b.add_param(weigh_unit, x);
        b.add_param(weigh_unit, w);
        b.add_returning(weigh_unit, y);
        weighed_field = globals.empty() ? 0 : globals[size_t(pick(int(globals.size())))];
        chain value, weighs;
        b.push(value, x), b.push(value, w), b.emit(value, op_multiply);
        b.number(value, 17), b.emit(value, op_remainder);
        if (weighed_field) b.push(value, weighed_field), b.emit(value, op_add);
        b.assign(weighs, y, value);
        b.set_chain(weigh_unit, proc_header::detail_chain, weighs);
    }
    steps_of(globals);
    judge_of(globals);
    pure_of();
    for (uint32_t f : fields) {
        chain v;
        const uint16_t tw = u16_at(b.at(f), op_field::type_word);
        if ((tw & tw_integer) && pick(3) == 0) {
            // A whole number next to the largest the field's bits hold
            // (or, in whole-number programs, the largest it keeps below
            // 2^53 once scaled): the loops' additions step over it.
            double top = std::min(std::ldexp(1.0, int(8 * type_length(tw)) - ((tw & tw_signed) ? 1 : 0)), 9e15);
            if (wholes && pick(2)) top = std::min(top, 9007199254740992.0);
            const double near = std::floor(top / powers_of_ten[type_decimals(tw)]) - pick(3);
            b.number(v, near);
            if ((tw & tw_signed) && pick(2)) b.emit(v, op_negate);
        } else {
            literal(v);
        }
        b.assign(body, f, v);
    }
    for (uint32_t a : arrays)
        for (int n = 1; n <= 5; ++n) {
            chain v, subscript;
            literal(v);
            b.number(subscript, n);
            b.assign(body, a, v, subscript);
        }
    if (pick(2)) pure_call(body);  // called outside a region too
    for (int n = 0; n < 6; ++n) {
        if (n == 0 || judge_pick(3) == 0) judge_call(body);  // a DO outside any region
        region_loop(body, 2);
    }
    copy_locals_out(local_copies);
}

}  // namespace quo::testing
