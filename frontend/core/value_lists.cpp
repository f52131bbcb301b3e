#include "frontend/core/value_lists.h"

namespace quo {

namespace {
constexpr const char* separate_hint =
    "\n\nSeparate values with commas.\nPlace quotes around text containing spaces or commas.";

void skip_blanks(const std::string& t, size_t& i)
{
    while (i < t.size() && t[i] == ' ')
        ++i;
}
}  // namespace

const std::vector<comparison_entry>& comparison_list()
{
    static const std::vector<comparison_entry> list = {
        {"", 0},           {"EQUAL TO", 1},     {"NOT EQUAL TO", 17},     {"GREATER THAN", 3},
        {"GREATER OR EQUAL TO", 18}, {"LESS THAN", 2}, {"LESS OR EQUAL TO", 19}, {"IN", 4},
        {"NOT IN", 20},    {"BETWEEN", 5},      {"NOT BETWEEN", 21},      {"LIKE", 6},
        {"NOT LIKE", 22},  {"CONTAINS", 7},     {"DOES NOT CONTAIN", 23},
    };
    return list;
}

int comparison_index(int op)
{
    const int code = op & ~0x20;
    const std::vector<comparison_entry>& list = comparison_list();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].code == code)
            return static_cast<int>(i);
    return 0;
}

bool split_value_list(const std::string& t, std::vector<std::string>& values)
{
    values.clear();
    size_t i = 0;
    for (;;) {
        skip_blanks(t, i);
        std::string value;
        if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
            const char quote = t[i++];
            for (;;) {
                if (i >= t.size())
                    return false;  // unclosed quote
                if (t[i] == quote) {
                    if (i + 1 < t.size() && t[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += t[i++];
            }
        } else {
            const size_t start = i;
            while (i < t.size() && t[i] != ',')
                ++i;
            value = t.substr(start, i - start);
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            if (value.empty())
                return false;  // a comma at once
        }
        values.push_back(value);
        skip_blanks(t, i);
        if (i >= t.size())
            return true;
        if (t[i] != ',')
            return false;  // something after a quoted value
        ++i;
        skip_blanks(t, i);
        if (i >= t.size())
            return false;  // a comma followed by nothing
    }
}

std::string check_value_list(int op, const std::string& text)
{
    std::vector<std::string> values;
    if (!split_value_list(text, values))
        return std::string("Invalid values list!") + separate_hint;
    const int code = op & 0xF;
    const size_t n = values.size();
    const bool fits = code == 5 ? n == 2 : code == 4 ? n >= 1 : n == 1;
    if (!fits)
        return std::string("Incorrect number of values for the comparision!") + separate_hint;
    return std::string();
}

}  // namespace quo
