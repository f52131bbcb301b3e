// The customisation file, its loading and the lookups of its entries.
#include "screens/customisation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/helpers.h"
#include "base/messages.h"
#include "base/message_numbers.h"
#include "base/optable/optable.h"
#include "base/scrambler.h"
#include "base/textwin/screen.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/hooks.h"
#include "engine/loader.h"
#include "platform/env.h"
#include "platform/files.h"
#include "screens/custom_triggers.h"
#include "screens/display_items.h"
#include "screens/entries.h"

namespace quo {

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Blanks and control characters around a line are cut.
std::string trimmed(const std::string& line)
{
    size_t from = 0, to = line.size();
    while (from < to && is_blank_or_control(line[from]))
        ++from;
    while (to > from && is_blank_or_control(line[to - 1]))
        --to;
    return line.substr(from, to - from);
}

// "a,b": the two numbers, a missing second one 0.
void read_pair(const std::string& value, int16_t& a, int16_t& b)
{
    const size_t comma = value.find(',');
    a = int16_t(decimal_value(value.substr(0, comma)));
    b = comma == std::string::npos ? 0 : int16_t(decimal_value(value.substr(comma + 1)));
}

struct colour_name {
    const char* name;
    uint16_t code;
};
constexpr colour_name colour_names[] = {
    {"aqua", 0x83FF},  {"black", 0x8000}, {"blue", 0x801F},   {"fushia", 0xFC1F}, {"green", 0x8200},
    {"grey", 0xC210},  {"lime", 0x83E0},  {"maroon", 0xC000}, {"navy", 0x8010},   {"olive", 0xC200},
    {"purple", 0xC010}, {"red", 0xFC00},  {"silver", 0xE318}, {"teal", 0x8210},   {"white", 0xFFFF},
    {"yellow", 0xFFE0},
};

// A colour by name, or a decimal number holding red in its low byte, green
// in the next and blue in the third; anything else 0.
uint16_t read_colour(const std::string& word)
{
    const std::string w = lower(trimmed(word));
    for (const colour_name& c : colour_names)
        if (w == c.name) return c.code;
    if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) return 0;
    const long n = decimal_value(w);
    if (n < 0) return 0;
    const unsigned red = (unsigned(n) & 0xFF) >> 3, green = ((unsigned(n) >> 8) & 0xFF) >> 3,
                   blue = ((unsigned(n) >> 16) & 0xFF) >> 3;
    return uint16_t(0x8000 | red << 10 | green << 5 | blue);
}

struct attribute_word {
    const char* word;
    int16_t bits;
};
constexpr attribute_word attribute_words[] = {
    {"underline", 0x0080}, {"underlined", 0x0080}, {"prompt", 0x1000}, {"data", 0x2000},
    {"inverse", 0x0100},   {"bold", 0x0020},       {"italic", 0x0010}, {"flash", 0x0040},
    {"fixed", 0x0800},     {"sunken", 0x0400},     {"background", 0x0200}, {"center", 0x0008},
    {"right", 0x0004},     {"left", 0x000C},
};

int16_t read_attributes(const std::string& value)
{
    int16_t bits = 0;
    std::stringstream in(value);
    for (std::string word; std::getline(in, word, ',');) {
        const std::string w = lower(trimmed(word));
        for (const attribute_word& a : attribute_words)
            if (w == a.word) bits = int16_t(bits | a.bits);
    }
    return bits;
}

