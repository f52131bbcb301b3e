#include "platform/registry_store.h"

#include "platform/env.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo::platform {

namespace {

constexpr const char* store_header = "QUOLAN registry 1";
constexpr size_t max_value_name = 16383;

struct store_places {
    std::string install_root;  // machine store under it; "" none
    std::string user_dir;      // "" = XDG config directory
} places;

// One key of a store's tree.
struct key_node {
    std::string name;
    std::vector<reg_value> values;
    std::vector<key_node> keys;
};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

int fail(int err)
{
    errno = err;
    return -1;
}

// --- Where the stores live ---------------------------------------------

std::string home_dir()
{
    std::string home = env_or_empty("HOME");
    if (!home.empty()) return home;
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) return found->pw_dir;
    return "";
}

std::string user_store_dir()
{
    if (!places.user_dir.empty()) return places.user_dir;
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    std::string config = env_or_empty("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        std::string home = home_dir();
        if (home.empty()) return "";
        config = home + "/.config";
    }
    return config + "/quolan";
}

std::string dir_of(const std::string& file) { return file.substr(0, file.rfind('/')); }

// --- Splitting key paths -----------------------------------------------

// Splits a key path at '/' and '\' into names; false for a name that the
// registry cannot hold.
bool split_key(std::string_view key, std::vector<std::string>& steps)
{
    steps.clear();
    size_t i = 0;
    while (i < key.size()) {
        if (key[i] == '/' || key[i] == '\\') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < key.size() && key[j] != '/' && key[j] != '\\') ++j;
        std::string_view step = key.substr(i, j - i);
        if (step.size() > max_reg_key_name || step.find('\0') != std::string_view::npos) return false;
        steps.emplace_back(step);
        i = j;
    }
    return true;
}

bool good_value_name(std::string_view name)
{
    return name.size() <= max_value_name && name.find('\0') == std::string_view::npos;
}

// --- The file format ---------------------------------------------------

bool name_needs_escape(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '%' || c == '/' || c == '\\' || c == '[' || c == ']' || c == '=' ||
           c == '@';
}

bool text_needs_escape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

