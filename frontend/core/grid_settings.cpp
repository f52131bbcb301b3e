/*
 * Carries a grid's filters, sort order, column layout and highlight rules between the registry,
 * its column settings and the hand-over area. A load fills grid_settings from named values;
 * apply_grid_layout then turns the layout text into column orders and widths, while
 * add_column_filters and hand_over_sort pass on the filters, rules and sort. Saving writes the
 * same value names back. Columns go by start_column in the registry and by object_id in the
 * hand-over. An operator of 0 means none, and -1 marks one that was set before the load.
 */
#include "frontend/core/grid_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/textwin/grid_handover.h"
#include "platform/registry_store.h"

namespace quo {

namespace {
using platform::reg_root;
using platform::reg_type;

// Shared by all grids: a load that reads FilterHighlightColor overwrites it, whichever grid it is
// for.
highlight_colours the_default_colours;
constexpr size_t max_value_text = 1023;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The rest of a name after a prefix of any case, or false.
bool after_prefix(const std::string& name, const char* prefix, std::string& rest)
{
    const std::string p = prefix;
    if (name.size() < p.size())
        return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (lower(name[i]) != lower(p[i]))
            return false;
    rest = name.substr(p.size());
    return true;
}

bool same_name(const std::string& a, const char* b)
{
    std::string rest;
    return after_prefix(a, b, rest) && rest.empty();
}

// "n" of a name's tail, and "m" after its next '_'.
bool column_and_rule(const std::string& tail, int& n, int& m)
{
    // 12_3 gives n 12 and m 3, as atoi stops at the '_'; n is set even when there is no '_'.
    n = std::atoi(tail.c_str());
    const size_t underscore = tail.find('_');
    if (underscore == std::string::npos)
        return false;
    m = std::atoi(tail.c_str() + underscore + 1);
    return true;
}

std::string number(colorref c) { return std::to_string(static_cast<unsigned long>(c)); }

std::string cut(const std::string& t) { return t.size() > max_value_text ? t.substr(0, max_value_text) : t; }

int write_value(const std::string& key, const std::string& name, const std::string& text)
{
    return platform::write_registry_value(reg_root::current_user, key, {name, reg_type::string, cut(text), 0}) == 0
               ? 0
               : errno;
}

void delete_value(const std::string& key, const std::string& name)
{
    platform::delete_registry_value(reg_root::current_user, key, name);
}

std::string rule_suffix(int n, int m) { return std::to_string(n) + "_" + std::to_string(m); }
}  // namespace

grid_column_settings* grid_settings::find(int start_column) const
{
    // Null for a column the grid lacks; loading relies on this to pass over stored values of such
    // columns.
    for (grid_column_settings* c : columns)
        if (c->start_column == start_column)
            return c;
    return nullptr;
}

highlight_colours& default_highlight_colours() { return the_default_colours; }
void reset_default_highlight_colours() { the_default_colours = highlight_colours{}; }

std::vector<std::pair<int, int>> parse_grid_entries(const std::string& text)
{
    std::vector<std::pair<int, int>> out;
    int value = 0, first = 0;
    bool digits = false, have_first = false;
    // An entry is taken only when a character other than a digit or '/' follows it, and
    // grid_entries_text supplies that blank: "3/1 5/0 " gives (3,1) and (5,0), while a closing 3/1
    // without the blank gives nothing.
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            digits = true;
        } else if (c == '/') {
            first = value;
            have_first = true;
            value = 0;
            digits = false;
        } else {
            // A minus sign ends an entry too, so 3/-1 yields none; the numbers have to be 0 or
            // more.
            if (have_first && digits)
                out.emplace_back(first, value);
            value = first = 0;
            digits = have_first = false;
        }
    }
    return out;
}

std::string grid_entries_text(const std::vector<std::pair<int, int>>& entries)
{
    std::string t;
    for (const auto& [a, b] : entries)
        t += std::to_string(a) + "/" + std::to_string(b) + " ";
    return t;
}

bool parse_colour_pair(const std::string& text, colorref& fg, colorref& bg)
{
    const size_t digit = text.find_first_of("0123456789");
    if (digit == std::string::npos)
        return false;
    fg = static_cast<colorref>(std::strtoul(text.c_str() + digit, nullptr, 10));
    const size_t slash = text.find('/', digit);
    // 255 alone sets fg, leaves bg as it was and still returns true; 255/128 sets both.
    if (slash == std::string::npos || text.find_first_of("0123456789", slash) == std::string::npos)
        return true;
    bg = static_cast<colorref>(std::strtoul(text.c_str() + text.find_first_of("0123456789", slash), nullptr, 10));
    return true;
}