struct point_name {
    const char* name;
    uint32_t flag;
};
constexpr point_name trigger_point_names[] = {
    {"screen_load", custom_flag::screen_load},       {"screen_exit", custom_flag::screen_exit},
    {"before_accept", custom_flag::before_accept},   {"after_accept", custom_flag::after_accept},
    {"on_help", custom_flag::on_help},               {"before_confirm", custom_flag::before_confirm},
    {"confirmed", custom_flag::confirmed},           {"not_confirmed", custom_flag::not_confirmed},
    {"option", custom_flag::option},                 {"before_option", custom_flag::before_option},
    {"validate_mode", custom_flag::validate_mode},   {"display", custom_flag::display},
};
constexpr point_name trigger_type_names[] = {
    {"windows", custom_flag::windows | custom_flag::no_result},
    {"windows_with_status", custom_flag::windows},
    {"unix", custom_flag::command | custom_flag::no_result},
    {"command", custom_flag::command | custom_flag::no_result},
    {"unix_with_status", custom_flag::command},
    {"command_with_status", custom_flag::command},
    {"quolan", custom_flag::quolan},
    {"export_data_grid", custom_flag::export_grid},
};

constexpr const char* block_words[] = {"accept", "display", "option", "mode", "confirm",
                                       "trigger", "window", "box", "message"};

// A number: digits, '.' and '-' only.
bool is_number_text(const std::string& v)
{
    if (v.empty()) return false;
    for (char c : v)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    return true;
}

// A default that names a field: letters, digits and "_-$%[]." only.
bool is_field_name_text(const std::string& v)
{
    if (v.empty() || is_number_text(v)) return false;
    for (char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("_-$%[].", c)) return false;
    return true;
}

class pcs_parser {
public:
    pcs_parser(const std::string& file_name, customisation& out) : file_(file_name), out_(out) {}

    void line(const std::string& raw)
    {
        ++line_number_;
        const std::string text = trimmed(raw);
        if (text.empty() || text[0] == '#') return;
        switch (state_) {
        case state::outside: group_line(text); break;
        case state::group_brace:
        case state::block_brace:
            if (text[0] != '{') error(text);
            state_ = state_ == state::group_brace ? state::in_group : state::in_block;
            break;
        case state::in_group:
            if (text[0] == '}') {
                complete_group();
                state_ = state::outside;
            } else {
                block_line(text);
            }
            break;
        case state::in_block:
            if (text[0] == '}')
                state_ = state::in_group;
            else
                key_line(text);
            break;
        }
    }

    void finish()
    {
        if (group_) complete_group();
    }

private:
    enum class state { outside, group_brace, in_group, block_brace, in_block };

    void error(const std::string& text)
    {
        if (reported_) return;
        reported_ = true;
        show_message_ack("(line %d) %s: %s", line_number_, message_text(MSG_BAD_CUSTOM_ENTRY), text.c_str());
    }

    void group_line(const std::string& text)
    {
        size_t end = 0;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string word = lower(text.substr(0, end));
        const std::string name = trimmed(text.substr(end));
        if ((word != "screen" && word != "menu" && word != "procedure") || (word == "screen" && name.empty())) {
            error(text);
            return;
        }
        auto group = std::make_unique<custom_screen>();
        group->unit_name = name;
        group_ = group.get();
        out_.groups.insert(out_.groups.begin(), std::move(group));
        state_ = state::group_brace;
    }

    void block_line(const std::string& text)
    {
        size_t end = 0;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string word = lower(text.substr(0, end));
        int16_t kind = custom_kind::none;
        for (int k = 0; k < int(std::size(block_words)); ++k)
            if (word == block_words[k]) kind = int16_t(k + 1);
        entry_ = nullptr;
        if (kind == custom_kind::window)
            for (auto& e : group_->entries)
                if (e->kind == custom_kind::window) entry_ = e.get();
        if (!entry_) {
            group_->entries.push_back(std::make_unique<custom_entry>());
            entry_ = group_->entries.back().get();
            entry_->kind = kind;
        }
        state_ = state::block_brace;
    }

