// Printers: the printer table lib/printers (one entry per printer name:
// device or printer queue, spooler command, security level, options), the
// capability file lib/printcap (one entry per printer type: the strings for
// initialising, resetting, page length, line feed, form feed, attributes,
// fonts and line-drawing characters) and lib/formtype (which form is in
// each printer), all under the shared root; and the printer output that a
// report printed directly, or a finished spool file, goes through.
//
// Both text files have the termcap syntax: an entry starts on a line whose
// first character is a letter or digit, with its names separated by '|'
// and ended by ','; capabilities follow, separated by ',': name=text,
// name#number or the name alone for a boolean; the entry goes on over lines
// that start with a blank or a tab. lib/formtype holds 80-byte records: the
// printer key (30 bytes) and the form type loaded (50 bytes), NUL-padded.
//
// A printer with a queue (sysname) is written to a temporary file (0600)
// handed at the close to its spooler command (lpr, a template with $0 the
// queue, $1 the file, $2 the copies, $$ a '$', split into words first) or,
// without one, to QUOLP ("lp" of CUPS) as lp -d queue -o raw -n copies -t
// title file. A device (dev) is written directly, guarded by a lock file.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct printer_entry {
    // lib/printcap.
    char* is1 = nullptr;
    char* rs1 = nullptr;
    char* form = nullptr;
    char* ff = nullptr;
    char* lf = nullptr;
    char* sgr = nullptr;
    char* sgr0 = nullptr;
    char* acs = nullptr;
    char* und = nullptr;
    char* und0 = nullptr;
    char* bold = nullptr;
    char* bold0 = nullptr;
    char* dim = nullptr;
    char* dim0 = nullptr;
    char* italic = nullptr;
    char* italic0 = nullptr;
    char* altchar = nullptr;
    char* altchar0 = nullptr;
    char* sub = nullptr;
    char* sub0 = nullptr;
    char* super = nullptr;
    char* super0 = nullptr;
    char* font[16] = {};
    char* pitch = nullptr;
    char* point = nullptr;
    char* home = nullptr;
    int16_t no_fonts = 0;
    int16_t cap_sheet_feed = 0;
    // lib/printers.
    char* type = nullptr;
    char* overlay = nullptr;   // the printers "form": a file sent at the start of every page
    char* sysname = nullptr;
    char* dev = nullptr;
    char* lock = nullptr;
    char* lpr = nullptr;
    char* list = nullptr;
    char* kill = nullptr;
    int16_t security = 0;
    int16_t skip_pages = 0;
    int16_t pages_to_print = 0;  // -1 when printing must stop
    int16_t no_ff = 0;
    int16_t leave = 0;
    int16_t no_format = 0;
    int16_t def_length = 0;
    int16_t no_form_type = 0;
    int16_t sheet_feed = 0;
    char* xmlspool = nullptr;
    int16_t quoclient = 0;
    // The spool stream decoder.
    int32_t attribute = 0;
    int32_t repeat = 0;
    int32_t option_byte = 0;
    int32_t expect_font = 0, expect_attribute = 0, literal_next = 0, expect_option = 0;
    int32_t line_count = 0;
    int32_t page_length = 0;   // negative: a page ends after that many lines
    int32_t extra = 0;
    // Output.
    uint8_t* buffer = nullptr;
    int32_t used = 0;
    int32_t buffer_size = 0;
    int32_t buffer_owned = 0;
    int32_t printer_attribute = 0;
    std::string output_name;   // the temporary spool file, or the device
    std::string title;         // the document title handed to lp
    int forms_fd = -1;
    int output_fd = -1;
    bool forms_warned = false;
};

// The printer kinds the print manager tells apart (read_printer_entry).
struct printer_table_state {
    printer_entry process_entry;          // the one process-wide entry
    printer_entry* current = nullptr;     // the entry in use: the process's or a report's copy
    int kind = 0;                         // 0 local, 1 slave, 2 client
    std::string sysname, list, kill;      // published for the print manager
    char line_chars[128] = {};            // the line-drawing characters of the letters
    int in_use_calls = 0;                 // ask_printer_in_use's count
    bool in_use_shown = false;
    // Waits between the tries of a printer in use (tests: none).
    void (*wait_seconds)(int seconds) = nullptr;
};
printer_table_state& printers();
void reset_printer_state();

int read_printer_entry(char* name);
int read_printcap_entry(const char* type);
struct capability {
    const char* name;
    char kind;      // 's' text, 'n' number, 'b' boolean
    void* place;    // char** or int16_t*
};
int read_capability_entry(const char* name, const char* file, const capability* table, int count,
                          const char* title);
void clear_capabilities(const capability* table, int count, bool free_texts);
// The terminfo parameter language over nine parameters; with no buffer a
// static one of 50 bytes.
const char* expand_capability(char* buffer, int size, const char* text, const int* params, int count);
int check_form_type(const char* key, const char* form_type);

int open_printer(const char* name, int length, int width, uint8_t* buffer, int size, int skip, int print,
                 const char* form_type, const char* type, const char* overlay, int extra);
int open_printer_default(const char* name, int length, int width, uint8_t* buffer, int size, int skip, int print,
                         const char* form_type);
// 0, -1 (error) or -2 (the pages to print are done); length <= 0 resets the
// decoder and writes the buffer out.
int printer_put_line(const uint8_t* bytes, int length);
int close_printer(int copies);
int abort_printer(bool show_error);
printer_entry* copy_printer_entry();
void free_printer_copy(printer_entry* copy);
int select_printer(printer_entry* copy);
int print_spool_file(const char* file, const char* printer, int first, int second, int third);
int ask_printer_in_use(const char* name);

}  // namespace quo
