// msggen: turns a message data file (base/messages.txt) into the header of
// message-number constants and the message tables that base/messages.cpp
// compiles in, so that every number and text has one definition.
//
//   msggen <data file> <header out> <tables out> <program table name> [<name shown>]
//          [--enum=<name>] [--also=<data file>[@<number>,<number>...]]...
//
// Numbers 1 to 9999 go to the shared table `shared_messages`, numbers from
// 10000 to the program's table of the given name. A tool's own data file
// holds only its numbers from 10000; its header names the constants' enum
// with --enum, so that it can be included beside base/message_numbers.h.
// --also takes the lines of a further data file into the same table (only
// the numbers listed after '@', when given), so that a program whose table
// must hold another's message reads that line from the file that owns it.
// The build fails with a "file:line: reason" message on a malformed line, a
// number out of order, a name used twice or an escape other than \" and \\.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct message {
    long number;
    std::string name;
    std::string text;  // as written between the quotes: escapes kept
};

bool fail(const std::string& where, const std::string& why)
{
    std::cerr << where << ": " << why << "\n";
    return false;
}

bool parse_line(const std::string& line, const std::string& where, message& m)
{
    size_t i = 0;
    auto skip_blanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    skip_blanks();
    m.number = 0;
    const size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        m.number = m.number * 10 + (line[i++] - '0');
        if (m.number > 2147483647) return fail(where, "message number too large");
    }
    if (i == digits) return fail(where, "a line must start with a message number");
    if (m.number <= 0) return fail(where, "message numbers start at 1");
    skip_blanks();

    const size_t name_start = i;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
    m.name = line.substr(name_start, i - name_start);
    if (m.name.empty() || !std::isupper(static_cast<unsigned char>(m.name[0])))
        return fail(where, "the number must be followed by a constant name in capitals");
    skip_blanks();

    if (i >= line.size() || line[i] != '"') return fail(where, "the text must stand in double quotes");
    ++i;
    m.text.clear();
    bool closed = false;
    while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
            closed = true;
            break;
        }
        if (static_cast<unsigned char>(c) < ' ') return fail(where, "control character in the text");
        if (c == '\\') {
            if (i >= line.size() || (line[i] != '"' && line[i] != '\\'))
                return fail(where, "only \\\" and \\\\ may follow a backslash");
            m.text += c;
            m.text += line[i++];
            continue;
        }
        m.text += c;
    }
    if (!closed) return fail(where, "no closing double quote");
    skip_blanks();
    if (i < line.size() && line[i] != '\r') return fail(where, "text after the closing quote");
    if (m.text.empty()) return fail(where, "empty message text");
    return true;
}

void write_table(std::ostream& out, const char* name, const std::vector<message>& messages, bool program)
{
    out << "msg_entry " << name << "[] = {\n";
    for (const message& m : messages)
        if ((m.number >= 10000) == program) out << "    {" << m.number << ", \"" << m.text << "\", nullptr},\n";
    out << "};\n";
}

// Reads the messages of one data file into messages, keeping only the
// numbers of wanted when it is not empty. False after any bad line.
bool read_data_file(const std::string& data, const std::string& shown, const std::set<long>& wanted,
                    std::vector<message>& messages)
{
    std::ifstream in(data);
    if (!in) return fail("msggen", "can't open '" + data + "'");
    std::string line;
    bool ok = true;
    long last = 0;
    for (int n = 1; std::getline(in, line); ++n) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[first]))) continue;
        const std::string where = shown + ":" + std::to_string(n);
        message m;
        if (!parse_line(line, where, m)) {
            ok = false;
            continue;
        }
        if (m.number <= last) ok = fail(where, "message " + std::to_string(m.number) + " is out of ascending order");
        last = m.number;
        if (wanted.empty() || wanted.count(m.number)) messages.push_back(m);
    }
    return ok;
}

// "--also=file@1,2" into the file and its numbers.
bool parse_also(const std::string& value, std::string& file, std::set<long>& numbers)
{
    const size_t at = value.rfind('@');
    file = value.substr(0, at);
    if (at == std::string::npos) return !file.empty();
    std::stringstream list(value.substr(at + 1));
    std::string number;
    while (std::getline(list, number, ',')) {
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
        numbers.insert(std::stol(number));
    }
    return !file.empty() && !numbers.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage =
        "Usage: msggen <data file> <header out> <tables out> <program table name> [<name shown>] "
        "[--enum=<name>] [--also=<data file>[@<number>,...]]...\n";
    std::vector<std::string> positional;
    std::string enum_name = "message_number";
    std::vector<std::pair<std::string, std::set<long>>> also;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--enum=", 0) == 0) {
            enum_name = arg.substr(7);
        } else if (arg.rfind("--also=", 0) == 0) {
            std::string file;
            std::set<long> numbers;
            if (!parse_also(arg.substr(7), file, numbers)) {
                std::cerr << usage;
                return 2;
            }
            also.emplace_back(file, numbers);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 4 || positional.size() > 5 || enum_name.empty()) {
        std::cerr << usage;
        return 2;
    }
    const std::string data = positional[0];
    const std::string shown = positional.size() > 4 ? positional[4] : data;

    std::vector<message> messages;
    bool ok = read_data_file(data, shown, {}, messages);
    for (const auto& [file, numbers] : also) ok = read_data_file(file, file, numbers, messages) && ok;
    if (!ok) return 1;
    std::stable_sort(messages.begin(), messages.end(),
                     [](const message& a, const message& b) { return a.number < b.number; });
    std::set<std::string> names;
    for (size_t i = 0; i < messages.size(); ++i) {
        if (i > 0 && messages[i].number == messages[i - 1].number)
            ok = fail(shown, "message " + std::to_string(messages[i].number) + " stands twice");
        if (!names.insert(messages[i].name).second) ok = fail(shown, "the name " + messages[i].name + " is used twice");
    }
    if (!ok) return 1;

    bool any_shared = false, any_program = false;
    for (const message& m : messages) (m.number >= 10000 ? any_program : any_shared) = true;

    std::ostringstream header;
    header << "// Generated from " << shown << " by msggen; change that file, not this one.\n"
           << "#pragma once\n\nnamespace quo {\n\n"
           << "enum " << enum_name << " : int {\n";
    for (const message& m : messages) header << "    " << m.name << " = " << m.number << ",\n";
    header << "};\n\n}  // namespace quo\n";

    std::ostringstream tables;
    tables << "// Generated from " << shown << " by msggen; change that file, not this one.\n"
           << "// The built-in message tables, in ascending order of number.\n";
    if (any_shared) write_table(tables, "shared_messages", messages, false);
    if (any_program) write_table(tables, positional[3].c_str(), messages, true);

    std::ofstream(positional[1], std::ios::binary) << header.str();
    std::ofstream(positional[2], std::ios::binary) << tables.str();
    return 0;
}
