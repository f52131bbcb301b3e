/*
 * Finds out whether the record on the screen has rows in a shared table of links, reports it
 * through window flags and starts the quicklinks program. load_quick_links does the lookup: it
 * fills a search record kept with the primary object, opens the table on demand and remembers its
 * findings in the object's quick_links_state, which decides how much later calls read.
 * run_quick_links takes its arguments from that same search record, so the key has to be built
 * before the program starts. The table's definition and key description are shared by these
 * functions and outlive a close; reset_quick_links frees them.
 */
#include "engine/quick_links.h"

#include "base/pictures.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/hooks.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/values/storage.h"
#include "data/access/filedef.h"
#include "data/objects.h"
#include "data/select.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "engine/run_state.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quo {

namespace {

quick_links_state state;
key_desc* table_keys = nullptr;

constexpr uint32_t exact_three = 0x3000000;  // a start bounded by data area, table and key
constexpr uint32_t exact_two = 0x2000000;    // by data area and table
constexpr uint32_t open_read_only = 4;
constexpr int max_field_text = 99;

void put_text(uint8_t* rec, int at, int len, const std::string& text)
{
    // The blanks matter: columns are compared over their full width with memcmp. Longer text is
    // cut at len, and no NUL is written.
    std::memset(rec + at, ' ', size_t(len));
    std::memcpy(rec + at, text.data(), std::min<size_t>(text.size(), size_t(len)));
}

std::string text_at(const uint8_t* rec, int at, int len)
{
    std::string s(reinterpret_cast<const char*>(rec + at), size_t(len));
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

// The first FROM object of the select: the screen's primary object.
uint32_t primary_object(const select_rec* s)
{
    const sel_node* first = nullptr;
    for (const sel_node* n = s ? s->nodes : nullptr; n; n = n->next)
        if (!first || n->from_position < first->from_position) first = n;
    return first ? first->object : 0;
}

win_rec* activation_window()
{
    const activation* a = rs().current_activation;
    return a ? static_cast<win_rec*>(a->window) : nullptr;
}

void set_flag(win_rec* w, uint32_t flag, bool on)
{
    if (!w || bool(w->flags & flag) == on) return;
    set_window_flags(w, on ? 0 : 2, flag, -1, -1, 0);
}

// The name of the directory that holds the object's file, "" when its
// path has none.
std::string data_area_of(uint32_t object)
{
    std::string path = get_object_path(object);
    // "/srv/sales/orders" is first cut to "/srv/sales" and then gives "sales"; "/orders" leaves an
    // empty path and gives "".
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return "";
    path.resize(slash);
    const size_t before = path.find_last_of("/\\");
    return before == std::string::npos ? path : path.substr(before + 1);
}

// A field's value as a key text: a number without its leading blanks, a
// text as it shows, both without trailing blanks and controls.
std::string key_value(uint32_t field, uint32_t object)
{
    const uint8_t* f = checked_field(field);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const char kind = char(f[op_field::type_letter]);
    const uint8_t* data = field_address(field, object, 0);
    char out[256];
    std::string v;
    if (is_numeric_type(tw)) {
        double value;
        load_field_number(data, tw, &value);
        const int d = type_decimals(tw);
        // Digits and decimals share 18 places: a field with 2 decimals is formatted with 16 and 2.
        const int n = format_value(out, value, make_type_word(tw_float, 18 - d, d, true), 'N');
        v.assign(out, size_t(std::max(n, 0)));
        // For an all-blank result find_first_not_of gives npos, which min turns into the length,
        // so the text becomes empty.
        v.erase(0, std::min(v.find_first_not_of(' '), v.size()));
    } else {
        const size_t len = std::min<size_t>(tw, max_field_text);
        const int n = format_value(out, std::string_view(reinterpret_cast<const char*>(data), len),
                                   uint16_t(len), kind);
        v.assign(out, size_t(std::max(n, 0)));
    }
    while (!v.empty() && static_cast<unsigned char>(v.back()) < '!') v.pop_back();
    return v;
}

// The current record's key: its first key's values joined by '/'.
std::string record_key(uint32_t object)
{
    const uint32_t key = u24_at(code_at(object, op_object::size), op_object::first_key);
    std::string text;
    int guard = 0;
    // The guard ends the walk after 63 parts, even if the chain loops. Parts 12 and AB give
    // "12/AB".
    for (uint32_t p = key ? u24_at(code_at(key, op_key::size), op_key::first_part) : 0; p && ++guard < 64;) {
        const uint8_t* part = code_at(p, op_key_field::size);
        if (!text.empty()) text += '/';
        text += key_value(u24_at(part, op_key_field::field), object);
        p = u24_at(part, op_key_field::next);
    }
    return text.substr(0, ql::key_len);
}

bool open_table()
{
    // The handle stays open between lookups. A failure below sets disabled, which makes
    // load_quick_links return at once until run_quick_links is called to maintain links.
    if (state.handle >= 0) return true;
    uint8_t* def = quick_links_definition();
    if (!def || (!table_keys && !(table_keys = build_keydesc(def)))) {
        set_message_line("Unable to allocate Quick Links table definition - ignoring");
        state.disabled = true;
        return false;
    }
    const std::string path = found_roots().shared_root + "sysinfo/QLINKS0";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int h = file_io(am_open, open_read_only, 0, name.data(), ql::record_size, table_keys, 1, def);
    if (h < 0) {
        state.disabled = true;
        return false;
    }
    state.handle = h;
    return true;
}

}  // namespace

quick_links_state& quick_links() { return state; }

void reset_quick_links()
{
    // Closing comes first because file_io is still given the definition and table_keys, which are
    // freed next.
    close_quick_links();
    std::free(state.definition);
    std::free(table_keys);
    table_keys = nullptr;
    state = quick_links_state();
}

uint8_t* quick_links_definition()
{
    if (state.definition) return state.definition;
    static table_obj_desc object{"quick_links", 'I', '0', 0};
    // Order and lengths have to agree with the offsets in ql: 30 + 30 + 50 puts ql_sequence at
    // 110, and the description at 368 with 50 characters puts ql_code at 418.
    static table_field_desc fields[] = {
        {"ql_data_area", ql::data_area_len, 'A', 1, 0, 0},
        {"ql_table", ql::table_len, 'A', 1, 0, 0},
        {"ql_key", ql::key_len, 'A', 1, 0, 0},
        {"ql_sequence", 0x2080, 'N', 1, 0, 0},
        {"ql_path", ql::path_len, 'A', 1, 0, 0},
        {"ql_description", ql::description_len, 'A', 1, 0, 0},
        {"ql_code", 4, 'A', 1, 0, 0},
        {"created_by_user", 30, 'A', 1, 0, 0},
        {"ql_date_time", 0x2100, 'J', 1, 0, 0},
        {"user_only_date1", 0x2100, 'J', 1, 0, 0},
        {"user_alpha4_1", 4, 'A', 1, 0, 0},
        {"user_alpha4_2", 4, 'A', 1, 0, 0},
        {"user_only_num1", 0x2562, 'N', 1, 0, 0},
        {"user_only_num2", 0x2562, 'N', 1, 0, 0},
    };
    static table_key_desc key{{{"ql_data_area", 0}, {"ql_table", 0}, {"ql_key", 0}, {"ql_sequence", 0}}, 0};
    const std::string path = found_roots().shared_root + "sysinfo/QLINKS0";
    state.definition = define_file(path.c_str(), &object, fields, int(std::size(fields)), &key, 1);
    return state.definition;
}

// The object's quick_links_state holds 0 when no links are known, 1 when some exist and each
// record must be looked up, and -1 when links apply to every record. Mode 0 first runs mode 1 if
// the object has no search record yet, and mode 1 may run mode -1; the nesting ends there.
int load_quick_links(select_rec* s, int mode, bool build_only)
{
    const uint32_t object = primary_object(s);
    win_rec* w = activation_window();
    if (state.disabled || !object || !w) return 0;
    set_flag(w, win_flag::offers_quick_links, true);
    obj_info& oi = info_of(object);
    if (mode == 0) {
        if (!oi.quick_links[0]) load_quick_links(s, 1, false);
        // A remembered 0 answers later calls without touching the table.
        if (!build_only && oi.quick_links_state == 0) return 0;
    }
    // Only the window's flag is cleared here. The object's state stays, since one record without
    // links says nothing about the next one.
    const auto none = [&] {
        set_flag(w, win_flag::quick_links, false);
        return 0;
    };
    if (mode == 1) {
        // Set before the tests, so that each early way out of mode 1 leaves the object marked as
        // having no links.
        oi.quick_links_state = 0;
        if (char(u8_at(code_at(object, op_object::size), op_object::file_type)) != 'I' || (oi.flags & objf::temporary))
            return none();
    }
    // Links for every record need no read, but this also returns before the current record's key
    // is built; run_quick_links makes up for that.
    if (mode == 0 && !build_only && oi.quick_links_state == -1) {
        set_flag(w, win_flag::quick_links, true);
        return 1;
    }
    if (!u24_at(code_at(object, op_object::size), op_object::first_key)) return 0;
    constexpr uint32_t no_record = objf::at_start | objf::at_end | objf::extract_after;
    if ((oi.flags & no_record) && !build_only && mode == 0) return none();
    // Building the key alone does without the table, so it works even when the table cannot be
    // opened.
    if (!build_only && !open_table()) return 0;

    auto* rec = static_cast<uint8_t*>(oi.quick_links[0]);
    if (!rec) {
        rec = static_cast<uint8_t*>(std::calloc(1, ql::record_size));
        if (!rec) {
            oi.quick_links_state = 0;
            return 0;
        }
        // The record stays with the object for later calls. Data area and table are filled in
        // once; after that only the key changes.
        oi.quick_links[0] = rec;
        put_text(rec, ql::data_area, ql::data_area_len, data_area_of(object));
        put_text(rec, ql::table, ql::table_len, object_name(object));
        store_field_number(0, 0x2080, rec + ql::sequence);
    }
    // The blank key of mode 1 goes with a start bound to data area and table, so any link of the
    // object will do.
    put_text(rec, ql::key, ql::key_len, mode == -1 ? ql::implied : mode == 1 ? "" : record_key(object));
    if (build_only) return 0;

    // The read overwrites its buffer, so it gets a copy; rec must keep the wanted key for the
    // comparisons and for run_quick_links.
    std::vector<uint8_t> found(rec, rec + ql::record_size);
    const uint32_t bound = mode == 1 ? exact_two : exact_three;
    // ql::key is 60, so the first comparison covers data area and table together; mode 0 also
    // compares the 50 key characters. The sequence is left out, so a link with any sequence number
    // counts.
    if (file_io(am_start, bound, state.handle, found.data(), ql::record_size, table_keys, 1, quick_links_definition()) == 0 &&
        file_io(am_read, bound | amf::next, state.handle, found.data(), ql::record_size, table_keys, 1,
                quick_links_definition()) == 0 &&
        std::memcmp(found.data(), rec, ql::key) == 0 &&
        (mode != 0 || std::memcmp(found.data() + ql::key, rec + ql::key, ql::key_len) == 0)) {
        oi.quick_links_state = 1;
        if (mode == 0) {
            set_flag(w, win_flag::quick_links, true);
            return 1;
        }
        const auto* key = reinterpret_cast<const char*>(found.data() + ql::key);
        const int implied_len = int(std::strlen(ql::implied));
        // Rows come in key order. If the first one is the implied key, the state is settled as -1.
        // If it sorts before that key, an implied row may still follow, and mode -1 looks for it;
        // if it sorts after, there is none.
        if (std::memcmp(key, ql::implied, size_t(implied_len)) == 0)
            oi.quick_links_state = -1;
        else if (mode == 1 && collate_compare(key, implied_len, ql::implied, implied_len) < 0)
            load_quick_links(s, -1, false);
        return 1;
    }
    return none();
}

int run_quick_links(int maintain)
{
    const activation* a = rs().current_activation;
    select_rec* s = a ? static_cast<select_rec*>(a->select) : nullptr;
    const uint32_t object = primary_object(s);
    if (!object) return 0;
    obj_info& oi = info_of(object);
    if (maintain) {
        if (oi.quick_links_state == 0) oi.quick_links_state = 1;
        // Cleared before the call, because load_quick_links does nothing while it is set.
        state.disabled = false;
        load_quick_links(s, 0, true);
        // Building the first record of an object looks the object up, and
        // a table that cannot be opened leaves it without links: the
        // program still starts, to make them.
        if (oi.quick_links_state == 0) oi.quick_links_state = 1;
    } else if (oi.quick_links_state == -1) {
        // In state -1 the lookups skip building the key, so the search record may still hold
        // another one; it is brought up to the current record here.
        load_quick_links(s, 0, true);
    }
    const auto* rec = static_cast<const uint8_t*>(oi.quick_links[0]);
    if (!rec || oi.quick_links_state == 0) return 0;
    const std::string program = found_roots().install_root + "bin/quospl";
    std::vector<std::string> args{program, "quicklinks"};
    if (maintain) args.push_back("-maint");
    args.push_back(text_at(rec, ql::data_area, ql::data_area_len));
    args.push_back(text_at(rec, ql::table, ql::table_len));
    args.push_back(text_at(rec, ql::key, ql::key_len));
    std::vector<const char*> argv;
    // argv points into the strings of args, so args must not change from here on.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    if (maintain) {
        run_screen_command(argv.data());
        // Maintaining may have added or removed links, so the flag is worked out again. The state
        // of 1 set above keeps this lookup from stopping at a remembered 0.
        load_quick_links(s, 0, false);
    } else {
        start_command(argv.data());
    }
    return 0;
}

void close_quick_links()
{
    if (state.handle < 0) return;
    file_io(am_close, 0, state.handle, nullptr, ql::record_size, table_keys, 1, quick_links_definition());
    // With the handle back at -1 a second close does nothing and the next lookup opens the table
    // again.
    state.handle = -1;
}

void do_refresh_quick_links(int argc)
{
    const activation* a = rs().current_activation;
    auto* s = a ? static_cast<select_rec*>(a->select) : nullptr;
    // Without an activation or a select the built-in's result is 0, the same as for no links.
    result_number(argc, s ? load_quick_links(s, 0, false) : 0);
}

void register_quick_links()
{
    textwin_hook_table().run_quick_links = run_quick_links;
    data_hooks().close_quick_links = close_quick_links;
    set_builtin_handler(builtin_code("refresh_quick_links"), do_refresh_quick_links);
}

}  // namespace quo
