#include "printmgr/settings_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/login.h"
#include "base/settings.h"
#include "platform/files.h"
#include "platform/registry_store.h"

namespace quo {

namespace {

settings_cache g_settings;

char* line_at(int i) { return *static_cast<char**>(item_at(g_settings.lines, i)); }
int line_count() { return g_settings.lines ? g_settings.lines->count : 0; }

const char* skip_blanks(const char* s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    return s;
}

bool is_empty_line(const char* line)
{
    const char* s = skip_blanks(line);
    return *s == 0 || *s == '\n' || *s == '\r';
}

char* new_line_text(const std::string& text)
{
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (p)
        std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

bool ensure_cache()
{
    if (!g_settings.lines)
        g_settings.lines = new_item_array(50, int32_t(sizeof(char*)), 15);
    return g_settings.lines != nullptr;
}

int insert_line(int at, const std::string& text)
{
    char* p = new_line_text(text);
    if (!p || insert_item(g_settings.lines, at, &p) != 0) {
        std::free(p);
        return 1;
    }
    return 0;
}

void remove_line(int at)
{
    std::free(line_at(at));
    remove_item(g_settings.lines, at);
}

void replace_line(int at, const std::string& text)
{
    char* p = new_line_text(text);
    if (!p)
        return;
    std::free(line_at(at));
    set_item(g_settings.lines, at, &p);
}

// The index of the section's header, -1 when it has none.
int find_section(const char* section)
{
    for (int i = 0; i < line_count(); ++i)
        if (match_section(section, line_at(i)))
            return i;
    return -1;
}

// The first line after the header that ends the section (its empty line),
// or the count when none does.
int section_end(int header)
{
    int i = header + 1;
    while (i < line_count() && !is_empty_line(line_at(i)))
        ++i;
    return i;
}

// The path the cache is read from: the first that exists.
std::string read_path()
{
    for (const std::string& p : {own_settings_path(), install_settings_path(true), install_settings_path(false)})
        if (!p.empty() && platform::is_regular_file(p))
            return p;
    return "";
}

}  // namespace

settings_cache& settings() { return g_settings; }

void reset_settings_cache() { drop_settings(); }

std::string own_settings_path()
{
    const std::string dir = platform::registry_user_dir();
    if (dir.empty())
        return "";
    return dir + "/quolan_" + login().login_name + ".ini";
}

std::string install_settings_path(bool operators)
{
    const std::string lib = found_roots().install_lib;
    return operators ? lib + "quolan_" + login().login_name + ".ini" : lib + "quolan.ini";
}

void drop_settings()
{
    if (!g_settings.lines)
        return;
    for (int i = 0; i < line_count(); ++i)
        std::free(line_at(i));
    free_item_array(g_settings.lines);
    g_settings.lines = nullptr;
}

int load_settings(const std::string& path)
{
    drop_settings();
    if (!ensure_cache())
        return -1;
    if (path.empty())
        return 0;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!in.eof())
            line += '\n';
        char* p = new_line_text(line);
        if (!p || append_item(g_settings.lines, &p) != 0) {
            std::free(p);
            break;
        }
    }
    return 0;
}

int save_settings(const std::string& path)
{
    if (path.empty())
        return 0;
    std::string data;
    for (int i = 0; i < line_count(); ++i)
        data += line_at(i);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && platform::make_dirs(path.substr(0, slash), 0700) != 0)
        return 0;
    return platform::replace_file(path, data, 0600) == 0 ? 1 : 0;
}

int match_section(const char* name, const char* line)
{
    const char* s = skip_blanks(line);
    if (*s != '[')
        return 0;
    const char* close = std::strchr(s, ']');
    if (!close)
        return 0;
    const size_t n = std::strlen(name);
    if (size_t(close - s - 1) != n || std::strncmp(s + 1, name, n) != 0)
        return 0;
    return int(n);
}

int match_key(const char* key, char* buffer, int size, const char* line, int* value_length)
{
    const char* s = skip_blanks(line);
    if (!std::isalnum(static_cast<unsigned char>(*s)))
        return 0;
    const char* eq = std::strchr(s, '=');
    if (!eq)
        return 0;
    const size_t n = std::strlen(key);
    if (size_t(eq - s) != n || std::strncmp(s, key, n) != 0)
        return 0;
    const char* v = eq + 1;
    int len = 0;
    while (static_cast<unsigned char>(v[len]) >= ' ')
        ++len;
    if (buffer && size > 0) {
        const int copied = std::min(len, size - 1);
        std::memcpy(buffer, v, size_t(copied));
        buffer[copied] = 0;
        len = copied;
    }
    if (value_length)
        *value_length = len;
    return 1;
}

int get_setting(const char* section, const char* key, const char* fallback, char* buffer, int size)
{
    if (!section) {
        drop_settings();
        return 0;
    }
    if (!g_settings.lines)
        load_settings(read_path());
    if (size <= 0)
        return 0;
    std::snprintf(buffer, size_t(size), "%s", fallback ? fallback : "");
    const int header = find_section(section);
    if (header >= 0) {
        for (int i = header + 1; i < line_count(); ++i) {
            const char* line = line_at(i);
            if (is_empty_line(line))
                break;
            int len = 0;
            if (match_key(key, buffer, size, line, &len))
                break;
        }
    }
    return int(std::strlen(buffer));
}

int put_setting(const char* section, const char* key, const char* value)
{
    if (!section) {
        if (!g_settings.lines)
            return 0;
        const int written = save_settings(own_settings_path());
        drop_settings();
        return written;
    }
    if (!g_settings.lines)
        load_settings(platform::is_regular_file(own_settings_path()) ? own_settings_path() : "");
    if (!g_settings.lines)
        return 0;
    const std::string key_line = key && value ? std::string(key) + "=" + value + "\n" : "";
    const int header = find_section(section);
    if (header < 0) {
        if (key && value) {
            if (line_count() > 0)
                insert_line(line_count(), "\n");
            insert_line(line_count(), "[" + std::string(section) + "]\n");
            insert_line(line_count(), key_line);
        }
    } else {
        const int end = section_end(header);
        if (!key) {
            // The header, the body and the empty line that ends it.
            const int last = end < line_count() ? end : end - 1;
            for (int i = last; i >= header; --i)
                remove_line(i);
        } else {
            int found = -1;
            for (int i = header + 1; i < end && found < 0; ++i)
                if (match_key(key, nullptr, 0, line_at(i), nullptr))
                    found = i;
            if (found >= 0) {
                if (value)
                    replace_line(found, key_line);
                else
                    remove_line(found);
            } else if (value) {
                insert_line(end, key_line);
            }
        }
    }
    while (line_count() > 0 && is_empty_line(line_at(line_count() - 1)))
        remove_line(line_count() - 1);
    return 1;
}

int split_field(const char* text, char* buffer, int size, char separator, int index)
{
    const char* s = skip_blanks(text ? text : "");
    int field = 0, copied = 0;
    char quote = 0;
    if (size > 0)
        buffer[0] = 0;
    for (; static_cast<unsigned char>(*s) >= ' '; ++s) {
        const char c = *s;
        if (quote) {
            if (c == quote) {
                quote = 0;
                continue;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        } else if (c == separator) {
            if (field == index)
                break;
            ++field;
            continue;
        }
        if (field == index) {
            if (copied >= size - 1)
                break;
            buffer[copied++] = c;
        }
    }
    if (size > 0)
        buffer[std::max(0, std::min(copied, size - 1))] = 0;
    return field == index ? copied : 0;
}

}  // namespace quo
