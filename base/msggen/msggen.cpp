// msggen: turns a message data file (base/messages.txt) into the header of
// message-number constants and the message tables that base/messages.cpp
// compiles in, so that every number and text has one definition.
//
//   msggen <data file> <header out> <tables out> <program table name> [<name shown>]
//
// Numbers 1 to 9999 go to the shared table `shared_messages`, numbers from
// 10000 to the program's table of the given name. The build fails with a
// "file:line: reason" message on a malformed line, a number out of order, a
// name used twice or an escape other than \" and \\.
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "Usage: msggen <data file> <header out> <tables out> <program table name> [<name shown>]\n";
        return 2;
    }
    const std::string data = argv[1];
    const std::string shown = argc > 5 ? argv[5] : data;
    std::ifstream in(data);
    if (!in) {
        std::cerr << "msggen: can't open '" << data << "'\n";
        return 1;
    }

    std::vector<message> messages;
    std::set<std::string> names;
    std::string line;
    bool ok = true;
    for (int n = 1; std::getline(in, line); ++n) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[first]))) continue;
        const std::string where = shown + ":" + std::to_string(n);
        message m;
        if (!parse_line(line, where, m)) {
            ok = false;
            continue;
        }
        if (!messages.empty() && m.number <= messages.back().number)
            ok = fail(where, "message " + std::to_string(m.number) + " is out of ascending order");
        if (!names.insert(m.name).second) ok = fail(where, "the name " + m.name + " is used twice");
        messages.push_back(m);
    }
    if (!ok) return 1;

    bool any_shared = false, any_program = false;
    for (const message& m : messages) (m.number >= 10000 ? any_program : any_shared) = true;

    std::ostringstream header;
    header << "// Generated from " << shown << " by msggen; change that file, not this one.\n"
           << "#pragma once\n\nnamespace quo {\n\n"
           << "enum message_number : int {\n";
    for (const message& m : messages) header << "    " << m.name << " = " << m.number << ",\n";
    header << "};\n\n}  // namespace quo\n";

    std::ostringstream tables;
    tables << "// Generated from " << shown << " by msggen; change that file, not this one.\n"
           << "// The built-in message tables, in ascending order of number.\n";
    if (any_shared) write_table(tables, "shared_messages", messages, false);
    if (any_program) write_table(tables, argv[4], messages, true);

    std::ofstream(argv[2], std::ios::binary) << header.str();
    std::ofstream(argv[3], std::ios::binary) << tables.str();
    return 0;
}