    // The value after "=": a quoted value to its matching quote (a doubled
    // quote stands for one), else the rest of the line.
    static std::string value_of(const std::string& rest)
    {
        if (rest.empty() || (rest[0] != '"' && rest[0] != '\'')) return rest;
        const char quote = rest[0];
        std::string v;
        for (size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] == quote) {
                if (i + 1 < rest.size() && rest[i + 1] == quote) {
                    v += quote;
                    ++i;
                    continue;
                }
                break;
            }
            v += rest[i];
        }
        return v;
    }

    void key_line(const std::string& text)
    {
        size_t end = 0;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '=')
            ++end;
        const std::string key = lower(text.substr(0, end));
        size_t at = end;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= text.size() || text[at] != '=') {
            error(text);
            return;
        }
        ++at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        const std::string rest = text.substr(at);
        if (!apply_key(key, rest, value_of(rest))) error(text);
    }

    static bool flag_value(const std::string& v) { return lower(v) != "false"; }

    void set_flag(uint32_t flag, const std::string& v)
    {
        if (flag_value(v))
            entry_->flags |= flag;
        else
            entry_->flags &= ~flag;
    }

    void value_list(uint32_t flag, const std::string& rest)
    {
        if (entry_->flags & (custom_flag::allowed | custom_flag::disallowed)) {
            show_message_ack("Screen cust: Can't have both allowed and disallowed for same field");
            return;
        }
        entry_->flags |= flag;
        entry_->run = rest;
    }

    // False for a key (or a value of a key) that is not known.
    bool apply_key(const std::string& key, const std::string& rest, const std::string& v)
    {
        custom_entry& e = *entry_;
        if (key == "run") e.run = rest;
        else if (key == "allowed" || key == "allow") value_list(custom_flag::allowed, rest);
        else if (key == "disallowed" || key == "disallow") value_list(custom_flag::disallowed, rest);
        else if (key == "name") e.name = v;
        else if (key == "tag") e.tag = uint16_t(decimal_value(v));
        else if (key == "orig_text") e.orig_text = v;
        else if (key == "text") { e.text = v; e.has_text = true; }
        else if (key == "title") { e.title = v; e.has_title = true; }
        else if (key == "helpline") { e.help_line = v; e.has_help_line = true; }
        else if (key == "picture") { e.picture = lower(v); e.has_picture = true; }
        else if (key == "default") {
            e.default_text = v;
            e.has_default = true;
            const bool quoted = !rest.empty() && (rest[0] == '"' || rest[0] == '\'');
            if (!quoted && is_field_name_text(v))
                e.flags |= custom_flag::default_field;
            else
                e.flags &= ~custom_flag::default_field;
        }
        else if (key == "coordinate" || key == "coordinates") read_pair(v, e.row, e.column);
        else if (key == "orig_coordinate" || key == "orig_coordinates") read_pair(v, e.orig_row, e.orig_column);
        else if (key == "window_size" && e.kind == custom_kind::window) read_pair(v, e.orig_row, e.orig_column);
        else if (key == "title_coordinate" || key == "title_coordinates") read_pair(v, e.title_row, e.title_column);
        else if (key == "suppress") set_flag(custom_flag::suppress, v);
        else if (key == "readonly" || key == "read_only") set_flag(custom_flag::read_only, v);
        else if (key == "add") set_flag(custom_flag::add, v);
        else if (key == "currency") set_flag(custom_flag::currency, v);
        else if (key == "column_number") e.column_number = int16_t(decimal_value(v));
        else if (key == "scale") {
            const long n = decimal_value(v);
            if (n < 50 || n > 1000) {
                e.scale = 0;
                show_message_ack("(line %d) %s: %s", line_number_, message_text(MSG_BAD_SCALING_FACTOR),
                                 file_.c_str());
            } else {
                e.scale = int16_t(n);
            }
        }
        else if (key == "color" || key == "colour") {
            const size_t slash = v.find('/');
            e.foreground = read_colour(v.substr(0, slash));
            if (slash != std::string::npos) e.background = read_colour(v.substr(slash + 1));
        }
        else if (key == "attr" || key == "attributes") e.attributes = read_attributes(v);
        else if (key == "trigger_point") {
            const std::string w = lower(trimmed(v));
            for (const point_name& p : trigger_point_names)
                if (w == p.name) {
                    e.flags |= p.flag;
                    return true;
                }
            return false;
        }
        else if (key == "type" || key == "trigger_type") {
            const std::string w = lower(trimmed(v));
            for (const point_name& p : trigger_type_names)
                if (w == p.name) {
                    e.flags |= p.flag;
                    return true;
                }
            return false;
        }
        else if (key == "filter") e.filter = v;
        else return false;
        return true;
    }

    // What a group's triggers need of the other entries.
    void complete_group()
    {
        custom_screen& g = *group_;
        std::vector<custom_entry*> triggers;
        for (auto& e : g.entries)
            if (e->kind == custom_kind::trigger) triggers.push_back(e.get());
        // A field trigger before entry or for help gets an accept entry of
        // its own; before entry with a default the trigger can replace.
        for (custom_entry* t : triggers) {
            const uint32_t point = t->flags & custom_flag::trigger_points;
            if (t->name.empty() || (point != custom_flag::before_accept && point != custom_flag::on_help)) continue;
            custom_entry* accept = nullptr;
            for (auto& e : g.entries)
                if (e->kind == custom_kind::accept && e->name == t->name && e->tag == t->tag) {
                    accept = e.get();
                    break;
                }
            if (!accept) {
                auto made = std::make_unique<custom_entry>();
                made->kind = custom_kind::accept;
                made->name = t->name;
                made->tag = t->tag;
                accept = made.get();
                g.entries.insert(g.entries.begin(), std::move(made));
            }
            if (point == custom_flag::before_accept && !accept->has_default) {
                accept->default_text = " ";
                accept->has_default = true;
            }
        }
        // A display trigger of a 4GL program fills an added display entry
        // at its place (or of its tag); both share a tag.
        for (custom_entry* t : triggers) {
            const uint32_t point = t->flags & custom_flag::trigger_points;
            if (point != custom_flag::display || t->run.empty() || !(t->flags & custom_flag::quolan)) continue;
            if (t->row == 0 && t->column == 0) {
                t->row = t->orig_row;
                t->column = t->orig_column;
            }
            for (auto& e : g.entries) {
                if (e->kind != custom_kind::display || !(e->flags & custom_flag::add) || !e->name.empty() ||
                    e->has_text)
                    continue;
                const bool matches = t->tag ? e->tag == t->tag : (e->row == t->row && e->column == t->column);
                if (!matches) continue;
                e->flags |= custom_flag::display;
                if (!e->tag) e->tag = uint16_t(int16_t(next_display_tag_--));
                t->tag = e->tag;
                break;
            }
        }
        group_ = nullptr;
    }

    std::string file_;
    customisation& out_;
    state state_ = state::outside;
    custom_screen* group_ = nullptr;
    custom_entry* entry_ = nullptr;
    int line_number_ = 0;
    bool reported_ = false;
    int next_display_tag_ = -10000;
};