void put_escaped(std::string& out, std::string_view s, bool (*needs)(unsigned char))
{
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if (needs(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescape(std::string_view s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return false;
        int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

reg_value* find_value(key_node& key, std::string_view name)
{
    for (auto& v : key.values)
        if (same_name(v.name, name)) return &v;
    return nullptr;
}

key_node* find_child(key_node& key, std::string_view name)
{
    for (auto& k : key.keys)
        if (same_name(k.name, name)) return &k;
    return nullptr;
}

key_node* find_key(key_node& root, const std::vector<std::string>& steps)
{
    key_node* k = &root;
    for (const auto& s : steps)
        if (!(k = find_child(*k, s))) return nullptr;
    return k;
}

key_node& make_key(key_node& root, const std::vector<std::string>& steps)
{
    key_node* k = &root;
    for (const auto& s : steps) {
        key_node* child = find_child(*k, s);
        if (!child) {
            k->keys.push_back(key_node{s, {}, {}});
            child = &k->keys.back();
        }
        k = child;
    }
    return *k;
}

// Removes the value or key of that name from items: 0, or -1 with ENOENT.
template <typename T>
int erase_named(std::vector<T>& items, std::string_view name)
{
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (same_name(it->name, name)) {
            items.erase(it);
            return 0;
        }
    }
    return fail(ENOENT);
}

void set_value(key_node& key, const reg_value& value)
{
    if (reg_value* old = find_value(key, value.name)) {
        // The name keeps the case it was created with.
        std::string name = old->name;
        *old = value;
        old->name = name;
    } else {
        key.values.push_back(value);
    }
}

bool parse_value_line(std::string_view line, reg_value& v)
{
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || line.size() < eq + 3) return false;
    std::string_view name = line.substr(0, eq);
    if (name == "@")
        v.name.clear();
    else if (name.empty() || !unescape(name, v.name))
        return false;
    char type = line[eq + 1];
    if (line[eq + 2] != ':') return false;
    std::string_view data = line.substr(eq + 3);
    v.text.clear();
    v.number = 0;
    switch (type) {
    case 's':
    case 'x':
        v.type = static_cast<reg_type>(type);
        return unescape(data, v.text);
    case 'n': {
        if (data.empty() || data.size() > 10) return false;
        unsigned long long n = 0;
        for (char c : data) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (n > 0xFFFFFFFFull) return false;
        v.type = reg_type::number;
        v.number = static_cast<std::uint32_t>(n);
        return true;
    }
    default:
        return false;
    }
}

// Reads a store's text into root; false when it is not a store.
bool parse_store(std::string_view text, key_node& root)
{
    root = key_node{};
    if (text.empty()) return true;  // an empty file is an empty store
    key_node* current = &root;
    bool first = true;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (first) {
            if (line != store_header) return false;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return false;
            std::string_view path = line.substr(1, line.size() - 2);
            std::vector<std::string> steps;
            while (!path.empty()) {
                size_t slash = path.find('/');
                std::string name;
                if (!unescape(path.substr(0, slash), name) || name.empty() || name.size() > max_reg_key_name)
                    return false;
                steps.push_back(std::move(name));
                path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            }
            current = &make_key(root, steps);
            continue;
        }
        reg_value v;
        if (!parse_value_line(line, v)) return false;
        set_value(*current, v);
    }
    return true;
}

void write_values(std::string& out, const key_node& key)
{
    for (const auto& v : key.values) {
        if (v.name.empty())
            out += '@';
        else
            put_escaped(out, v.name, name_needs_escape);
        out += '=';
        out += static_cast<char>(v.type);
        out += ':';
        if (v.type == reg_type::number)
            out += std::to_string(v.number);
        else
            put_escaped(out, v.text, text_needs_escape);
        out += '\n';
    }
}

void write_keys(std::string& out, const key_node& key, const std::string& path)
{
    for (const auto& k : key.keys) {
        std::string mine = path;
        if (!mine.empty()) mine += '/';
        put_escaped(mine, k.name, name_needs_escape);
        out += '[';
        out += mine;
        out += "]\n";
        write_values(out, k);
        write_keys(out, k, mine);
    }
}

std::string format_store(const key_node& root)
{
    std::string out = store_header;
    out += '\n';
    write_values(out, root);
    write_keys(out, root, "");
    return out;
}

// --- Loading and changing a store --------------------------------------

// The store's file, or "" with errno ENODEV.
std::string store_file(reg_root root)
{
    std::string file = registry_file(root);
    if (file.empty()) errno = ENODEV;
    return file;
}

int load_store(const std::string& file, key_node& tree)
{
    std::string text;
    if (read_file(file, text) != 0) {
        if (errno != ENOENT) return -1;
        tree = key_node{};
        return 0;
    }
    return parse_store(text, tree) ? 0 : fail(EIO);
}

template <typename Fn>
int read_store(reg_root root, Fn&& fn)
{
    std::string file = store_file(root);
    if (file.empty()) return -1;
    key_node tree;
    if (load_store(file, tree) != 0) return -1;
    return fn(tree);
}

// Loads the store and lets fn read the key (missing: -1 with ENOENT).
template <typename Fn>
int read_key(reg_root root, std::string_view key, Fn&& fn)
{
    std::vector<std::string> steps;
    if (!split_key(key, steps)) return fail(EINVAL);
    return read_store(root, [&](key_node& tree) {
        key_node* k = find_key(tree, steps);
        return k ? fn(*k) : fail(ENOENT);
    });
}

// The machine's store is the installer's file: only a user whom its mode
// lets write it may change it. Replacing the file needs only the right to
// write its folder, so the file's own mode is tested here, by the class of
// the caller (owner, group, others), whoever the caller is.
bool machine_store_writable(const std::string& file)
{
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return errno == ENOENT;
    if (st.st_uid == geteuid()) return st.st_mode & S_IWUSR;
    if (st.st_gid == getegid()) return st.st_mode & S_IWGRP;
    gid_t groups[256];
    int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == st.st_gid) return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

// Loads the store under its lock, lets fn change the tree (fn returns 0, or
// -1 with errno to leave the file alone) and writes the result back.
template <typename Fn>
int change_store(reg_root root, Fn&& fn)
{
    std::string file = store_file(root);
    if (file.empty()) return -1;
    bool machine = root == reg_root::local_machine;
    if (make_dirs(dir_of(file), machine ? 0755 : 0700) != 0) return -1;

    std::string lock_name = file + ".lock";
    int lock = open(lock_name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0) return -1;
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            int saved = errno;
            close(lock);
            return fail(saved);
        }
    }
    key_node tree;
    int result = machine && !machine_store_writable(file) ? fail(EACCES) : load_store(file, tree);
    if (result == 0) result = fn(tree);
    // The machine's store is read by every user of the machine.
    if (result == 0) result = replace_file(file, format_store(tree), machine ? 0644 : 0600);
    int saved = errno;
    close(lock);  // releases the lock
    errno = saved;
    return result;
}

}  // namespace

void set_registry_install_root(const std::string& root) { places.install_root = root; }

