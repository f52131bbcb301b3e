#include "services/api/config.h"

#include "services/api/scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace quo {

namespace {

// One read takes at most 4094 characters, line end included.
constexpr int read_buffer_size = 4095;

const char* skip_blanks(const char* s)
{
    while (*s == ' ' || *s == '\t') ++s;
    return s;
}

char* line_at(const item_array* lines, int32_t i) { return *static_cast<char**>(item_at(lines, i)); }

// Appends a copy of text to an array of owned texts: 0, or -2.
int append_copy(item_array* lines, const char* text)
{
    char* copy = copy_text(text);
    if (!copy) return -2;
    if (append_item(lines, &copy) != 0) {
        std::free(copy);
        return -2;
    }
    return 0;
}

std::string section_name(const char* kind, const char* name)
{
    return name && *name ? std::string(kind) + "." + name : std::string(kind);
}

// The value of key in list as an owned text; null when absent.
char* value_of(const kv_list* list, const char* key)
{
    text_buf* value = kv_list_get(list, key);
    char* text = text_buf_detach(value);
    text_buf_free(value);
    return text;
}

// Adds the pairs of every line of a section to list: 0, or below 0.
int parse_section_into(kv_list* list, const item_array* section)
{
    for (int32_t i = 0; i < section->count; ++i)
        if (kv_list_parse(list, line_at(section, i)) < 0) return -1;
    return 0;
}

kv_list* read_pairs_section(const item_array* lines, const std::string& name)
{
    item_array* section = section_lines(name.c_str(), lines);
    if (!section) return nullptr;
    kv_list* list = kv_list_new();
    if (list && parse_section_into(list, section) != 0) {
        kv_list_free(list);
        list = nullptr;
    }
    free_lines(section);
    return list;
}

void free_service(api_service_cfg& s)
{
    for (char* text : {s.program, s.parameters, s.login, s.min, s.max}) std::free(text);
    s = api_service_cfg{};
}

}  // namespace

int is_comment_line(const char* line) { return line && *skip_blanks(line) == '#' ? 1 : 0; }

int is_section_start(const char* line) { return line && *skip_blanks(line) == '[' ? 1 : 0; }

int is_section_header(const char* line, const char* name)
{
    if (!line || !name) return 0;
    const char* open = skip_blanks(line);
    if (*open != '[') return 0;
    // The matching ']', nested brackets counted.
    int depth = 0;
    const char* close = open;
    for (; *close; ++close) {
        if (*close == '[') ++depth;
        if (*close == ']' && --depth == 0) break;
    }
    if (!*close || close == open + 1) return 0;
    const char* word = open + 1;
    while (word < close && (*word == ' ' || *word == '\t')) ++word;
    const char* end = word;
    while (end < close && *end != ' ' && *end != '\t') ++end;
    const std::string first(word, end);
    // The name first: a header of blanks alone names no section.
    return compare_nocase(name, first.c_str()) == 0 ? 1 : 0;
}

item_array* read_config_lines(const char* path)
{
    if (!path || !*path || ::access(path, F_OK) != 0) return nullptr;
    std::FILE* f = std::fopen(path, "r");
    if (!f) return nullptr;
    item_array* lines = new_item_array(50, int32_t(sizeof(char*)), 15);
    char buffer[read_buffer_size];
    while (lines && std::fgets(buffer, sizeof buffer, f)) {
        // The text before the line end (a CR before it is part of the end).
        size_t n = std::strcspn(buffer, "\n");
        if (n > 0 && buffer[n - 1] == '\r' && buffer[n] == '\n') --n;
        buffer[n] = '\0';
        if (n > 0 && append_copy(lines, buffer) != 0) {
            free_lines(lines);
            lines = nullptr;
        }
    }
    if (lines && std::ferror(f)) {
        free_lines(lines);
        lines = nullptr;
    }
    std::fclose(f);
    return lines;
}