bool load_grid_values(grid_settings& g, const std::string& key, bool read_key)
{
    // An operator in use becomes -1, not 0, so that add_column_filters still notices a filter the
    // key no longer holds and hands it over as operator 0. Values read below replace the -1.
    for (grid_column_settings* c : g.columns) {
        if (c->filter_op != 0) {
            c->filter_op = -1;
            c->filter_values.clear();
        }
        for (grid_rule& r : c->rule)
            if (r.op != 0) {
                r.op = -1;
                r.values.clear();
                r.fg = r.bg = 0;
            }
    }
    g.sort.clear();
    g.layout.clear();
    g.highlight_mode = 0;
    // Without read_key the call only clears, and returns false as it does for an empty key.
    if (!read_key)
        return false;
    std::vector<platform::reg_value> values;
    if (platform::list_registry_values(reg_root::current_user, key, values) != 0 || values.empty())
        return false;
    for (const platform::reg_value& v : values) {
        if (v.type != reg_type::string || v.name.size() > 300)
            continue;
        const std::string text = v.text.substr(0, 1024);
        std::string tail;
        int n = 0, m = 0;
        if (after_prefix(v.name, "FilterOp_", tail)) {
            if (grid_column_settings* c = g.find(std::atoi(tail.c_str())))
                c->filter_op = std::atoi(text.c_str());
        } else if (after_prefix(v.name, "FilterValues_", tail)) {
            if (grid_column_settings* c = g.find(std::atoi(tail.c_str())))
                c->filter_values = text;
        } else if (same_name(v.name, "SortCols")) {
            // Entries for unknown columns are skipped without using up one of the max_sort places.
            for (const auto& [column, direction] : parse_grid_entries(text))
                if (grid_column_settings* c = g.find(column); c && g.sort.size() < grid_settings::max_sort)
                    g.sort.emplace_back(c, direction);
        } else if (same_name(v.name, "DataGrid")) {
            g.layout = text;
        } else if (same_name(v.name, "FilterHighlight")) {
            std::string t;
            for (char c : text)
                t += lower(c);
            // "true" is read as "passed", though saving writes only passed, failed or false. Other
            // text turns the mode off.
            g.highlight_mode = t == "true" || t == "passed" ? 1 : t == "failed" ? 2 : 0;
        } else if (same_name(v.name, "FilterHighlightColor")) {
            if (parse_colour_pair(text, g.highlight_fg, g.highlight_bg))
                the_default_colours = {g.highlight_fg, g.highlight_bg};
        } else if (after_prefix(v.name, "HiliteColColor_", tail)) {
            // m comes from the value's name, so it is checked against the array size before it
            // indexes rule.
            if (column_and_rule(tail, n, m) && m >= 0 && m < grid_column_settings::rules)
                if (grid_column_settings* c = g.find(n))
                    parse_colour_pair(text, c->rule[m].fg, c->rule[m].bg);
        } else if (after_prefix(v.name, "HiliteCol_", tail)) {
            if (column_and_rule(tail, n, m) && m >= 0 && m < grid_column_settings::rules)
                if (grid_column_settings* c = g.find(n))
                    c->rule[m].op = std::atoi(text.c_str());
        } else if (after_prefix(v.name, "HiliteVal_", tail)) {
            if (column_and_rule(tail, n, m) && m >= 0 && m < grid_column_settings::rules)
                if (grid_column_settings* c = g.find(n))
                    c->rule[m].values = text;
        }
    }
    return true;
}

void apply_grid_layout(grid_settings& g)
{
    if (g.layout.empty()) {
        for (grid_column_settings* c : g.columns) {
            c->order = c->start_column;
            c->width = c->object_width;
        }
        return;
    }
    const std::vector<std::pair<int, int>> entries = parse_grid_entries(g.layout);
    // Defaults first, as the layout text may leave columns out.
    for (grid_column_settings* c : g.columns) {
        c->order = c->start_column;
        c->width = c->object_width;
    }
    // "5/80 1/120 " gives column 5 order 0 and width 80, and column 1 order 1 and width 120. An
    // entry for an unknown column still uses up its index, which leaves a gap in the orders.
    for (size_t i = 0; i < entries.size(); ++i)
        if (grid_column_settings* c = g.find(entries[i].first)) {
            c->order = static_cast<int>(i);
            c->width = entries[i].second;
        }
}

bool save_grid_layout(const std::string& key, const std::string& layout)
{
    return write_value(key, "DataGrid", layout) == 0;
}