// A file the program may trust: nobody but its owner may write it, and it
// belongs to the operator or to root.
bool trusted_file(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) || (st.st_uid != ::getuid() && st.st_uid != 0)) {
        show_message_ack("Screen cust: '%s' not loaded: writable by others", path.c_str());
        return false;
    }
    return true;
}

std::string base_name(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string without_extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The scrambled form: listed in the directory's vmt.index (one file name a
// line, with or without ".vmt"), each line scrambled on its own with the
// key of the file's base name and the site's word.
bool read_vmt(const std::string& dir, const std::string& program_path, std::string& path, std::string& text)
{
    const std::string stem = without_extension(base_name(program_path));
    const std::string file = stem + ".vmt";
    if (lower(file) == "quoinst.vmt") return false;
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string index;
    if (platform::read_file(folder + "vmt.index", index) != 0) return false;
    bool listed = false;
    std::istringstream lines(index);
    for (std::string l; std::getline(lines, l);) {
        const std::string n = trimmed(l);
        if (n == file || n == stem) listed = true;
    }
    if (!listed) return false;
    path = folder + file;
    if (!platform::is_regular_file(path) || !trusted_file(path)) return false;
    std::string bytes;
    if (platform::read_file(path, bytes) != 0) return false;
    const std::string key = stem + site_key().vmt_word;
    text.clear();
    size_t from = 0;
    while (from < bytes.size()) {
        size_t nl = bytes.find('\n', from);
        if (nl == std::string::npos) nl = bytes.size();
        std::string line(bytes, from, nl - from);
        scramble_bytes(key.c_str(), line.data(), line.size(), line.data());
        text += line;
        text += '\n';
        from = nl + 1;
    }
    return true;
}

bool name_matches(const char* a, const char* b) { return strncasecmp(a, b, 30) == 0; }

// The field named in a list of op_field records (next links).
uint32_t field_in_chain(uint32_t field, const std::string& name)
{
    for (int guard = 0; field && ++guard < 65536; field = u24_at(code_at(field, op_field::size), op_field::next))
        if (name_matches(code_text(u24_at(code_at(field, op_field::size), op_field::name)), name.c_str())) return field;
    return 0;
}

int literal_row(uint32_t operand) { return (operand & operand_expr_bit) ? 0 : int(operand); }

}  // namespace