item_array* section_lines(const char* name, const item_array* lines)
{
    if (!name || !*name || !lines) return nullptr;
    item_array* section = new_item_array(15, int32_t(sizeof(char*)), 5);
    if (!section) return nullptr;
    int32_t i = 0;
    while (i < lines->count && !is_section_header(line_at(lines, i), name)) ++i;
    for (++i; i < lines->count; ++i) {
        const char* line = line_at(lines, i);
        if (is_comment_line(line)) continue;
        if (is_section_start(line)) break;
        if (append_copy(section, line) != 0) {
            free_lines(section);
            return nullptr;
        }
    }
    return section;
}

kv_list* read_dataset_section(const item_array* lines, const char* name)
{
    return read_pairs_section(lines, section_name("Dataset", name));
}

kv_list* read_broker_section(const item_array* lines, const char* name)
{
    return read_pairs_section(lines, section_name("Broker", name));
}

item_array* read_services_section(const item_array* lines, const char* name)
{
    item_array* section = section_lines(section_name("Services", name).c_str(), lines);
    if (!section) return nullptr;
    item_array* lists = new_item_array(10, int32_t(sizeof(kv_list)), 5);
    for (int32_t i = 0; lists && i < section->count; ++i) {
        kv_list list;
        bool ok = kv_list_init(&list) == 0;
        if (ok) ok = kv_list_parse(&list, line_at(section, i)) >= 0 && append_item(lists, &list) == 0;
        if (!ok) {
            kv_list_release(&list);
            free_kv_list_array(lists);
            lists = nullptr;
        }
    }
    free_lines(section);
    return lists;
}

api_dataset_cfg* api_read_dataset_config(const item_array* lines, const char* name)
{
    if (!lines) return nullptr;
    auto* cfg = static_cast<api_dataset_cfg*>(std::calloc(1, sizeof(api_dataset_cfg)));
    if (!cfg) return nullptr;
    kv_list* dataset = read_dataset_section(lines, name);
    if (!dataset) return cfg;
    cfg->broker = value_of(dataset, "broker");
    cfg->services_name = value_of(dataset, "services");
    cfg->timeout = value_of(dataset, "timeout");
    cfg->max_connections = value_of(dataset, "max-connections");
    cfg->data_dir = value_of(dataset, "data-dir");
    kv_list_free(dataset);

    if (kv_list* broker = read_broker_section(lines, cfg->broker)) {
        cfg->host = value_of(broker, "Host");
        cfg->port = value_of(broker, "Port");
        kv_list_free(broker);
    }

    if (init_item_array(&cfg->services, 10, int32_t(sizeof(api_service_cfg)), 5) != 0) return cfg;
    item_array* services = read_services_section(lines, cfg->services_name);
    if (!services) return cfg;
    for (int32_t i = 0; i < services->count; ++i) {
        const kv_list* line = static_cast<const kv_list*>(item_at(services, i));
        api_service_cfg s{value_of(line, "program"), value_of(line, "parameters"), value_of(line, "login"),
                          value_of(line, "min"), value_of(line, "max")};
        if (append_item(&cfg->services, &s) != 0) {
            free_service(s);
            break;
        }
    }
    free_kv_list_array(services);
    return cfg;
}

int free_line_texts(item_array* lines)
{
    if (!lines || !lines->items) return 0;
    for (int32_t i = 0; i < lines->count; ++i) std::free(line_at(lines, i));
    const int n = lines->count;
    lines->count = 0;
    return n;
}

void free_lines(item_array* lines)
{
    free_line_texts(lines);
    free_item_array(lines);
}

void free_dataset_cfg(api_dataset_cfg* cfg)
{
    if (!cfg) return;
    for (char* text : {cfg->host, cfg->port, cfg->broker, cfg->services_name, cfg->timeout, cfg->max_connections,
                       cfg->data_dir})
        std::free(text);
    if (cfg->services.items)
        for (int32_t i = 0; i < cfg->services.count; ++i)
            free_service(*static_cast<api_service_cfg*>(item_at(&cfg->services, i)));
    clear_item_array(&cfg->services);
    std::free(cfg);
}

void free_kv_list_array(item_array* lists)
{
    if (!lists) return;
    if (lists->items)
        for (int32_t i = 0; i < lists->count; ++i) kv_list_release(static_cast<kv_list*>(item_at(lists, i)));
    free_item_array(lists);
}

}  // namespace quo