int save_grid_values(const grid_settings& g, const std::string& key, const std::string& layout)
{
    // An empty layout leaves the stored DataGrid value as it is.
    if (!layout.empty())
        save_grid_layout(key, layout);
    if (platform::create_registry_key(reg_root::current_user, key) != 0)
        return errno;
    std::vector<std::pair<int, int>> sort;
    // Columns are stored by start_column, since the pointers in sort mean nothing outside this
    // run.
    for (const auto& [c, direction] : g.sort)
        sort.emplace_back(c->start_column, direction);
    if (const int e = write_value(key, "SortCols", grid_entries_text(sort)))
        return e;
    // Failures of the writes in this loop are not reported; the returned error comes from the key,
    // SortCols or FilterHighlight.
    for (const grid_column_settings* c : g.columns) {
        const std::string n = std::to_string(c->start_column);
        if (c->filter_op != 0) {
            write_value(key, "FilterOp_" + n, std::to_string(c->filter_op));
            write_value(key, "FilterValues_" + n, c->filter_values);
        } else {
            delete_value(key, "FilterOp_" + n);
        }
        int m = 0;
        // Rules count up to the first one with operator 0. With rules 0 and 1 set, the values from
        // 2 on are deleted, so that rules of an earlier save do not come back on loading.
        for (; m < grid_column_settings::rules && c->rule[m].op != 0; ++m) {
            const grid_rule& r = c->rule[m];
            write_value(key, "HiliteCol_" + rule_suffix(c->start_column, m), std::to_string(r.op));
            write_value(key, "HiliteVal_" + rule_suffix(c->start_column, m), r.values);
            write_value(key, "HiliteColColor_" + rule_suffix(c->start_column, m), number(r.fg) + "/" + number(r.bg));
        }
        for (; m < grid_column_settings::rules; ++m)
            for (const char* prefix : {"HiliteCol_", "HiliteVal_", "HiliteColColor_"})
                delete_value(key, prefix + rule_suffix(c->start_column, m));
    }
    const char* mode = g.highlight_mode == 1 ? "passed" : g.highlight_mode == 2 ? "failed" : "false";
    if (const int e = write_value(key, "FilterHighlight", mode))
        return e;
    if (g.highlight_mode != 0)
        write_value(key, "FilterHighlightColor", number(g.highlight_fg) + "/" + number(g.highlight_bg));
    return 0;
}

bool add_column_filters(grid_column_settings& c, bool force)
{
    bool added = false;
    if (c.filter_op != 0 || force) {
        // A -1 left by a load becomes 0, so the old filter is handed over once as operator 0 and
        // the next call without force skips it.
        if (c.filter_op < 0)
            c.filter_op = 0;
        add_filter_entry(c.object_id, static_cast<int16_t>(c.filter_op), c.filter_values, 0, 0, 0);
        added = true;
    }
    for (grid_rule& r : c.rule) {
        // A rule left at -1 is emptied and so ends the list, as nothing after an empty rule is
        // handed over.
        if (r.op < 0)
            r = grid_rule{};
        if (r.op == 0)
            break;
        add_filter_entry(c.object_id, static_cast<int16_t>(r.op), r.values, 1, r.fg, r.bg);
        added = true;
    }
    return added;
}

void hand_over_sort(const grid_settings& g)
{
    sort_handover& h = grid_handover().sort;
    h = sort_handover{};
    size_t i = 0;
    // Stops one slot early, so that the id 0 written after the last column has room.
    for (; i < g.sort.size() && i + 1 < static_cast<size_t>(sort_handover::slots); ++i) {
        h.column_ids[i] = g.sort[i].first->object_id;
        h.ascending[i] = static_cast<uint8_t>(g.sort[i].second ? 1 : 0);
    }
    h.column_ids[i] = 0;
}

int header_image(const grid_column_settings& c, int direction)
{
    const bool marked = c.marked();
    if (!marked)
        return direction > 0 ? 186 : direction < 0 ? 187 : 0;
    return direction > 0 ? 189 : direction < 0 ? 190 : 188;
}

int column_sort_direction(const grid_settings& g, const grid_column_settings& c)
{
    // The column's default counts only while no sort is chosen; once g.sort has entries, a column
    // outside it gives 0.
    if (g.sort.empty())
        return c.default_sort;
    // Matched by address, so c has to be the very object that sort points to, not a copy. A stored
    // direction of 1 gives 1, and 0 gives -1.
    for (const auto& [column, direction] : g.sort)
        if (column == &c)
            return direction ? 1 : -1;
    return 0;
}

}  // namespace quo