void parse_customisation(const std::string& text, const std::string& file_name, customisation& out)
{
    pcs_parser parser(file_name, out);
    size_t from = 0;
    while (from < text.size()) {
        size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        // Lines are read 511 characters at a time.
        for (size_t at = from; at < nl || at == from; at += 511) {
            parser.line(text.substr(at, std::min<size_t>(511, nl - at)));
            if (nl - at <= 511) break;
        }
        from = nl + 1;
    }
    parser.finish();
}

customisation* customisation_of(const program_ctx* program)
{
    return program ? static_cast<customisation*>(program->customisation.get()) : nullptr;
}

void free_customisation(program_ctx* program)
{
    if (!program) return;
    program->customisation.reset();
}

void load_customisation(program_ctx* program)
{
    free_customisation(program);
    const std::string vmt_dir = platform::env_or_empty("QUOVMTDIR");
    const std::string pcs_path = platform::env_or_empty("QUOPCSPATH");
    std::string path, text;
    if (!vmt_dir.empty()) {
        if (!read_vmt(vmt_dir, program->path, path, text)) return;
    } else if (!pcs_path.empty()) {
        const std::string name = without_extension(base_name(program->name.empty() ? program->path : program->name)) + ".pcs";
        if (search_path_list(pcs_path, path, name, 0) < 0) return;
        if (!trusted_file(path) || platform::read_file(path, text) != 0) return;
    } else {
        return;
    }
    auto c = std::make_shared<customisation>();
    c->file_name = path;
    program->customisation = c;
    parse_customisation(text, path, *c);
}

custom_screen* find_custom_screen(const program_ctx* program, const std::string& unit_name)
{
    const customisation* c = customisation_of(program);
    if (!c) return nullptr;
    for (const auto& g : c->groups)
        if (g->unit_name == unit_name) return g.get();
    return nullptr;
}

custom_screen* current_custom_screen()
{
    const activation* a = rs().current_activation;
    return a ? static_cast<custom_screen*>(a->custom_group) : nullptr;
}

custom_entry* find_custom_entry(const custom_screen* group, int16_t kind, const std::string& name,
                                const std::string& orig_text, int tag, int orig_row, int orig_column)
{
    if (!group) return nullptr;
    auto first = [&](auto&& match) -> custom_entry* {
        for (const auto& e : group->entries)
            if (e->kind == kind && !(e->flags & custom_flag::add) && match(*e)) return e.get();
        return nullptr;
    };
    custom_entry* found = nullptr;
    if (tag > 0) found = first([&](const custom_entry& e) { return e.tag == tag; });
    if (!found && !name.empty()) found = first([&](const custom_entry& e) { return e.name == name; });
    if (!found && !orig_text.empty()) found = first([&](const custom_entry& e) { return e.orig_text == orig_text; });
    if (!found && orig_row && orig_column)
        found = first([&](const custom_entry& e) { return e.orig_row == orig_row && e.orig_column == orig_column; });
    return found;
}

