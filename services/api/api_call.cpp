// The call request: a public unit run with the request's named parameters,
// answered with its status and returned values, then "ready".
#include "services/api/api_protocol.h"

#include "base/dates.h"
#include "base/pictures.h"
#include "base/type_word.h"
#include "data/records.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/run_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quo {

namespace {

constexpr size_t name_max = 30;         // unit and parameter names
constexpr size_t value_text_max = 1123; // a returned element's text
constexpr size_t quoted_max = 1120;     // and its quoted form
constexpr const char* incorrect_params = "status=-1,message=\"Incorrect parameters list passed\"\n";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A name as the request gives it: its first 30 characters with A-Z in lower case.
std::string request_name(const char* from, const char* to)
{
    std::string name(from, std::min(size_t(to - from), name_max));
    for (char& c : name) c = lower_ascii(c);
    return name;
}

// A field of the unit's parameter or returning list, as the protocol reads it.
struct list_field {
    std::string name;         // the field's name
    std::string alternative;  // its database column name ("" none)
    uint32_t occurs = 1;
    uint16_t type_word = 0;
    uint8_t letter = 0;
};

std::vector<list_field> fields_of_list(uint32_t link)
{
    std::vector<list_field> fields;
    for (int guard = 0; link != 0 && ++guard < 65536;) {
        const uint8_t* l = code_at(link, param_link::size);
        const uint8_t* f = code_at(u24_at(l, param_link::field), op_field::size);
        list_field lf;
        lf.name = code_text(u24_at(f, op_field::name));
        lf.alternative = code_text(u24_at(f, op_field::column_name));
        lf.occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
        lf.type_word = u16_at(f, op_field::type_word);
        lf.letter = f[op_field::type_letter];
        fields.push_back(lf);
        link = u24_at(l, param_link::next);
    }
    return fields;
}

// A value the field can take: any text, and for a number, date or time a
// text that reads as one (the empty text stands for 0).
bool value_fits(const std::string& text, const list_field& f)
{
    if (text.empty() || !is_numeric_type(f.type_word)) return true;
    if (f.letter == 'D') return parse_date(text) >= 0;
    if (f.letter == 'T') return parse_time(text) >= 0;
    uint16_t parsed;
    double value;
    return parse_number(text, parsed, value) == 0 || parse_e_notation(text, value);
}

void error_reply(const char* message, const std::string& name)
{
    reply_clear();
    reply_append(std::string("status=-1,message=\"") + message + doubled_quotes(name) + "\"\n");
}

// The parser of a parameter list; each step is false on a syntax error.
class param_reader {
public:
    explicit param_reader(const char* text) : p_(text) {}

    void skip_blanks()
    {
        while (is_blank(*p_)) ++p_;
    }
    bool at(char c) const { return *p_ == c; }
    bool at_end() const { return *p_ == '\0'; }
    void pass() { ++p_; }

    std::string name()
    {
        const char* from = p_;
        while (*p_ && !is_blank(*p_) && *p_ != '[' && *p_ != '=') ++p_;
        return request_name(from, p_);
    }

    // An optional [digits]: the index, saturating rather than wrapping.
    bool index(unsigned long long& value)
    {
        value = 0;
        if (!at('[')) return true;
        pass();
        skip_blanks();
        const char* digits = p_;
        for (; *p_ >= '0' && *p_ <= '9'; ++p_) value = value > 1000000000ull ? value : value * 10 + unsigned(*p_ - '0');
        if (p_ == digits) return false;
        skip_blanks();
        if (!at(']')) return false;
        pass();
        return true;
    }

    bool value(std::string& out)
    {
        out.clear();
        const char q = *p_;
        if (q == '"' || q == '\'') {
            // To the quote that is not written twice; a doubled one stands for one.
            for (pass();; pass()) {
                if (at_end()) return false;
                if (at(q)) {
                    if (p_[1] != q) break;
                    pass();
                }
                out += *p_;
            }
            pass();
            skip_blanks();
            if (at(',')) {
                pass();
                return true;
            }
            return at(')');
        }
        while (*p_ && *p_ != ',' && *p_ != ')') out += *p_++;
        if (*p_) pass();
        return true;
    }

