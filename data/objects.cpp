#include "data/objects.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/values/field_format.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/am_support.h"
#include "data/access/filedef.h"
#include "data/access/memfile.h"
#include "data/access/odbc.h"
#include "data/access/plainfile.h"
#include "data/access/rdbms_io.h"
#include "base/textwin/workstation.h"
#include "data/access/remote.h"
#include "data/access/sql_text.h"
#include "data/audit.h"
#include "data/fields.h"
#include "data/get.h"
#include "data/records.h"
#include "data/scroll_log.h"
#include "data/select.h"

namespace quo {

namespace {

struct objects_state {
    data_program* current = nullptr;
    data_program* entry = nullptr;
    data_program* programs = nullptr;
    std::vector<uint8_t> work;
    std::vector<uint8_t> field_list;
    data_engine_hooks hooks;
    io_error_fn io_error = nullptr;
    char path[260] = "";
};

// Constant-initialized, so that every access is a plain load: the data
// statements reach it dozens of times a record, and the guard of a
// function's static cost a call each time (8 to 10% of a program of GETs).
constinit objects_state g_objects;

inline objects_state& os() { return g_objects; }

}  // namespace

data_engine_hooks& data_hooks() { return os().hooks; }

io_error_fn set_io_error_hook(io_error_fn fn)
{
    io_error_fn old = os().io_error;
    os().io_error = fn;
    return old;
}

void report_object_error(const char* operation, uint32_t object, int status, bool with_key)
{
    if (os().io_error) {
        os().io_error(operation, object, status, with_key);
        return;
    }
    report_io_error(operation, object ? object_rec(object) : nullptr, status, with_key);
}

static void grow_buffers(size_t size)
{
    if (os().work.size() < size) {
        os().work.resize(size);
        os().field_list.resize(size);
    }
}

uint8_t* work_record()
{
    grow_buffers(4);
    return os().work.data();
}
uint8_t* field_list_buffer()
{
    grow_buffers(4);
    return os().field_list.data();
}

void add_program_objects(data_program* p, uint32_t first_object, object_source source)
{
    size_t largest = 4;
    for (uint32_t o = first_object; o; o = u24_at(p->code + o, op_object::next)) {
        size_t number = u16_at(p->code + o, op_object::object_number);
        if (p->objects.size() <= number) {
            p->objects.resize(number + 1);
            p->object_offsets.resize(number + 1);
        }
        if (p->object_offsets[number] == o)
            continue;
        p->object_offsets[number] = o;
        obj_info& oi = p->objects[number];
        oi.flags = objf::no_current;
        if (source == object_source::run_time)
            oi.flags |= u16_at(p->code + o, op_object::flags) & objf::mode_bits;
        largest = std::max<size_t>(largest, u16_at(p->code + o, op_object::record_size));
    }
    grow_buffers(largest);
}

data_program* new_data_program(const uint8_t* code, uint8_t* data, uint32_t first_object, object_source source)
{
    auto* p = new data_program;
    p->code = code;
    p->data = data;
    p->mem_files = new_mem_file_set();
    add_program_objects(p, first_object, source);
    data_program** tail = &os().programs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = p;
    if (!os().entry)
        os().entry = p;
    return p;
}

void free_data_program(data_program* p)
{
    if (!p)
        return;
    data_program* was = os().current;
    set_current_data(p);
    free_all_selects();
    audit_off(0);
    close_program_objects(1);
    while (p->logs)
        free_scroll_log(p->logs);
    set_current_data(was == p ? nullptr : was);
    for (data_program** q = &os().programs; *q; q = &(*q)->next)
        if (*q == p) {
            *q = p->next;
            break;
        }
    if (os().entry == p)
        os().entry = os().programs;
    free_mem_file_set(p->mem_files);
    delete p;
}

void set_current_data(data_program* p)
{
    os().current = p;
    current_image() = p ? op_image_ref{p->code, p->data} : op_image_ref{};
    set_current_mem_files(p ? p->mem_files : nullptr);
    // The relational database waits for locks as the program does.
    odbc_set_no_wait(p && p->lock_wait_mode == 1);
}

data_program* current_data() { return os().current; }
void set_entry_data(data_program* p) { os().entry = p; }
data_program* entry_data() { return os().entry; }
data_program* first_data_program() { return os().programs; }

const char* op_text(uint32_t text)
{
    return text ? reinterpret_cast<const char*>(os().current->code + text) : "";
}

const uint8_t* object_rec(uint32_t object) { return os().current->code + object; }
obj_info& info_of(uint32_t object)
{
    return os().current->objects[u16_at(object_rec(object), op_object::object_number)];
}
const char* object_name(uint32_t object)
{
    return op_text(u24_at(object_rec(object), op_object::name));
}
uint8_t* object_record(uint32_t object)
{
    return os().current->data + u24_at(object_rec(object), op_object::record);
}
int object_reclen(uint32_t object) { return u16_at(object_rec(object), op_object::record_size); }
bool object_open(uint32_t object) { return info_of(object).handle >= 0; }

void count_operation(uint32_t object, counter_kind kind)
{
    obj_info& oi = info_of(object);
    oi.last_use = next_use_stamp();
    ++oi.counters[kind];
    if (os().hooks.count_screen)
        os().hooks.count_screen(kind);
}

// ---- the access method ----------------------------------------------------

am_driver file_type_check(uint32_t object, obj_info& oi)
{
    if (!oi.type_letter)
        oi.type_letter = char(u8_at(object_rec(object), op_object::file_type));
    am_driver d = find_am_driver(oi.type_letter);
    if (!d)
        misc_error("FILE TYPE OF '%c' FOR OBJECT '%s' IS UNKNOWN", oi.type_letter, object_name(object));
    return d;
}

int call_driver(uint32_t object, int op, uint32_t flags, int handle, void* buffer, int reclen, int keyno,
                intptr_t extra)
{
    obj_info& oi = info_of(object);
    am_driver d = file_type_check(object, oi);
    return d(op, flags, handle, buffer, reclen ? reclen : object_reclen(object), oi.keys, keyno, object_rec(object),
             extra);
}

int send_read_terms(uint32_t object, const read_term& where, std::string* sent)
{
    if (sent)
        sent->clear();
    obj_info& oi = info_of(object);
    if (oi.handle < 0)
        return -1;
    const am_driver d = file_type_check(object, oi);
    if ((d != rdbms_io && d != rdbms_io_key0) || call_for_server(am_object_flags(object)))
        return -1;
    return rdbms_set_read_terms(oi.handle, where, sent);
}

uint32_t am_object_flags(uint32_t object)
{
    const obj_info& oi = info_of(object);
    uint32_t f = 0;
    if (oi.flags & objf::in_transaction)
        f |= 2;
    if (oi.flags & objf::temporary)
        f |= 0x1000;
    if (oi.flags & objf::local_only)
        f |= amf::local_only;
    else
        f |= oi.flags & objf::server_bits;
    return f;
}

uint32_t am_mode_flags(uint32_t mode)
{
    uint32_t f = 0;
    if (mode & 0x0001)
        f = amf::next;
    else if (mode & 0x0002)
        f = amf::previous;
    else if (mode & 0x0010)
        f = amf::first;
    else if (mode & 0x0020)
        f = amf::last;
    else if (mode & 0x0100)
        f = amf::before;
    else if (mode & 0x0200)
        f = amf::after;
    else if (mode & 0x0080)
        f = amf::current;
    if (mode & 0x0040)
        f |= amf::lock;
    return f;
}

// ---- names ----------------------------------------------------------------

const char* get_object_path(uint32_t object)
{
    obj_info& oi = info_of(object);
    const char* name = oi.has_runtime_name ? oi.runtime_name.c_str()
                                           : op_text(u24_at(object_rec(object), op_object::file_name));
    char* end = expand_path(name, os().path, 259);
    uint8_t version = u8_at(object_rec(object), op_object::version_char);
    if (!(oi.flags & objf::name_as_is) && version > ' ' && end - os().path < 258) {
        *end++ = char(version);
        *end = 0;
    }
    return os().path;
}

// The name handed to the driver. A name host:path goes to that host's
// file server (connected on first use): the object carries the server's
// number and the driver gets the path. A name starting with ':' stays on
// this machine, without the ':'. The default server's connection is tried
// first, once. refused (when given) is set when the name named a server
// that no slot was left for.
std::string object_file_name(uint32_t object, bool* refused)
{
    obj_info& oi = info_of(object);
    std::string name = get_object_path(object);
    if (refused)
        *refused = false;
    if (remote().state == -1) {
        int saved = iserrno;
        server_connect(nullptr);
        iserrno = saved;
    }
    oi.flags &= ~objf::server_bits;
    int slot = 0;
    if (const char* path = server_for_name(name.c_str(), &slot)) {
        if (slot < 0) {
            if (refused)
                *refused = true;
            return name;
        }
        oi.flags |= uint32_t(slot + 1) << 28;
        return path;
    }
    if (!name.empty() && name[0] == ':') {
        oi.flags |= objf::local_only;
        name.erase(0, 1);
    }
    return name;
}

// I and D objects are tables of the relational database, unless they lie on
// a file server that keeps them itself.
void set_rdbms_held(obj_info& oi)
{
    bool on_server = !(oi.flags & objf::local_only) && ((oi.flags & objf::server_bits) || server_serves_all());
    bool held = (oi.type_letter == 'I' || oi.type_letter == 'D') &&
                (!on_server || server_provides_rdbms(server_slot_of(oi.flags)));
    if (held)
        oi.flags |= objf::rdbms_held;
    else
        oi.flags &= ~objf::rdbms_held;
}

// ---- keys -------------------------------------------------------------------

void build_key_descs(uint32_t object)
{
    obj_info& oi = info_of(object);
    const uint8_t* code = os().current->code;
    const uint8_t* o = object_rec(object);
    key_desc descs[max_keys];
    int count = 0;
    for (uint32_t key = u24_at(o, op_object::first_key); key; key = u24_at(code + key, op_key::next)) {
        if ((u16_at(code + key, op_key::flags) & op_key::flag_db_only) && !(oi.flags & objf::rdbms_held))
            break;
        if (count == max_keys)
            misc_error("Too may indices for object '%s'", object_name(object));
        uint32_t missing = 0;
        int r = describe_key(code, o, key, descs[count], &missing);
        if (r == -2)
            misc_error("Key field '%s' not in object '%s'", op_text(u24_at(code + missing, op_field::name)),
                       object_name(object));
        if (r < 0)
            misc_error("Internal error in build_key_descs");
        ++count;
    }
    if (count == 0)
        misc_error("No key descriptions for object '%s'", object_name(object));
    std::free(oi.keys);
    oi.keys = static_cast<key_desc*>(std::malloc(sizeof(key_desc) * size_t(count)));
    if (!oi.keys)
        misc_error("Can't allocate memory (errno=%d)", errno);
    std::memcpy(oi.keys, descs, sizeof(key_desc) * size_t(count));
    oi.nkeys = count;
}

// The keys handed to an open: in order, up to the first database-only key
// unless the database holds the object.
static int open_key_count(uint32_t object)
{
    const obj_info& oi = info_of(object);
    const uint8_t* code = os().current->code;
    int n = 0;
    for (uint32_t key = u24_at(object_rec(object), op_object::first_key); key; key = u24_at(code + key, op_key::next)) {
        if ((u16_at(code + key, op_key::flags) & op_key::flag_db_only) && !(oi.flags & objf::rdbms_held))
            break;
        ++n;
    }
    return n;
}

// ---- open and close ---------------------------------------------------------

int open_object_file(uint32_t object, intptr_t extra, uint32_t mode, int check, int link)
{
    obj_info& oi = info_of(object);
    bool refused = false;
    std::string name = object_file_name(object, &refused);
    set_rdbms_held(oi);
    if (refused)
        return -1;
    uint32_t flags = am_object_flags(object);
    if (mode & openm::read_only)
        flags |= amf::read_only;
    if (mode & openm::exclusive)
        flags |= amf::lock;
    if (mode & openm::big_fetch)
        flags |= 0x40000;
    if (mode & openm::transaction)
        flags |= 2;
    if (os().hooks.no_index_check && os().hooks.no_index_check())
        flags |= 0x4000;
    if (u16_at(object_rec(object), op_object::flags) & op_object::flag_no_rowid)
        flags |= amf::no_rowid;
    if (link && !server_serves_all() && !(oi.flags & objf::server_bits) && !is_mem_file(name.c_str()))
        flags |= amf::no_probe;
    int h = call_driver(object, am_open, flags, 0, name.data(), object_reclen(object), open_key_count(object), extra);
    if (h >= 0) {
        oi.handle = int16_t(h);
        if (oi.log) {
            reset_scroll_log(oi.log, (oi.flags & objf::log_reversed) != 0, 0);
            oi.flags |= objf::log_rebuild;
        }
        if (!rec_pos_is_zero(oi.saved_pos)) {
            global_pos = oi.saved_pos;
            oi.saved_pos = rec_pos{};
            int r;
            while ((r = call_driver(object, am_goto_pos, am_object_flags(object), oi.handle, work_record(), 0,
                                    oi.current_key)) < 0 &&
                   (iserrno == 107 || iserrno == 144) && retry_lock(object, work_record(), 0))
                ;
            clear_wait_message();
            if (r == 0) {
                oi.flags &= ~objf::no_current;
                oi.saved_pos = global_pos;
                if (oi.log)
                    put_scroll_log(oi.log, &oi.saved_pos, 0);
            }
        } else if (oi.current_key > 1)
            start_object(object, 0x0010, nullptr, 0);
        iserrno = 0;
    } else if (iserrno == 2 && oi.type_letter == 'I') {
        // a table that does not exist may have been made as a temporary memory file
        oi.type_letter = 'M';
        uint32_t held = oi.flags & objf::rdbms_held;
        oi.flags &= ~objf::rdbms_held;
        h = call_driver(object, am_open, flags & ~amf::no_probe, 0, name.data(), object_reclen(object),
                        open_key_count(object), extra);
        if (h >= 0)
            oi.handle = int16_t(h);
        else {
            oi.type_letter = 'I';
            oi.flags |= held;
            iserrno = 2;
        }
    }
    if ((oi.flags & objf::no_current) == objf::no_current)
        oi.positioned_by = nullptr;
    return h < 0 ? -1 : 0;
}

int create_object_file(uint32_t object, uint32_t mode)
{
    obj_info& oi = info_of(object);
    bool refused = false;
    std::string name = object_file_name(object, &refused);
    set_rdbms_held(oi);
    if (refused)
        return -1;
    uint32_t flags = am_object_flags(object) | amf::create;
    if (mode & openm::exclusive)
        flags |= amf::lock;
    if (mode & openm::private_perm)
        flags |= amf::private_mode;
    if (mode & openm::index_at_close)
        flags |= 0x20000;
    if (mode & openm::big_fetch)
        flags |= 0x40000;
    if (mode & openm::transaction)
        flags |= 2;
    if (u16_at(object_rec(object), op_object::flags) & op_object::flag_no_rowid)
        flags |= amf::no_rowid;
    int h;
    while ((h = call_driver(object, am_open, flags, 0, name.data(), object_reclen(object), open_key_count(object))) < 0 &&
           (iserrno == 107 || iserrno == 144) && retry_lock(object, nullptr, 0))
        ;
    clear_wait_message();
    if (h >= 0)
        oi.handle = int16_t(h);
    oi.current_key = 1;
    oi.positioned_by = nullptr;
    return h < 0 ? -1 : 0;
}

int open_object(uint32_t object, uint32_t name_expr, uint32_t mode, intptr_t extra, int return_failure, int link)
{
    obj_info& oi = info_of(object);
    if (oi.handle >= 0) {
        if (!name_expr && (mode == 0 || mode == openm::create_missing) && !(oi.flags & objf::mode_bits))
            return 0;
        if ((oi.flags & objf::in_transaction) && oi.type_letter == 'I' &&
            !(mode & (openm::temporary | openm::create))) {
            iserrno = 10005;
            goto failed;
        }
        uint32_t trans = oi.flags & objf::in_transaction;
        if (!servers_connected() || !servers_in_transaction())
            oi.flags |= objf::reopened;
        oi.flags &= ~objf::in_transaction;
        close_object(object, 0);
        oi.flags |= trans;
    }
    if (name_expr) {
        empty_stack();
        run_chain(name_expr);
        std::string name;
        if (stack_depth() > 0) {
            ops_stack_entry e = stack_entry(stack().top);
            if (!is_numeric_type(e.type_word))
                name.assign(e.value.text, strnlen(e.value.text, std::min<size_t>(e.type_word, 259)));
        }
        empty_stack();
        while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
            name.pop_back();
        if ((oi.flags & objf::temporary) && oi.has_runtime_name && oi.runtime_name != name)
            erase_object_file(object);
        oi.runtime_name = name;
        oi.has_runtime_name = true;
    }
    // A database the file server reports locked or read only: nothing is
    // created, everything else is opened read only.
    if (database_locked()) {
        if (mode & openm::create) {
            errno = iserrno = 113;
            goto failed;
        }
        mode = (mode & ~(openm::create_missing | openm::create)) | openm::read_only;
    }
    {
        bool was_temporary = (oi.flags & objf::temporary) != 0;
        oi.flags &= objf::read_only | objf::temporary | objf::extract_after | objf::keep_open_flags;
        oi.flags |= objf::opened | objf::no_current | (mode & objf::own_mode);
        oi.last_use = next_use_stamp();
        oi.lock_flags = (mode & openm::exclusive) ? exclusive_open : 0;
        if ((mode & openm::create) && (oi.flags & objf::temporary) &&
            u8_at(object_rec(object), op_object::file_type) == 'I' && oi.type_letter != 'M')
            oi.type_letter = 'M';
        file_type_check(object, oi);
        if (oi.type_letter == 'I' && !oi.keys)
            build_key_descs(object);
        if ((mode & (openm::temporary | openm::create)) == (openm::temporary | openm::create) && !name_expr &&
            !was_temporary) {
            char name[260] = "";
            if (call_driver(object, am_temp_name, 0, 0, name, 260, 0) < 0 && make_temp_name(name, 260, oi.type_letter) < 0) {
                iserrno = errno;
                goto failed;
            }
            oi.runtime_name = name;
            oi.has_runtime_name = true;
        }
        for (int level = 0;; --level) {
            int r;
            if (mode & openm::create)
                r = create_object_file(object, mode);
            else {
                r = open_object_file(object, extra, mode, 1, link);
                if (r < 0 && iserrno == 2 && (mode & openm::create_missing))
                    r = create_object_file(object, mode);
            }
            if (r == 0)
                return 0;
            if (!((iserrno == 24 || iserrno == 104) &&
                  close_lru_file(level, oi.type_letter == 'I' || oi.type_letter == 'D')))
                break;
        }
    }
failed:
    oi.flags &= ~(mode & objf::own_mode);
    if (return_failure && !get_error_handling_active())
        return -1;
    {
        char op[64];
        const char* stmt = os().hooks.statement_name ? os().hooks.statement_name() : nullptr;
        if (stmt)
            std::snprintf(op, sizeof op, "OPEN (%s)", stmt);
        else
            std::snprintf(op, sizeof op, "%s", (mode & openm::create) ? "OPEN (CREATE/TRUNCATE)" : "OPEN");
        report_object_error(op, object, iserrno, false);
    }
    return -1;
}

int open_object_quiet(uint32_t object, uint32_t name_expr, uint32_t mode, intptr_t extra, int return_failure)
{
    return open_object(object, name_expr, mode, extra, return_failure, 0);
}

int open_for_operation(uint32_t object)
{
    obj_info& oi = info_of(object);
    if (oi.handle >= 0)
        return 0;
    return open_object(object, 0, oi.flags & objf::own_mode, 0, 1, 0);
}

int close_object(uint32_t object, int remember)
{
    obj_info& oi = info_of(object);
    if (oi.lookup_handle >= 0) {
        call_driver(object, am_close, am_object_flags(object), oi.lookup_handle, nullptr, 0, 0);
        oi.lookup_handle = -1;
    }
    if (oi.type_letter == 'I' && (oi.flags & objf::in_transaction))
        return 0;
    if ((oi.lock_flags & app_locked) && app_locks().unlock_all)
        app_locks().unlock_all(object);
    oi.lock_flags &= ~app_locked;
    global_pos = rec_pos{};
    bool fetched = false;
    if (remember && oi.handle >= 0 && !(oi.flags & objf::no_current)) {
        if (call_driver(object, am_get_pos, am_object_flags(object), oi.handle, nullptr, 0, 0) == 0) {
            oi.saved_pos = global_pos;
            fetched = true;
        }
    } else
        oi.positioned_by = nullptr;
    int result = 0;
    if (oi.handle >= 0) {
        if (!fetched)
            oi.flags |= objf::no_current;
        iserrno = 0;
        result = call_driver(object, am_close, am_object_flags(object), oi.handle, nullptr, 0, 0);
        if (result < 0 && iserrno == 0)
            result = 0;
        if (result == 0)
            oi.flags &= ~objf::reopened;
        oi.handle = -1;
    }
    std::free(oi.quick_links[0]);
    oi.quick_links[0] = nullptr;
    return result;
}

int erase_object_file(uint32_t object)
{
    obj_info& oi = info_of(object);
    close_object(object, 0);
    // every open object of the program on the same file is closed first
    std::string path = get_object_path(object);
    for (uint32_t other : os().current->object_offsets)
        if (other && other != object && info_of(other).handle >= 0 && path == get_object_path(other))
            close_object(other, 0);
    std::string name = object_file_name(object);
    int r = 0;
    if (!name.empty())
        while ((r = call_driver(object, am_erase, am_object_flags(object), 0, name.data(), 0, 0)) < 0 &&
               (iserrno == 107 || iserrno == 144) && retry_lock(object, nullptr, 0))
            ;
    oi.flags &= ~objf::temporary;
    clear_wait_message();
    oi.type_letter = 0;
    return r;
}

int get_object_info(uint32_t object, void* buffer, int extra)
{
    obj_info& oi = info_of(object);
    if (oi.handle < 0 && open_object_quiet(object, 0, oi.flags & objf::own_mode, 0, 1) < 0)
        return -1;
    return call_driver(object, am_info, am_object_flags(object), oi.handle, buffer, 0, extra);
}

// ---- freeing a file handle --------------------------------------------------

int close_lru_file(int level, int database)
{
    data_program* was = os().current;
    struct candidate {
        data_program* program = nullptr;
        uint32_t object = 0;
        uint32_t stamp = 0;
    };
    candidate rdbms, plain, log, mem, sort;
    scroll_log* log_found = nullptr;
    select_rec* sort_found = nullptr;
    for (data_program* p = os().programs; p; p = p->next) {
        set_current_data(p);
        if (database)
            for (uint32_t o : p->object_offsets)
                if (o && info_of(o).lookup_handle >= 0) {
                    // a LOOKUP handle goes first
                    call_driver(o, am_close, am_object_flags(o), info_of(o).lookup_handle, nullptr, 0, 0);
                    info_of(o).lookup_handle = -1;
                    set_current_data(was);
                    return 1;
                }
        for (size_t n = 0; n < p->objects.size(); ++n) {
            obj_info& oi = p->objects[n];
            if (oi.handle < 0 || oi.lock_flags || (oi.flags & (objf::exclusive | objf::in_transaction)) ||
                oi.type_letter == 'M' || !oi.last_use)
                continue;
            candidate& c = (oi.flags & objf::rdbms_held) ? rdbms : plain;
            if (!c.stamp || oi.last_use < c.stamp)
                c = {p, uint32_t(n), oi.last_use};
        }
        if (!database) {
            uint32_t stamp = 0;
            scroll_log* l = lru_scroll_spill(&stamp);
            if (l && stamp && (!log.stamp || stamp < log.stamp)) {
                log = {p, 0, stamp};
                log_found = l;
            }
            stamp = lru_mem_spill_stamp();
            if (stamp && (!mem.stamp || stamp < mem.stamp))
                mem = {p, 0, stamp};
            // a select's sort file: closing its handle closes its spill file
            select_rec* sel = lru_sort_file(&stamp);
            if (sel && stamp && (!sort.stamp || stamp < sort.stamp)) {
                sort = {p, 0, stamp};
                sort_found = sel;
            }
        }
    }
    // the smallest use stamp wins; on a tie the earlier category
    candidate* plain_order[4] = {&mem, &plain, &log, &sort};
    candidate* database_order[4] = {&rdbms, nullptr, nullptr, nullptr};
    candidate** order = database ? database_order : plain_order;
    candidate* best = nullptr;
    for (int i = 0; i < 4; ++i)
        if (candidate* c = order[i]; c && c->stamp && (!best || c->stamp < best->stamp))
            best = c;
    int result = 0;
    if (best) {
        set_current_data(best->program);
        if (best == &mem)
            close_lru_mem_spill();
        else if (best == &sort)
            close_sort_file(sort_found);
        else if (best == &log)
            close_scroll_spill(log_found);
        else {
            // the object of that number: find its op_object by walking the objects' slots
            obj_info& oi = best->program->objects[best->object];
            uint32_t object = best->program->object_offsets[best->object];
            if (object)
                close_object(object, 1);
            if (oi.handle >= 0 && level >= 0)
                close_lru_file(-1, !database);
        }
        result = 1;
    }
    set_current_data(was);
    return result;
}

// The key of an object in an I/O error report: each field of its current
// key with its value (texts at most 49 characters).
static void print_error_key(uint32_t object)
{
    const uint8_t* code = current_data()->code;
    int index = info_of(object).current_key;
    uint32_t key = u24_at(object_rec(object), op_object::first_key);
    while (key && u8_at(code + key, op_key::index_number) != index)
        key = u24_at(code + key, op_key::next);
    if (!key)
        return;
    error_printf(1, "KEY IS:\n");
    for (uint32_t part = u24_at(code + key, op_key::first_part); part; part = u24_at(code + part, op_key_field::next)) {
        uint32_t field = u24_at(code + part, op_key_field::field);
        uint16_t tw = u16_at(code + field, op_field::type_word);
        if (!is_numeric_type(tw))
            tw = std::min<uint16_t>(tw, 49);
        char value[300];
        int n = format_field(value, field_address(nullptr, field, 0, object), tw,
                             char(u8_at(code + field, op_field::type_letter)));
        error_printf(1, "%s: %.*s\n", op_text(u24_at(code + field, op_field::name)), n, value);
    }
}

// The loaded program whose code holds an op_object record (the current
// one first), with the record's offset there; null when none does.
static data_program* program_holding(const void* object, uint32_t& offset)
{
    const auto at = reinterpret_cast<uintptr_t>(object);
    auto holds = [&](const data_program* p) {
        const auto base = reinterpret_cast<uintptr_t>(p->code);
        if (at < base || at - base > UINT32_MAX)
            return false;
        offset = uint32_t(at - base);
        return std::find(p->object_offsets.begin(), p->object_offsets.end(), offset) != p->object_offsets.end();
    };
    if (os().current && holds(os().current))
        return os().current;
    for (data_program* p = os().programs; p; p = p->next)
        if (holds(p))
            return p;
    return nullptr;
}

// The object's part of an I/O error report: its name, its file (with the
// table of a relational object), its version character, its index and key.
// The report has closed everything and made the entry program current by
// now: the object is read in the program that holds it.
static void write_io_details(const void* object, bool with_key)
{
    uint32_t o = 0;
    data_program* holder = object ? program_holding(object, o) : nullptr;
    if (!holder)
        return;
    data_program* was = current_data();
    set_current_data(holder);
    const obj_info& oi = info_of(o);
    const uint8_t* rec = object_rec(o);
    char path[260];
    expand_path(oi.has_runtime_name ? oi.runtime_name.c_str() : op_text(u24_at(rec, op_object::file_name)), path,
                sizeof path);
    error_printf(0, "OBJECT NAME: %s\n", object_name(o));
    std::string file = std::string("FILE NAME: ") + path;
    char letter = oi.type_letter ? oi.type_letter : char(u8_at(rec, op_object::file_type));
    if ((letter == 'I' || letter == 'D') && db_connected())
        if (const char* table = get_table_name(path, 0))
            file += std::string(" (") + table + ")";
    error_printf(0, "%s\n", file.c_str());
    if (!(oi.flags & objf::name_as_is)) {
        uint8_t version = u8_at(rec, op_object::version_char);
        error_printf(0, "VERSION CHAR: %c\n", version < ' ' ? '?' : char(version));
    }
    char compiled = char(u8_at(rec, op_object::file_type));
    if (compiled == 'I' || compiled == 'M')
        error_printf(0, "INDEX NO.: %d\n", oi.current_key);
    if (compiled == 'M' || (compiled == 'I' && with_key))
        print_error_key(o);
    set_current_data(was);
}

// iserrno and errno, put back when the scope ends.
struct error_kept {
    int io = iserrno, system = errno;
    ~error_kept()
    {
        iserrno = io;
        errno = system;
    }
};

// The routines of application locks: the relational method's Application
// Lock table, one lock state kept with each object that takes them. A row
// is named by the object's saved position, and its key text is the values
// of the object's current key.
static app_lock_state& app_lock_of(uint32_t object)
{
    obj_info& oi = info_of(object);
    if (!oi.app_lock)
        oi.app_lock = std::make_unique<app_lock_state>();
    return *oi.app_lock;
}

static std::string current_key_text(uint32_t object)
{
    const uint8_t* code = current_data()->code;
    uint32_t key = u24_at(object_rec(object), op_object::first_key);
    while (key && u8_at(code + key, op_key::index_number) != info_of(object).current_key)
        key = u24_at(code + key, op_key::next);
    std::string text;
    for (uint32_t part = key ? u24_at(code + key, op_key::first_part) : 0; part;
         part = u24_at(code + part, op_key_field::next)) {
        uint32_t field = u24_at(code + part, op_key_field::field);
        uint16_t tw = u16_at(code + field, op_field::type_word);
        if (!is_numeric_type(tw))
            tw = std::min<uint16_t>(tw, app_lock_field::key_len);
        char value[300];
        int n = format_field(value, field_address(nullptr, field, 0, object), tw,
                             char(u8_at(code + field, op_field::type_letter)));
        if (!text.empty())
            text += ' ';
        text.append(value, size_t(n));
    }
    return text;
}

static void register_app_locks()
{
    app_lock_hooks& h = app_locks();
    h.is_db2 = [] { return odbc().kind == dbk::db2; };
    h.lock_row = [](uint32_t object) {
        const std::string name = object_file_name(object);
        return app_lock_row(name.c_str(), app_lock_of(object), info_of(object).saved_pos.bytes,
                            current_key_text(object).c_str());
    };
    h.unlock_all = [](uint32_t object) {
        if (info_of(object).app_lock)
            app_unlock_all(object_file_name(object).c_str(), *info_of(object).app_lock);
    };
    h.close_table = close_app_lock;
}

namespace {

// The relational method's connection and database kind as the record
// operations and the positioning ask for them. Its drivers for I and D
// are the access-method table's own; the Application Lock table's
// routines (app_locks()) come from register_app_locks.
bool relational_connected() { return odbc().connected; }
database_kind relational_kind()
{
    switch (odbc().kind) {
    case dbk::sql_server: return database_kind::sql_server;
    case dbk::db2: return database_kind::db2;
    default: return database_kind::other;
    }
}

}  // namespace

void register_data_hooks()
{
    program_starts().before_start = [] { flush_text_files(); };
    set_db_connected_hook(relational_connected);
    set_database_kind_hook(relational_kind);
    register_app_locks();
    set_close_lru_hook(close_lru_file);
    paths().close_lru_file = [] { return close_lru_file(0, 0); };  // a temporary file met too many open files
    // the pause between a file server's connection attempts dispatches window messages
    if (!remote().sleep)
        remote().sleep = sleep_seconds;
    fatal_hooks& h = hooks();
    h.file_error_text = file_error_text;
    h.current_io_error = [] { return iserrno; };
    h.in_transaction = [] { return in_transaction() != 0; };
    // A report rolls back and closes everything before it shows the error
    // it reports: that error stays as it was.
    h.rollback_transaction = [] {
        const error_kept kept;
        rollback_transaction();
    };
    h.close_all_at_exit = [](int final) {
        const error_kept kept;
        close_all_at_exit(final);
    };
    h.close_scroll_files = [] {
        const error_kept kept;
        if (current_data())
            close_scroll_files();
    };
    h.write_io_details = write_io_details;
}

void reset_data_state()
{
    while (os().programs)
        free_data_program(os().programs);
    os().current = os().entry = nullptr;
    os().hooks = data_engine_hooks{};
    os().io_error = nullptr;
    set_current_data(nullptr);
    reset_select_state();
}

}  // namespace quo