std::string literal_text_of(uint32_t chain, size_t limit)
{
    if (!chain) return "";
    const uint8_t* op = op_at(chain);
    const unsigned code = op[op_record::opcode];
    if (u24_at(op, op_record::next) != 0 || (code != op_push_literal && code != op_push_text_item)) return "";
    if (code == op_push_literal && is_numeric_type(u16_at(op, op_args::push_literal::type_word))) return "";
    const int depth = stack_depth();
    run_chain(chain);
    std::string text;
    if (stack_depth() > depth) {
        const ops_stack_entry e = stack_entry(0);
        if (!is_numeric_type(e.type_word)) text.assign(e.value.text, std::min<size_t>(e.type_word, limit));
        stack().top = depth - 1;
    }
    return text;
}

std::string field_ref_name(uint32_t field, uint32_t subscript_chain)
{
    std::string name = code_text(u24_at(code_at(field, op_field::size), op_field::name));
    if (!subscript_chain) return name;
    const uint8_t* op = op_at(subscript_chain);
    if (u24_at(op, op_record::next) != 0 || op[op_record::opcode] != op_push_literal ||
        !is_numeric_type(u16_at(op, op_args::push_literal::type_word)))
        return name;
    const int depth = stack_depth();
    run_chain(subscript_chain);
    if (stack_depth() > depth) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "[%g]", stack_entry(0).value.number);
        name += buf;
        stack().top = depth - 1;
    }
    return name;
}

custom_entry* find_field_entry(const custom_screen* group, uint32_t accept_op)
{
    if (!group || !accept_op) return nullptr;
    const uint8_t* op = op_at(accept_op);
    const unsigned code = op[op_record::opcode];
    const uint32_t block = u24_at(op, op_args::accept::block);
    uint32_t field = 0, subscript = 0, row = 0, column = 0;
    int tag = 0;
    bool read_only = false;
    if (code == op_accept) {
        const uint32_t length = std::min<uint32_t>(u16_at(op, op_args::accept::block_length), accept_block::size);
        const uint8_t* b = code_at(block, std::max<uint32_t>(length, accept_block::min_size));
        field = u24_at(b, accept_block::field);
        subscript = u24_at(b, accept_block::subscript);
        row = u24_at(b, accept_block::row);
        column = u24_at(b, accept_block::column);
        if (length >= uint32_t(accept_block::tag + 2)) tag = u16_at(b, accept_block::tag);
        read_only = (u16_at(b, accept_block::entry_flags) & accept_block::entry_read_only) != 0;
    } else if (code == op_check_box) {
        const uint8_t* b = code_at(block, check_box_block::size);
        field = u24_at(b, check_box_block::field);
        subscript = u24_at(b, check_box_block::subscript);
        row = u24_at(b, check_box_block::row);
        column = u24_at(b, check_box_block::column);
    } else if (code == op_radio_button) {
        const uint8_t* v = code_at(block, radio_value::size);
        const uint8_t* g = code_at(u24_at(op, op_args::accept::radio_group), radio_block::size);
        field = u24_at(g, radio_block::field);
        subscript = u24_at(g, radio_block::subscript);
        row = u24_at(v, radio_value::row);
        column = u24_at(v, radio_value::column);
    } else {
        return nullptr;
    }
    const std::string name = field ? field_ref_name(field, subscript) : "";
    custom_entry* e = find_custom_entry(group, custom_kind::accept, name, "", tag, literal_row(row), literal_row(column));
    if (!e && read_only)
        e = find_custom_entry(group, custom_kind::display, name, "", tag, literal_row(row), literal_row(column));
    return e;
}