    // After the list's ')' only blanks.
    bool only_blanks_after_close()
    {
        if (at(')')) pass();
        skip_blanks();
        return at_end();
    }

private:
    const char* p_;
};

// The entries of the argument vector: parameter k's first entry and the
// name of the request entry that gave each value (for its error reply).
struct call_vector {
    std::vector<std::string> argv;
    std::vector<std::string> given_by;
    std::vector<size_t> first;
};

// 0 with the values in v; -1 for a fault of the list's syntax, -2 after
// the reply of a name or index that fits no parameter.
int parse_params(const std::vector<list_field>& params, const char* text, call_vector& v)
{
    param_reader r(text);
    r.skip_blanks();
    if (r.at_end()) return 0;
    if (!r.at('(')) return -1;
    r.pass();
    for (;;) {
        // Blanks before the list's end belong to no entry: "( )" is empty.
        r.skip_blanks();
        if (r.at_end() || r.at(')')) return r.only_blanks_after_close() ? 0 : -1;
        const std::string name = r.name();
        unsigned long long index = 0;
        r.skip_blanks();
        if (!r.index(index)) return -1;
        r.skip_blanks();
        if (!r.at('=')) return -1;
        r.pass();
        r.skip_blanks();
        std::string value;
        if (!r.value(value)) return -1;

        size_t k = params.size();
        for (size_t i = 0; i < params.size() && k == params.size(); ++i)
            if (!params[i].alternative.empty() && params[i].alternative == name) k = i;
        for (size_t i = 0; i < params.size() && k == params.size(); ++i)
            if (params[i].name == name) k = i;
        if (k == params.size()) {
            error_reply("Unknown parameter field: ", name);
            return -2;
        }
        if (index >= params[k].occurs) {
            error_reply("Subscript out of range for field: ", name);
            return -2;
        }
        const size_t entry = v.first[k] + size_t(index);
        v.argv[entry] = value;
        v.given_by[entry] = name;
    }
}

// The returned element's value in its quoted form: every '"' doubled, the
// whole at most 1120 characters (a doubled quote is never cut in two).
std::string quoted_value(const std::string& text)
{
    std::string out = "\"";
    for (char c : text.substr(0, value_text_max)) {
        const size_t need = c == '"' ? 2 : 1;
        if (out.size() + need + 1 > quoted_max) break;
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace

int api_parse_call_params(uint32_t unit, const char* text)
{
    program_ctx* top = rs().top;
    const std::vector<list_field> params = fields_of_list(u24_at(code_at(unit, proc_header::size), proc_header::params));
    call_vector v;
    v.argv.push_back(top->argv.empty() ? std::string() : top->argv.front());
    for (const list_field& f : params) {
        v.first.push_back(v.argv.size());
        v.argv.resize(v.argv.size() + f.occurs);
    }
    v.given_by.resize(v.argv.size());
    const int parsed = parse_params(params, text, v);
    if (parsed == -1) {
        reply_clear();
        reply_append(incorrect_params);
    }
    if (parsed != 0) return -1;
    // A number, date or time the field cannot take is refused, where the
    // command line's rule would store 0.
    for (size_t k = 0; k < params.size(); ++k)
        for (uint32_t i = 0; i < params[k].occurs; ++i) {
            const size_t entry = v.first[k] + i;
            if (!value_fits(v.argv[entry], params[k])) {
                error_reply("Invalid value for field: ", v.given_by[entry]);
                return -1;
            }
        }
    top->argv = std::move(v.argv);
    return 0;
}

void api_call_request(const char* text)
{
    api_state& s = api();
    while (is_blank(*text)) ++text;
    const char* end = text;
    while (*end && !is_blank(*end) && *end != '(') ++end;
    const std::string name = request_name(text, end);
    while (is_blank(*end)) ++end;
    const char* params = end;

    auto found = std::find_if(s.public_procs.begin(), s.public_procs.end(),
                              [&](const public_proc_entry& e) { return e.name.compare(0, name_max, name) == 0; });
    if (found == s.public_procs.end()) {
        api_send_or_end("status=-1,message=\"Called function not found\"\n");
        return;
    }
    std::rotate(s.public_procs.begin(), found, found + 1);
    const uint32_t unit = s.public_procs.front().unit;

    program_ctx* top = rs().top;
    const std::vector<std::string> remembered = top->argv;
    s.in_call = 1;
    reply_clear();
    const bool ran = api_guarded(1, [&] {
        set_current_program(top);
        if (api_parse_call_params(unit, params) != 0) return;
        call_procedure(unit, 0, 0, 0, 0, 0, nullptr);
        if (in_transaction()) {
            rollback_transaction();
            reply_clear();
            reply_append("status=-1,message=\"Transaction not comitted\"\n");
        }
        unlock_all_programs();
    });
    if (!ran) {
        reply_clear();
        reply_append("status=-1,message=\"Fatal application error\"\n");
        // What the failed call left: its transaction and its locks.
        api_guarded(1, [] {
            set_current_program(rs().top);
            if (in_transaction()) rollback_transaction();
            unlock_all_programs();
        });
    }
    if (s.overflow) {
        reply_clear();
        reply_append("status=-1,message=\"Return buffer overflow\"\n");
    } else if (s.reply_length == 0) {
        char line[32];
        std::snprintf(line, sizeof line, "status=%d\n", int(rs().child_status));
        reply_append(line);
    }
    s.in_call = 0;
    top->argv = remembered;
    api_send_or_end(s.reply, s.reply_length);
    api_send_or_end("ready\n");
}

void api_return_values(uint32_t unit, const std::vector<std::string>& values)
{
    const int status = rs().child_status;
    char head[32];
    std::snprintf(head, sizeof head, "status=%d", status);
    reply_append(head);
    const std::vector<list_field> returns =
        fields_of_list(u24_at(code_at(unit, proc_header::size), proc_header::returning));
    if (returns.empty() || status < 0) {
        reply_append("\n");
        return;
    }
    std::string line = " (";
    bool first = true;
    size_t next = 0;
    for (const list_field& f : returns)
        for (uint32_t i = 0; i < f.occurs; ++i, ++next) {
            const std::string& text = next < values.size() ? values[next] : std::string();
            if (text.empty()) continue;
            if (!first) line += ",";
            first = false;
            line += f.alternative.empty() ? f.name : f.alternative;
            if (f.occurs > 1) line += "[" + std::to_string(i) + "]";
            line += "=" + quoted_value(text);
        }
    reply_append(line + ")\n");
}

}  // namespace quo
