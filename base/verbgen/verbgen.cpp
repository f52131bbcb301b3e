// quo_verbgen: builds the verb table from base/verbs.def.
//
//   quo_verbgen verbs.def out-dir
//
// writes out-dir/verb_codes.h (the class bits, a named constant for every
// verb number and reserved number, and the full code of every verb) and
// out-dir/verb_table.inc (the entries of verb_table, sentinel included). A
// file whose text would not change is left alone, so that a rebuild does not
// recompile every reader of the header.
//
// The file is refused, with its line number, when a word is out of table
// order or given twice, when the spellings of one verb disagree on their
// classes, when a number is outside 1 to 65535 or reserved, when a class is
// unknown, or when a class lacks the class it implies (a unit heading is a
// statement, a statement is a clause word, a function of the enquiry
// sections is an operand word). The build stops there.

#include "base/verbs_compare.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct verb_class {
    std::string name;
    uint32_t bit = 0;
    std::string meaning;
};

struct reserved_number {
    unsigned number = 0;
    std::string name;
    std::string meaning;
};

struct word_line {
    std::string word;
    unsigned number = 0;
    uint32_t classes = 0;
    int line = 0;
};

struct verb {
    std::string name;  // constant suffix, lower case
    uint32_t classes = 0;
    std::string first_word;
    int line = 0;
};

struct definition {
    std::vector<verb_class> classes;
    std::vector<reserved_number> reserved;
    std::vector<word_line> words;
    std::map<unsigned, verb> verbs;
};

std::string source_name;
int errors = 0;

void fail(int line, const std::string& text)
{
    std::cerr << source_name << ':' << line << ": " << text << '\n';
    ++errors;
}

std::vector<std::string> split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

// The rest of a line after its first n fields, without leading blanks.
std::string rest_after(const std::string& text, size_t n)
{
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        at = text.find_first_not_of(" \t", at);
        at = text.find_first_of(" \t", at);
        if (at == std::string::npos) return "";
    }
    at = text.find_first_not_of(" \t", at);
    return at == std::string::npos ? "" : text.substr(at);
}