void set_registry_user_dir(const std::string& dir) { places.user_dir = dir; }

std::string registry_user_dir() { return user_store_dir(); }

std::string registry_file(reg_root root)
{
    if (root == reg_root::current_user) {
        std::string dir = user_store_dir();
        return dir.empty() ? "" : dir + "/registry";
    }
    if (places.install_root.empty()) return "";
    std::string file = places.install_root;
    if (file.back() != '/') file += '/';
    return file + "lib/registry";
}

int split_registry_path(std::string_view path, reg_root& root, std::vector<std::string>& steps)
{
    steps.clear();
    size_t i = 0;
    while (i < path.size() && (path[i] == '/' || path[i] == '\\')) ++i;
    size_t j = i;
    while (j < path.size() && path[j] != '/' && path[j] != '\\') ++j;
    // At most 58 characters of the root name take part in the comparison.
    std::string_view name = path.substr(i, std::min<size_t>(j - i, 58));
    if (same_name(name, "HKEY_CURRENT_USER"))
        root = reg_root::current_user;
    else if (same_name(name, "HKEY_LOCAL_MACHINE"))
        root = reg_root::local_machine;
    else
        return fail(EINVAL);
    return split_key(path.substr(j), steps) ? 0 : fail(EINVAL);
}

int read_registry_value(reg_root root, std::string_view key, std::string_view name, reg_value& out)
{
    if (!good_value_name(name)) return fail(EINVAL);
    return read_key(root, key, [&](key_node& k) {
        reg_value* v = find_value(k, name);
        if (!v) return fail(ENOENT);
        out = *v;
        return 0;
    });
}

int write_registry_value(reg_root root, std::string_view key, const reg_value& value)
{
    std::vector<std::string> steps;
    if (!split_key(key, steps) || !good_value_name(value.name)) return fail(EINVAL);
    if (value.type != reg_type::number && value.text.find('\0') != std::string::npos) return fail(EINVAL);
    if (value.type != reg_type::string && value.type != reg_type::expand_string && value.type != reg_type::number)
        return fail(EINVAL);
    return change_store(root, [&](key_node& tree) {
        reg_value v = value;
        if (v.type == reg_type::number)
            v.text.clear();
        else
            v.number = 0;
        set_value(make_key(tree, steps), v);
        return 0;
    });
}

int delete_registry_value(reg_root root, std::string_view key, std::string_view name)
{
    std::vector<std::string> steps;
    if (!split_key(key, steps) || !good_value_name(name)) return fail(EINVAL);
    return change_store(root, [&](key_node& tree) {
        key_node* k = find_key(tree, steps);
        return k ? erase_named(k->values, name) : fail(ENOENT);
    });
}

bool registry_key_exists(reg_root root, std::string_view key)
{
    return read_key(root, key, [](key_node&) { return 0; }) == 0;
}

int create_registry_key(reg_root root, std::string_view key)
{
    std::vector<std::string> steps;
    if (!split_key(key, steps)) return fail(EINVAL);
    return change_store(root, [&](key_node& tree) {
        make_key(tree, steps);
        return 0;
    });
}

int delete_registry_key(reg_root root, std::string_view key)
{
    std::vector<std::string> steps;
    if (!split_key(key, steps)) return fail(EINVAL);
    if (steps.empty()) return fail(EINVAL);
    std::string last = steps.back();
    steps.pop_back();
    return change_store(root, [&](key_node& tree) {
        key_node* parent = find_key(tree, steps);
        return parent ? erase_named(parent->keys, last) : fail(ENOENT);
    });
}

int replace_registry_key(reg_root root, std::string_view key, const std::vector<reg_value>& values)
{
    std::vector<std::string> steps;
    if (!split_key(key, steps)) return fail(EINVAL);
    for (const reg_value& v : values)
        if (!good_value_name(v.name) || (v.type != reg_type::number && v.text.find('\0') != std::string::npos))
            return fail(EINVAL);
    return change_store(root, [&](key_node& tree) {
        key_node& k = make_key(tree, steps);
        k.values.clear();
        k.keys.clear();
        for (const reg_value& v : values) set_value(k, v);
        return 0;
    });
}

int list_registry_values(reg_root root, std::string_view key, std::vector<reg_value>& out)
{
    out.clear();
    return read_key(root, key, [&](key_node& k) {
        out = k.values;
        return 0;
    });
}

int list_registry_keys(reg_root root, std::string_view key, std::vector<std::string>& out)
{
    out.clear();
    return read_key(root, key, [&](key_node& k) {
        for (const auto& child : k.keys) out.push_back(child.name);
        return 0;
    });
}

}  // namespace quo::platform
