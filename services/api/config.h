// The API server's configuration file, lib/quoapi.conf under the install
// root: the broker to connect to, the services (4GL programs) that may be
// served, and each data set's directory and limits.
//
// Lines whose first non-blank character is '#' are comments; a line whose
// first non-blank character is '[' starts a section, named by the first
// word inside its brackets ("[Dataset.sales]", "[Broker.main extra]");
// every other line belongs to the section above it and holds
// comma-separated name=value pairs (services/api/kv_list.h). Section and
// key names compare without regard to the case of ASCII letters. A missing
// section or key leaves its field null, never an error.
//
//     [Dataset.sales]
//     broker=main, services=sales, timeout=120, data-dir="/srv/data/sales"
//     [Broker.main]
//     Host=localhost, Port=6800
//     [Services.sales]
//     program=sales, parameters="-x", min=1, max=4
//     program=$DATADIR/stock
#pragma once

#include "base/item_array.h"
#include "services/api/kv_list.h"

namespace quo {

// One service line; parameters, login, min and max are kept for the
// broker's side of the system. Texts are owned; null for an absent key.
struct api_service_cfg {
    char* program;
    char* parameters;
    char* login;
    char* min;
    char* max;
};

// The data set's settings, its broker's and its services.
struct api_dataset_cfg {
    char* host;
    char* port;
    item_array services;  // api_service_cfg records
    char* broker;
    char* services_name;
    char* timeout;
    char* max_connections;
    char* data_dir;
};

// The lines of a file (an item_array of owned char*), without their line
// ends; empty lines are not kept and a line longer than 4094 characters
// comes in pieces. Null for a null or empty path, a file that does not
// exist or cannot be read, or out of memory.
item_array* read_config_lines(const char* path);
// Copies of the content lines of the first section of that name (comments
// left out, up to the next section start); empty when there is none. Null
// for a null or empty name, null lines or out of memory.
item_array* section_lines(const char* name, const item_array* lines);
// Every pair of every content line of the section "Dataset[.name]" or
// "Broker[.name]"; null when memory runs out or a line cannot be parsed.
kv_list* read_dataset_section(const item_array* lines, const char* name);
kv_list* read_broker_section(const item_array* lines, const char* name);
// One kv_list per content line of "Services[.name]" (an item_array of
// kv_list records); null as above.
item_array* read_services_section(const item_array* lines, const char* name);
// The data set's record for a data set name (empty: the plain "Dataset"
// section); null only for null lines or when the record cannot be had.
api_dataset_cfg* api_read_dataset_config(const item_array* lines, const char* name);

// The texts and the array.
void free_lines(item_array* lines);
// The texts only: their count.
int free_line_texts(item_array* lines);
void free_dataset_cfg(api_dataset_cfg* cfg);
void free_kv_list_array(item_array* lists);

int is_comment_line(const char* line);
int is_section_start(const char* line);
int is_section_header(const char* line, const char* name);

}  // namespace quo
