/*
 * Holds the report list in effect in g_lists, together with its cursor, its filter view and its
 * chain of tags. The two select_reports functions put a selection into pm() and call
 * build_report_list, which runs the directory scan and turns each name next_report_file returns
 * into an entry. Callers address reports by visible index, which leads through the view when a
 * filter is on; the entries array has indexes of its own. Tags link the entries themselves, so
 * entries may be sorted but have to be untagged before they are deleted. take_report_list and
 * put_report_list_back enclose work on a second list.
 */
#include "printmgr/report_list.h"

#include <algorithm>
#include <cstring>

#include "base/login.h"
#include "base/textwin/screen.h"
#include "printmgr/access/spool_access.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/review.h"
#include "printmgr/spool_reader.h"

namespace quo {

namespace {

report_list_state g_lists;

report_entry* entry_at(const report_list* l, int index)
{
    return *static_cast<report_entry**>(item_at(l->entries, index));
}

void free_list(report_list* l)
{
    if (!l)
        return;
    if (l->entries) {
        // The array holds pointers, so the entries are deleted before the array that leads to them
        // is freed.
        for (int i = 0; i < l->entries->count; ++i)
            delete entry_at(l, i);
        free_item_array(l->entries);
    }
    free_item_array(l->view);
    delete l;
}

// The entries array index of the visible entries, in order.
std::vector<int> visible_indexes(const report_list* l)
{
    std::vector<int> out;
    // A view without items is still a view and gives an empty result; a null view stands for all
    // entries.
    if (l->view) {
        for (int i = 0; i < l->view->count; ++i)
            out.push_back(*static_cast<int32_t*>(item_at(l->view, i)));
    } else {
        for (int i = 0; i < l->entries->count; ++i)
            out.push_back(i);
    }
    return out;
}

}  // namespace

report_list_state& report_lists() { return g_lists; }
scan_counters& report_scan() { return g_lists.counters; }

void reset_report_lists()
{
    // Closed first, because the fresh state below forgets the scan's handle.
    close_report_scan();
    free_list(g_lists.list);
    g_lists = report_list_state{};
}

namespace {
// What an exact name escapes in its pattern.
constexpr const char* exact_name_specials = "\\?*[]^$~";
}  // namespace

// Each result ends in '$' or '*', so normalising twice changes nothing. "ab" becomes "ab.xml$" and
// "#P12" becomes "#P12$". The "#P" test has to stay ahead of the '#' test, or the bare prefix
// would turn into the exact name "#P$".
std::string normalise_pattern(const std::string& p)
{
    if (p.empty())
        return "?*";
    if (p.back() == '$' || p.back() == '*')
        return p;
    if (p == "#P")
        return p + "*";
    if (p[0] == '#' || p.find('.') != std::string::npos)
        return p + "$";
    return p + ".xml$";
}

// The closing '$' also lets the result pass through normalise_pattern unchanged. "#P1$2" becomes
// "^#P1\$2$"; a '.' is not escaped.
std::string exact_name_pattern(const std::string& name)
{
    std::string pattern = "^";
    for (char c : name) {
        if (std::strchr(exact_name_specials, c))
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

std::string pattern_shown(const std::string& pattern)
{
    if (pattern.size() < 2 || pattern.front() != '^' || pattern.back() != '$')
        return pattern;
    std::string name;
    for (size_t i = 1; i + 1 < pattern.size(); ++i) {
        // A backslash gives way to the character after it, provided that one stands before the
        // closing '$': "^#P1\$2$" gives "#P1$2".
        if (pattern[i] == '\\' && i + 2 < pattern.size())
            ++i;
        name += pattern[i];
    }
    return name;
}

// Drops a scan still open, as there is one handle for all callers, and starts the counters at
// zero. On failure the handle stays at -1 from the close, so next_report_file answers "" at once.
int open_report_scan(const std::string& directory, const std::string& pattern)
{
    close_report_scan();
    g_lists.counters = scan_counters{};
    std::string path = (directory.empty() ? std::string(".") : directory) + "/" + pattern;
    if (spool_dir_io(am_open, 0, -1, path.data(), 260, nullptr, 0, nullptr, 0) < 0)
        return -1;
    // The listing answers with its handle on a server, 0 here.
    g_lists.scan_handle = 0;
    return 0;
}

// Reads on until a name qualifies. An accessible report is still open on return, and
// build_report_list takes the header from that state before it asks for the next name.
std::string next_report_file()
{
    if (g_lists.scan_handle < 0)
        return "";
    char name[260];
    while (spool_dir_io(am_read, 0, g_lists.scan_handle, name, int(sizeof name), nullptr, 0, nullptr, 0) == 0) {
        std::string n = name;
        const bool xml = is_xml_name(n);
        if (!xml && n.compare(0, 2, "#P") != 0)
            continue;
        // The style sheet or access list of a report is no report itself,
        // whatever its name begins with.
        const std::string extension = n.size() > 4 ? lower_text(n.substr(n.size() - 4)) : "";
        if (extension == ".xsl" || extension == ".acl")
            continue;
        if (open_report(n, false, false) < 0) {
            // A report that fails to open but still exists is returned and counted as
            // inaccessible, without adding to the sizes; one that is gone by now is passed over.
            if (spool_io(am_exists, 0, -1, n.data(), 0, nullptr, 0, nullptr, 0) == 0) {
                ++g_lists.counters.files_seen;
                ++g_lists.counters.inaccessible;
                return n;
            }
            continue;
        }
        // Reports the operator may not see are not listed, nor counted.
        if (!operator_may_open()) {
            close_spool_file();
            continue;
        }
        // Sizes round up per report: 1 byte and 1024 bytes both count as 1 KB, 1025 bytes as 2.
        const long kb = (long(open_report_state_of().info.size) + 1023) / 1024;
        ++g_lists.counters.files_seen;
        g_lists.counters.total_kb += kb;
        if (operator_is_owner()) {
            ++g_lists.counters.own_count;
            g_lists.counters.own_kb += kb;
        }
        return n;
    }
    close_report_scan();
    return "";
}

void close_report_scan()
{
    if (g_lists.scan_handle >= 0)
        spool_dir_io(am_close, 0, g_lists.scan_handle, nullptr, 0, nullptr, 0, nullptr, 0);
    // With -1 here a repeated close does nothing.
    g_lists.scan_handle = -1;
}

void build_report_list()
{
    pm_state& p = pm();
    const std::string pattern = normalise_pattern(p.pattern);
    const std::string owner = p.owner;
    // The same selection keeps the list with its tags and cursor; a caller that wants a fresh scan
    // has to call free_report_list first.
    if (g_lists.list && pattern == g_lists.pattern && owner == g_lists.owner)
        return;
    g_lists.pattern = pattern;
    g_lists.owner = owner;
    g_lists.settings_corrected = false;
    free_report_list();
    auto* l = new (std::nothrow) report_list;
    if (!l)
        return;
    l->entries = new_item_array(100, int32_t(sizeof(report_entry*)), 30);
    if (!l->entries) {
        delete l;
        return;
    }
    // Installed before the scan, so a directory that fails to open leaves a count of 0, while a
    // failed allocation above leaves -1.
    g_lists.list = l;
    if (open_report_scan(p.chosen_dir, pattern) < 0)
        return;
    for (std::string name = next_report_file(); !name.empty(); name = next_report_file()) {
        const open_report_state& r = open_report_state_of();
        auto* e = new (std::nothrow) report_entry;
        if (!e)
            break;
        e->name = name;
        // The reader's state is used only when it holds this very report. For an inaccessible one
        // the numbers stay 0, and the name alone tells whether it is XML.
        if (r.handle >= 0 && r.name == name) {
            e->time = r.info.modified;
            e->status = r.status;
            e->pages = r.page_count;
            e->title = r.title.substr(0, 50);
            e->owner = r.info.owner_name[0] ? std::string(r.info.owner_name) : std::to_string(uint16_t(r.info.owner));
            e->form_type = r.form_type.substr(0, 30);
            e->xml = r.xml;
            e->size = r.info.size;
        } else {
            e->xml = is_xml_name(name);
        }
        // On failure the entries collected so far remain as the list.
        if (append_item(l->entries, &e) != 0) {
            delete e;
            break;
        }
    }
    close_report_scan();
}

void free_report_list()
{
    if (!g_lists.list)
        return;
    clear_report_filter();
    free_list(g_lists.list);
    g_lists.list = nullptr;
}

// -1 means no list and 0 a list with nothing visible, so a test for reports has to allow for both.
int report_list_count()
{
    const report_list* l = g_lists.list;
    if (!l)
        return -1;
    return l->view ? l->view->count : l->entries->count;
}

// The visible index is not checked here; report_at checks it before calling.
int entry_index_of(int visible)
{
    const report_list* l = g_lists.list;
    if (!l)
        return -1;
    return l->view ? *static_cast<int32_t*>(item_at(l->view, visible)) : visible;
}

report_entry* report_at(int index)
{
    const report_list* l = g_lists.list;
    if (!l || index < 0 || index >= report_list_count())
        return nullptr;
    return entry_at(l, entry_index_of(index));
}

// Takes an index of the entries array, not a visible one; entry_index_of converts. Untagging comes
// first because the neighbours in the tag chain still point at the entry.
void remove_report_entry(int entry_index)
{
    report_list* l = g_lists.list;
    if (!l || entry_index < 0 || entry_index >= l->entries->count)
        return;
    report_entry* e = entry_at(l, entry_index);
    untag_report(e);
    delete e;
    remove_item(l->entries, entry_index);
    // The view's indexes follow the entries that moved down.
    if (l->view) {
        // Going backwards keeps the positions still to visit valid when an item is removed. With a
        // view of 1, 3, 5 and entry 3 removed, 5 becomes 4, 3 goes and 1 stays.
        for (int i = l->view->count - 1; i >= 0; --i) {
            int32_t* v = static_cast<int32_t*>(item_at(l->view, i));
            if (*v == entry_index)
                remove_item(l->view, i);
            else if (*v > entry_index)
                --*v;
        }
    }
    const int count = report_list_count();
    if (l->current >= count)
        l->current = std::max(0, count - 1);
}

// Appends to the end of the chain. Numbers are not reused while a tag remains: after tagging three
// and untagging the second, 1 and 3 are left and the next report gets 4.
void tag_report(report_entry* e)
{
    report_list* l = g_lists.list;
    if (!l || !e || e->tag)
        return;
    e->tagged = 1;
    e->prev_tagged = l->last_tagged;
    e->next_tagged = nullptr;
    if (l->last_tagged)
        l->last_tagged->next_tagged = e;
    else
        l->first_tagged = e;
    l->last_tagged = e;
    e->tag = ++l->tag_sequence;
    ++l->tagged_count;
}

void untag_report(report_entry* e)
{
    report_list* l = g_lists.list;
    if (!l || !e || !e->tag)
        return;
    if (e->prev_tagged)
        e->prev_tagged->next_tagged = e->next_tagged;
    else
        l->first_tagged = e->next_tagged;
    if (e->next_tagged)
        e->next_tagged->prev_tagged = e->prev_tagged;
    else
        l->last_tagged = e->prev_tagged;
    e->tag = 0;
    e->tagged = 0;
    e->prev_tagged = e->next_tagged = nullptr;
    // With the last tag gone, numbering starts at 1 again.
    if (--l->tagged_count == 0)
        l->tag_sequence = 0;
}

void clear_report_tags()
{
    report_list* l = g_lists.list;
    if (!l)
        return;
    for (report_entry* e = l->first_tagged; e;) {
        // Read before the links are cleared, or the walk would end here.
        report_entry* next = e->next_tagged;
        e->tag = 0;
        e->tagged = 0;
        e->prev_tagged = e->next_tagged = nullptr;
        e = next;
    }
    l->first_tagged = l->last_tagged = nullptr;
    l->tagged_count = 0;
    l->tag_sequence = 0;
}

int toggle_report_tag(int visible)
{
    report_entry* e = report_at(visible);
    if (!e)
        return 0;
    if (e->tag) {
        untag_report(e);
        return 0;
    }
    tag_report(e);
    return 1;
}

void clear_report_filter()
{
    report_list* l = g_lists.list;
    if (!l)
        return;
    // Tags go with the filter, so no tagged report ends up hidden behind a new view.
    clear_report_tags();
    free_item_array(l->view);
    l->view = nullptr;
}

// If the view cannot be allocated the whole list stays visible. A predicate that matches nothing
// leaves an empty view and a count of 0.
void set_report_filter(bool (*predicate)(const report_entry*))
{
    report_list* l = g_lists.list;
    if (!l || !predicate)
        return;
    clear_report_filter();
    l->view = new_item_array(20, int32_t(sizeof(int32_t)), 15);
    if (!l->view)
        return;
    for (int32_t i = 0; i < l->entries->count; ++i)
        if (predicate(entry_at(l, i)))
            append_item(l->view, &i);
    l->current = 0;
}

// This takes in a file whose header could not be read, as its status stays 0.
bool is_unprinted_report(const report_entry* e) { return e->status != 1; }

void sort_report_list(bool by_owner)
{
    report_list* l = g_lists.list;
    if (!l || l->entries->count < 2)
        return;
    auto before = [by_owner](const report_entry* a, const report_entry* b) {
        if (by_owner) {
            // Owners that agree in their first 10 characters are ordered by time as one group.
            int c = a->owner.substr(0, 10).compare(b->owner.substr(0, 10));
            if (c != 0)
                return c < 0;
        }
        return a->time < b->time;
    };
    // With a view its indexes are sorted and the entries stay put; moving the entries would make
    // the view point at other reports.
    if (l->view) {
        std::vector<int> idx = visible_indexes(l);
        std::stable_sort(idx.begin(), idx.end(),
                         [&](int a, int b) { return before(entry_at(l, a), entry_at(l, b)); });
        for (size_t i = 0; i < idx.size(); ++i) {
            int32_t v = idx[i];
            set_item(l->view, int32_t(i), &v);
        }
        return;
    }
    auto** first = static_cast<report_entry**>(item_at(l->entries, 0));
    std::stable_sort(first, first + l->entries->count, before);
}

saved_report_list take_report_list()
{
    saved_report_list s;
    s.list = g_lists.list;
    s.pattern = g_lists.pattern;
    s.owner = g_lists.owner;
    s.settings_corrected = g_lists.settings_corrected;
    s.entered_pattern = pm().pattern;
    s.entered_owner = pm().owner;
    // The list now belongs to the saved copy. With none installed, the next build_report_list
    // scans even for an unchanged selection.
    g_lists.list = nullptr;
    g_lists.pattern.clear();
    g_lists.owner.clear();
    return s;
}

void put_report_list_back(saved_report_list& s)
{
    // Frees the list opened in between, whether or not the caller has done so already.
    free_report_list();
    g_lists.list = s.list;
    g_lists.pattern = s.pattern;
    g_lists.owner = s.owner;
    g_lists.settings_corrected = s.settings_corrected;
    copy_text(pm().pattern, s.entered_pattern);
    copy_text(pm().owner, s.entered_owner);
    s.list = nullptr;
}

// ---- the review's selection checks --------------------------------------------

int select_reports_by_name(char* text)
{
    pm_state& p = pm();
    std::string t = text;
    if (t.compare(0, 2, "#p") == 0)
        t[1] = 'P';
    if (t == "*.xml" || t == "*.XML")
        t = "?*.xml";
    else if (t == "*")
        t = "?*";
    // The corrected text goes back into the caller's field, which must hold 10 bytes, unless the
    // caller passed pm()'s pattern itself.
    if (text != p.pattern)
        copy_text(text, 10, t);
    copy_text(p.pattern, t);
    if (t.empty() || t.find('?') != std::string::npos || t.find(' ') != std::string::npos) {
        p.owner[0] = 0;
        char owner[sizeof p.owner] = "";
        return select_reports_by_owner(owner);
    }
    build_report_list();
    p.single_report = false;
    copy_text(p.request.from_page, "1");
    const int count = report_list_count();
    if (count <= 0) {
        copy_text(p.request.to_page, "1");
        show_message_fmt("'%s' %s", t.c_str(), message_text(PM_DOES_NOT_EXIST));
        return -1;
    }
    if (count == 1) {
        if (!load_current_report(0))
            return -1;
        p.single_report = true;
        // One report with a known printer finishes the entry; corrected settings or an empty
        // printer keep the operator in the fields.
        return (!report_lists().settings_corrected && p.request.printer[0]) ? 2 : 0;
    }
    return 0;
}

int select_reports_by_owner(char* text)
{
    pm_state& p = pm();
    if (!*text || text[0] == ' ' || text[0] == '?') {
        text[0] = 0;
    } else if (login().security_level < 9) {
        user_reg reg;
        if (read_user_reg(text, reg) == 0) {
            int level = std::min(9, std::atoi(reg.fields[REG_LEVEL].c_str()));
            const std::string& me = login().login_name;
            // At least 8 characters are compared, so that a short login name is not taken for a
            // longer one beginning with it: "sam" and "samuel" agree in 3 characters but differ
            // within 8.
            const size_t n = std::max<size_t>(me.size(), 8);
            if (level > login().security_level && std::strncmp(text, me.c_str(), n) != 0) {
                show_message_fmt("%s, %s %s", message_text(PM_SORRY), text, message_text(PM_GREATER_LEVEL));
                return -1;
            }
        }
    }
    copy_text(p.owner, std::string(text));
    // An exact pattern such as "ab.xml$" is searched without the message.
    const std::string exact = normalise_pattern(p.pattern);
    if (exact.empty() || exact.back() != '$' || exact.find('?') != std::string::npos)
        set_message_fmt("%s", message_text(PM_SEARCHING));
    build_report_list();
    p.single_report = false;
    copy_text(p.request.from_page, "1");
    copy_text(p.request.to_page, "9999");
    if (report_list_count() != 1)
        return 2;
    if (load_current_report(0)) {
        p.single_report = true;
        return report_lists().settings_corrected ? 0 : 2;
    }
    return 0;
}

}  // namespace quo