custom_entry* find_item_entry(const custom_screen* group, uint32_t display_record_offset)
{
    if (!group || !display_record_offset) return nullptr;
    using D = display_record;
    const uint8_t* r = code_at(display_record_offset, D::short_size);
    const bool long_form = (u16_at(r, D::attributes) & D::attr_long) != 0;
    if (long_form) r = code_at(display_record_offset, D::long_size);
    std::string name, text;
    const uint32_t value = u24_at(r, D::value);
    if (value) {
        const uint8_t* op = op_at(value);
        if (op[op_record::opcode] == op_push_field && u24_at(op, op_record::next) == 0)
            name = field_ref_name(u24_at(op, op_args::push_field::field), u24_at(op, op_args::push_field::subscript));
        else
            text = literal_text_of(value, 1033);
    }
    const int tag = long_form ? u16_at(r, D::tag) : 0;
    return find_custom_entry(group, custom_kind::display, name, text, tag, literal_row(u24_at(r, D::row)),
                             literal_row(u24_at(r, D::column)));
}

custom_entry* find_message_entry(const custom_screen* group, uint32_t text_chain)
{
    if (!group || !text_chain) return nullptr;
    // A message chain is a list of parts; its literal text is that of its
    // one part's value.
    const uint8_t* part = code_at(text_chain, message_part::size);
    std::string text;
    if (u24_at(part, message_part::next) == 0) text = literal_text_of(u24_at(part, message_part::value), 1033);
    if (text.empty()) return nullptr;
    return find_custom_entry(group, custom_kind::message, "", text, 0, 0, 0);
}

custom_entry* find_option_entry(const custom_screen* group, uint32_t option_block_offset)
{
    if (!group || !option_block_offset) return nullptr;
    const uint8_t* b = code_at(option_block_offset, option_block::row + 9);
    const uint32_t chain = u24_at(b, option_block::text);
    std::string name, text;
    if (chain) {
        const uint8_t* op = op_at(chain);
        if (op[op_record::opcode] == op_push_field && u24_at(op, op_record::next) == 0)
            name = field_ref_name(u24_at(op, op_args::push_field::field), u24_at(op, op_args::push_field::subscript));
        else
            text = literal_text_of(chain, 511);
    }
    return find_custom_entry(group, custom_kind::option, name, text, 0, literal_row(u24_at(b, option_block::row)),
                             literal_row(u24_at(b, option_block::column)));
}

custom_entry* find_confirm_entry(const custom_screen* group, const std::string& name)
{
    if (!group) return nullptr;
    custom_entry* unnamed = nullptr;
    for (const auto& e : group->entries) {
        if (e->kind != custom_kind::confirm || (e->flags & custom_flag::add)) continue;
        if (!name.empty() && e->name == name) return e.get();
        // The last one without a name, the first when the CONFIRM has none.
        if (e->name.empty() && (!name.empty() || !unnamed)) unnamed = e.get();
    }
    return unnamed;
}

custom_entry* find_box_entry(const custom_screen* group, int row, int column)
{
    return find_custom_entry(group, custom_kind::box, "", "", 0, row, column);
}

custom_entry* find_window_entry(const custom_screen* group)
{
    if (!group) return nullptr;
    for (const auto& e : group->entries)
        if (e->kind == custom_kind::window) return e.get();
    return nullptr;
}

