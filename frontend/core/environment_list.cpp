/*
 * Moves name=value lines between the registry and a caller's vector, and edits them there. The
 * caller loads the lines, changes them by name and stores the whole vector; no edit reaches the
 * registry before that. Insertion relies on the order that loading sets up, so the vector has to
 * stay sorted by sorted_before in between. Two separate helpers check the precision and write the
 * General values.
 */
#include "frontend/core/environment_list.h"

#include <algorithm>
#include <cstdlib>

#include "platform/registry_store.h"

namespace quo {

namespace {
using platform::reg_root;

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool sorted_before(const std::string& a, const std::string& b)
{
    // The whole line is compared, '=' included, so A1=x comes before A=x ('1' is below '=') and
    // AB=x after it.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return fold(x) < fold(y); });
}

std::string name_of(const std::string& line) { return line.substr(0, line.find('=')); }

bool ensure_key(const char* key)
{
    return platform::registry_key_exists(reg_root::local_machine, key) ||
           platform::create_registry_key(reg_root::local_machine, key) == 0;
}
}  // namespace

bool load_environment_lines(std::vector<std::string>& lines)
{
    // Cleared first, so a failed read leaves an empty list, not the old one.
    lines.clear();
    std::vector<platform::reg_value> values;
    if (platform::list_registry_values(reg_root::local_machine, environment_key, values) != 0)
        return false;
    for (const platform::reg_value& v : values) {
        // Numbers turn into decimal text here, and storing writes them back as strings.
        const std::string text = v.type == platform::reg_type::number ? std::to_string(v.number) : v.text;
        lines.push_back(v.name.substr(0, 49) + "=" + text.substr(0, 299));
    }
    std::stable_sort(lines.begin(), lines.end(), sorted_before);
    return true;
}

int find_environment_line(const std::vector<std::string>& lines, const std::string& name)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (same_name(name_of(lines[i]), name))
            return static_cast<int>(i);
    return -1;
}

void set_environment_line(std::vector<std::string>& lines, const std::string& name, const std::string& value)
{
    // The old line goes first, as a new value can sort elsewhere; upper_bound then needs the
    // remaining lines sorted.
    remove_environment_line(lines, name);
    const std::string line = name + "=" + value;
    lines.insert(std::upper_bound(lines.begin(), lines.end(), line, sorted_before), line);
}

void remove_environment_line(std::vector<std::string>& lines, const std::string& name)
{
    const int at = find_environment_line(lines, name);
    if (at >= 0)
        lines.erase(lines.begin() + at);
}

std::string store_environment_lines(const std::vector<std::string>& lines)
{
    // Parent keys are ensured from the outside in before the Environment key is written.
    if (!ensure_key("SOFTWARE"))
        return "Can't create SOFTWARE registry sub key";
    if (!ensure_key("SOFTWARE/QUOLAN"))
        return "Can't create QUOLAN registry sub key";
    std::vector<platform::reg_value> values;
    for (const std::string& line : lines) {
        // The first '=' splits, so A=b=c is stored as name A with value b=c.
        const size_t eq = line.find('=');
        values.push_back({line.substr(0, eq), platform::reg_type::string,
                          eq == std::string::npos ? std::string() : line.substr(eq + 1), 0});
    }
    if (platform::replace_registry_key(reg_root::local_machine, environment_key, values) != 0)
        return "Can't create QUOLAN Environment registry sub key";
    return std::string();
}

int general_precision(const std::string& text, int old_precision)
{
    // atoi gives 0 for a text without a leading number, so an empty edit yields 0; 100 or -1
    // yields the old value.
    const int p = std::atoi(text.substr(0, 99).c_str());
    return p >= 0 && p <= 99 ? p : old_precision;
}

bool store_general_settings(bool copy_progs, bool vscroll, int precision)
{
    const char* key = "Software/QUOLAN/Settings";
    using platform::reg_type;
    const platform::reg_value values[] = {
        {"copy_progs", reg_type::string, copy_progs ? "true" : "false", 0},
        {"quolan_vscroll", reg_type::string, vscroll ? "true" : "false", 0},
        {"calc_prec", reg_type::string, std::to_string(static_cast<unsigned>(precision)), 0},
    };
    // Stops at the first failure; values written before it stay.
    for (const platform::reg_value& v : values)
        if (platform::write_registry_value(reg_root::current_user, key, v) != 0)
            return false;
    return true;
}

}  // namespace quo
