#include "base/settings.h"

#include "base/helpers.h"
#include "base/locale.h"
#include "base/warning_box.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/filesys.h"
#include "platform/registry_store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace quo {

namespace {

install_roots the_roots;

bool is_separator(char c) { return c == '/' || c == '\\'; }

void end_with_separator(std::string& path)
{
    if (path.empty() || !is_separator(path.back())) path += '/';
}

// The install root from the program file's place: drop the file name, then
// the directory that holds it (as a rule "bin").
std::string root_from_program_file(const std::string& program)
{
    const size_t file_sep = program.find_last_of("/\\");
    if (file_sep == std::string::npos) return "/quolan";
    const std::string dir = program.substr(0, file_sep);
    const size_t dir_sep = dir.find_last_of("/\\");
    if (dir_sep == std::string::npos) return "/quolan";  // the program sits in the top directory
    return dir.substr(0, dir_sep);
}

void use_install_root_as_shared()
{
    the_roots.shared_root = the_roots.install_root;
    the_roots.shared_lib = the_roots.install_lib;
}

// Lines of the settings file: blanks around '=' are allowed, and a line may
// start with the word "set".
bool is_word_blank(char c) { return c == ' ' || c == '\t'; }

void apply_environs_line(std::string_view line)
{
    line = trim_trailing(line);
    while (!line.empty() && is_blank_or_control(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') return;

    auto word_end = [&](size_t from) {
        size_t i = from;
        while (i < line.size() && !is_word_blank(line[i]) && line[i] != '=') ++i;
        return i;
    };
    auto skip_blanks = [&](size_t from) {
        while (from < line.size() && is_word_blank(line[from])) ++from;
        return from;
    };

    size_t name_end = word_end(0);
    std::string name(line.substr(0, name_end));
    size_t p = skip_blanks(name_end);
    if (p != name_end && p < line.size() && line[p] != '=') {
        std::string first = name;
        std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
        if (first != "set") return;
        name_end = word_end(p);
        name.assign(line.substr(p, name_end - p));
        p = skip_blanks(name_end);
    }
    if (p >= line.size() || line[p] != '=') return;
    ++p;
    while (p < line.size() && is_blank_or_control(line[p])) ++p;
    const std::string value(line.substr(p));
    if (name.empty() || value.empty()) return;
    if (platform::get_env(name.c_str())) return;  // the given environment wins
    platform::set_env(name.c_str(), value.c_str());
}

// Cut a list of names at commas into count names; missing ones are empty.
template <size_t N>
void split_names(std::string_view text, std::array<std::string, N>& names)
{
    size_t pos = 0;
    for (auto& name : names) {
        if (pos > text.size()) {
            name.clear();
            continue;
        }
        while (pos < text.size() && is_blank_or_control(text[pos])) ++pos;
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        name.assign(trim_trailing(text.substr(pos, comma - pos)));
        pos = comma + 1;
    }
}

int16_t to_int16(long v) { return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

install_roots& roots() { return the_roots; }

const install_roots& found_roots()
{
    if (the_roots.install_root.empty()) find_install_root();
    return the_roots;
}

void reset_install_roots()
{
    the_roots = install_roots();
    platform::set_registry_install_root("");
}

void init_settings()
{
    find_install_root();
    load_registry_env();
    init_locale();
}

void load_registry_env()
{
    std::vector<platform::reg_value> values;
    if (platform::list_registry_values(platform::reg_root::local_machine, "Software/QUOLAN/Environment", values) != 0)
        return;
    for (const auto& value : values) {
        if (value.type != platform::reg_type::string || value.name.empty()) continue;
        // Names and texts are taken whole: a cut value would be a wrong one.
        if (platform::get_env(value.name.c_str())) continue;
        platform::set_env(value.name.c_str(), value.text.c_str());
    }
}

void find_install_root()
{
    std::string root = platform::env_or_empty("QUOLAN");
    if (root.empty()) root = root_from_program_file(platform::program_file_name());
    end_with_separator(root);
    the_roots.install_root = root;
    the_roots.install_bin = root + "bin/";
    the_roots.install_lib = root + "lib/";
    // The machine's registry store lies under the install root.
    platform::set_registry_install_root(root);

    std::string net = platform::env_or_empty("NETQUOLAN");
    if (net.empty()) {
        use_install_root_as_shared();
        return;
    }
    if (!platform::path_exists(net.c_str())) {
        use_install_root_as_shared();
        platform::set_env("NETQUOLAN", "");
        return;
    }
    // A name that starts with two separators is a network share; any other
    // must lie on a network file system.
    const bool share_name = net.size() >= 2 && is_separator(net[0]) && is_separator(net[1]);
    if (!share_name && !platform::is_network_location(net)) {
        show_warning_box("QUOLAN", netquolan_warning);
        use_install_root_as_shared();
        platform::set_env("NETQUOLAN", "");
        return;
    }
    end_with_separator(net);
    the_roots.shared_root = net;
    the_roots.shared_lib = net + "lib/";
}

void read_environs()
{
    const std::string path = found_roots().shared_lib + "environs";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return;
    // Lines are read as at most 510 characters; the rest of a longer line
    // is read as a line of its own.
    char line[511];
    while (std::fgets(line, sizeof line, f)) apply_environs_line(line);
    std::fclose(f);
}

void init_locale()
{
    read_environs();
    national_settings& n = national();
    locale_chars& c = n.chars;

    const std::string decpt = platform::env_or_empty("QUODECPT");
    if (!decpt.empty() && decpt[0] == '.') {
        c.decimal_point = '.';
        c.grouping_separator = ',';
    } else if (!decpt.empty() && decpt[0] == ',') {
        c.decimal_point = ',';
        c.grouping_separator = '.';
    }

    const std::string currency = platform::env_or_empty("QUOCURRENCY");
    if (!currency.empty()) c.currency_sign = currency[0];

    const std::string datefmt = platform::env_or_empty("QUODATEFMT");
    if (!datefmt.empty() && datefmt[0] >= '1' && datefmt[0] <= '3') c.date_format = datefmt[0];

    const std::string offset = platform::env_or_empty("QUOYEAROFFSET");
    if (!offset.empty()) n.year_offset = to_int16(decimal_value(offset));

    const std::string months = platform::env_or_empty("QUOMONTHS");
    if (!months.empty()) {
        split_names(months, n.month_names);
        n.custom_month_names = true;
    } else {
        std::copy(default_month_names.begin(), default_month_names.end(), n.month_names.begin());
        n.custom_month_names = false;
    }

    const std::string weekdays = platform::env_or_empty("QUOWEEKDAYS");
    if (!weekdays.empty()) split_names(weekdays, n.weekday_names);

    const std::string timeout = platform::env_or_empty("QUOTIMEOUT");
    if (!timeout.empty()) {
        const long minutes = decimal_value(timeout);
        if (minutes > 0) n.input_timeout = to_int16(minutes);
    }
}

}  // namespace quo