named_field find_field_by_name(const std::string& reference)
{
    named_field out;
    std::string text = reference;
    if (text.size() > 99) return out;
    std::string object_name, field_name, subscript;
    const size_t dot = text.find('.');
    const size_t bracket = text.find('[');
    if (dot != std::string::npos && text.find('.', dot + 1) != std::string::npos) return out;
    if (bracket != std::string::npos && text.find('[', bracket + 1) != std::string::npos) return out;
    if (dot != std::string::npos && (bracket == std::string::npos || dot < bracket)) {
        object_name = trimmed(text.substr(0, dot));
        text = text.substr(dot + 1);
    }
    const size_t open = text.find('[');
    if (open != std::string::npos) {
        const size_t close = text.find(']', open);
        if (close == std::string::npos) return out;
        subscript = trimmed(text.substr(open + 1, close - open - 1));
        text = text.substr(0, open);
    }
    field_name = trimmed(text);
    if (field_name.empty()) return out;
    uint32_t field = 0, object = 0;
    if (!object_name.empty()) {
        for (uint32_t o = u24_at(rs().code, op_table_header::first_object); o && !object;
             o = u24_at(code_at(o, op_object::size), op_object::next))
            if (name_matches(code_text(u24_at(code_at(o, op_object::size), op_object::name)), object_name.c_str())) object = o;
        if (!object) return out;
        for (uint32_t link = u24_at(code_at(object, op_object::size), op_object::first_field); link && !field;
             link = u24_at(code_at(link, op_obj_field::size), op_obj_field::next_of_object)) {
            const uint32_t f = u24_at(code_at(link, op_obj_field::size), op_obj_field::field);
            if (f && name_matches(code_text(u24_at(code_at(f, op_field::size), op_field::name)), field_name.c_str()))
                field = f;
        }
    } else {
        const activation* a = rs().current_activation;
        if (a && a->unit) field = field_in_chain(u24_at(code_at(a->unit, proc_header::size), proc_header::first_local), field_name);
        if (!field) field = field_in_chain(u24_at(rs().code, op_table_header::first_field), field_name);
    }
    if (!field) return out;
    int n = 0;
    if (!subscript.empty()) {
        for (char c : subscript)
            if (!std::isdigit(static_cast<unsigned char>(c))) return out;
        n = int(decimal_value(subscript));
        const int occurs = std::max<int>(1, u16_at(code_at(field, op_field::size), op_field::occurs));
        if (n == 0 || n > occurs) return out;
    }
    out.field = field;
    out.object = object;
    out.subscript = n;
    return out;
}

namespace {

// A DISPLAY item's entry as the display code takes it, kept in the entry
// (entry fields take theirs through screens/field_custom.h).
const item_custom* item_custom_of(uint32_t record)
{
    custom_entry* e = find_item_entry(current_custom_screen(), record);
    if (!e) return nullptr;
    item_custom& c = e->item_view;
    c = item_custom{};
    c.row = uint32_t(e->row > 0 ? e->row : 0);
    c.column = uint32_t(e->column > 0 ? e->column : 0);
    c.scale = e->scale;
    c.fg = e->foreground;
    c.bg = e->background;
    if (e->has_picture) c.picture = e->picture;
    if (e->has_title) c.title = e->title;
    c.text = e->text;
    c.has_text = e->has_text;
    c.attributes = uint16_t(e->attributes);
    c.suppress = (e->flags & custom_flag::suppress) != 0;
    e->item_view_made = true;
    return &c;
}

void unload_custom(program_ctx* program) { free_customisation(program); }

void custom_window_size(activation* a, double* lines, double* columns)
{
    const custom_entry* e = find_window_entry(a ? static_cast<custom_screen*>(a->custom_group) : nullptr);
    if (!e) return;
    if (e->orig_row > 0) *lines = e->orig_row;
    if (e->orig_column > 0) *columns = e->orig_column;
}

}  // namespace

void register_customisation()
{
    engine().load_customisation = load_customisation;
    engine().custom_window_size = custom_window_size;
    engine().customisation_file = [](const program_ctx* p) {
        const customisation* c = customisation_of(p);
        return c ? c->file_name : std::string();
    };
    screen_entries().unload_custom = unload_custom;
    display_items().find_item_custom = item_custom_of;
    register_custom_triggers();
}

}  // namespace quo