bool parse_number(const std::string& text, unsigned long& value)
{
    if (text.empty()) return false;
    size_t used = 0;
    try {
        value = std::stoul(text, &used, 0);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

bool is_identifier(const std::string& name)
{
    if (name.empty() || !(std::islower(static_cast<unsigned char>(name[0])))) return false;
    for (char c : name) {
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

// The constant suffix a word gives its verb: the word itself, with hyphens
// read as underscores; empty when that is no identifier (an operator must be
// named on its line).
std::string name_of_word(const std::string& word)
{
    std::string name = word;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return is_identifier(name) ? name : "";
}

std::string upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

const verb_class* find_class(const definition& def, const std::string& name)
{
    for (const auto& c : def.classes) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

void read_class_line(definition& def, const std::vector<std::string>& fields, const std::string& text, int line)
{
    unsigned long bit = 0;
    if (fields.size() < 3 || !is_identifier(fields[1]) || !parse_number(fields[2], bit) || bit == 0 ||
        (bit & (bit - 1)) != 0 || bit > 0xFFFFFFFFul || (bit & 0xFFFF) != 0) {
        fail(line, "a class line is: .class <name> <one bit of the high 16> <meaning>");
        return;
    }
    for (const auto& c : def.classes) {
        if (c.name == fields[1] || c.bit == bit) fail(line, "class " + fields[1] + " given twice");
    }
    def.classes.push_back({fields[1], static_cast<uint32_t>(bit), rest_after(text, 3)});
}

void read_reserved_line(definition& def, const std::vector<std::string>& fields, const std::string& text, int line)
{
    unsigned long number = 0;
    if (fields.size() < 3 || !parse_number(fields[1], number) || number == 0 || number > 0xFFFF ||
        !is_identifier(fields[2])) {
        fail(line, "a reserved line is: .reserved <number> <name> <meaning>");
        return;
    }
    def.reserved.push_back({static_cast<unsigned>(number), fields[2], rest_after(text, 3)});
}

uint32_t read_classes(const definition& def, const std::string& field, int line)
{
    if (field == "-") return 0;
    uint32_t bits = 0;
    std::istringstream in(field);
    for (std::string name; std::getline(in, name, ',');) {
        const verb_class* c = find_class(def, name);
        if (c == nullptr) fail(line, "unknown class '" + name + "'");
        else bits |= c->bit;
    }
    return bits;
}

void read_word_line(definition& def, const std::vector<std::string>& fields, int line)
{
    unsigned long number = 0;
    if (fields.size() < 3 || fields.size() > 4 || !parse_number(fields[1], number)) {
        fail(line, "a word line is: <word> <number> <classes or -> [<constant name>]");
        return;
    }
    if (number == 0 || number > 0xFFFF) {
        fail(line, "verb number " + fields[1] + " is outside 1 to 65535");
        return;
    }
    word_line w{fields[0], static_cast<unsigned>(number), read_classes(def, fields[2], line), line};
    if (!def.words.empty() && quo::compare_verb(w.word.c_str(), def.words.back().word.c_str()) <= 0)
        fail(line, "'" + w.word + "' is not after '" + def.words.back().word + "' in table order");
    def.words.push_back(w);

    auto found = def.verbs.find(w.number);
    if (found == def.verbs.end()) {
        std::string name = fields.size() == 4 ? fields[3] : name_of_word(w.word);
        if (!is_identifier(name)) fail(line, "'" + w.word + "' needs a constant name");
        def.verbs[w.number] = {name, w.classes, w.word, line};
        return;
    }
    if (fields.size() == 4) fail(line, "only the first spelling of a verb names its constant");
    if (found->second.classes != w.classes)
        fail(line, "'" + w.word + "' has other classes than '" + found->second.first_word + "'");
}

bool read_definition(const std::string& path, definition& def)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "quo_verbgen: can't open '" << path << "'\n";
        return false;
    }
    int line = 0;
    for (std::string text; std::getline(in, text);) {
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const auto fields = split(text);
        if (fields.empty() || fields[0][0] == '#') continue;
        if (fields[0] == ".class") read_class_line(def, fields, text, line);
        else if (fields[0] == ".reserved") read_reserved_line(def, fields, text, line);
        else read_word_line(def, fields, line);
    }
    return true;
}

uint32_t class_bit(const definition& def, const char* name)
{
    const verb_class* c = find_class(def, name);
    return c == nullptr ? 0 : c->bit;
}

// Whole-table checks once every line is read.
void check_definition(const definition& def)
{
    if (def.words.empty()) fail(0, "no words");
    if (!def.words.empty() && quo::compare_verb("\x7F", def.words.back().word.c_str()) <= 0)
        fail(def.words.back().line, "'" + def.words.back().word + "' does not sort before the sentinel");

    std::set<std::string> names;
    for (const auto& [number, v] : def.verbs) {
        if (!names.insert(v.name).second) fail(v.line, "constant name '" + v.name + "' given twice");
    }
    for (const auto& r : def.reserved) {
        if (def.verbs.count(r.number)) fail(def.verbs.at(r.number).line, "number " + std::to_string(r.number) + " is reserved");
        if (!names.insert(r.name).second) fail(0, "constant name '" + r.name + "' given twice");
    }

    // Classes that imply another: whoever tests the wider class must see
    // these words too.
    struct implication {
        const char* has;
        const char* needs;
    };
    const implication implied[] = {
        {"unit", "statement"},
        {"statement", "clause"},
        {"report_statement", "report_clause"},
        {"query_function", "operand"},
        {"report_function", "operand"},
        {"list_function", "operand"},
    };
    for (const auto& [number, v] : def.verbs) {
        for (const auto& i : implied) {
            const uint32_t has = class_bit(def, i.has);
            const uint32_t needs = class_bit(def, i.needs);
            if (has != 0 && (v.classes & has) && !(v.classes & needs))
                fail(v.line, "'" + v.first_word + "' is " + i.has + " but not " + i.needs);
        }
    }
}

std::string hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string c_string(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X\"\"", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string codes_header(const definition& def)
{
    std::ostringstream out;
    out << "// Generated from base/verbs.def by quo_verbgen; edit that file instead.\n"
           "// Include base/verbs.h, which brings this header with the table.\n"
           "#pragma once\n\n#include <cstdint>\n\nnamespace quo {\n\n"
           "// Class bits of a verb code (its high 16 bits); docs/verbs.md tells who\n"
           "// reads which.\n";
    for (const auto& c : def.classes) {
        out << "inline constexpr uint32_t VERB_CLASS_" << upper(c.name) << " = " << hex(c.bit, 8) << ";  // "
            << c.meaning << '\n';
    }
    out << "\n// Numbers that are no verb but must never become one.\n";
    for (const auto& r : def.reserved) {
        out << "inline constexpr uint16_t VERB_" << upper(r.name) << " = " << r.number << ";  // " << r.meaning
            << '\n';
    }
    out << "\n// Verb numbers (the low 16 bits of a code), each named after the first\n"
           "// spelling of its verb.\n";
    for (const auto& [number, v] : def.verbs) {
        out << "inline constexpr uint16_t VERB_" << upper(v.name) << " = " << number << ";  // "
            << v.first_word << '\n';
    }
    out << "\n// Whole verb codes: the number with the verb's class bits.\n";
    for (const auto& [number, v] : def.verbs) {
        out << "inline constexpr uint32_t VERB_CODE_" << upper(v.name) << " = " << hex(v.classes | number, 8)
            << "u;\n";
    }
    out << "\n// Words in the table, the sentinel not counted.\n"
           "inline constexpr int VERB_WORD_COUNT = "
        << def.words.size() << ";\n\n}  // namespace quo\n";
    return out.str();
}

std::string table_include(const definition& def)
{
    std::ostringstream out;
    out << "// Generated from base/verbs.def by quo_verbgen; edit that file instead.\n";
    for (const auto& w : def.words) {
        out << "{" << c_string(w.word) << ", " << hex(w.classes | w.number, 8) << "u},\n";
    }
    out << "{\"\\x7F\", 0},\n";
    return out.str();
}

// Write the text unless the file already holds it. A write cut short leaves
// a file that differs from the text, so the next build writes it again.
bool write_if_changed(const std::string& path, const std::string& text)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text) return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
        std::cerr << "quo_verbgen: can't write '" << path << "'\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "Usage: quo_verbgen verbs.def out-dir\n";
        return 2;
    }
    source_name = argv[1];
    definition def;
    if (!read_definition(argv[1], def)) return 1;
    check_definition(def);
    if (errors > 0) return 1;
    const std::string dir = argv[2];
    if (!write_if_changed(dir + "/verb_codes.h", codes_header(def))) return 1;
    if (!write_if_changed(dir + "/verb_table.inc", table_include(def))) return 1;
    return 0;
}
