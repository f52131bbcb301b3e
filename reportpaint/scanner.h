// The report painter's scanner: tokens of the language from the source
// while it is parsed (file mode) or from the line table of the section
// being painted (memory mode), over the painting kit's scanner core.
// Keywords come by the verb table with the class masks of the mode, string
// literals, numbers, dates and repeat literals (40'-') are told apart, and
// comments and preprocessor lines are skipped. The columns recorded are
// offsets in the line's text, so that the text updates can splice it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reportpaint/model.h"
#include "screenpaint/paintkit/scan.h"

namespace quo::report {

namespace rtok {
inline constexpr uint32_t name = 0, string = 1, number = 2, repeat = 5;
inline constexpr uint32_t end = scan_end_of_source;
}  // namespace rtok

struct rpaint_scan_state {
    const std::vector<rp_line>* source = nullptr;
    bool memory_mode = true;
    int line_index = 0;   // the line in the scan buffer
    int more_input = 2;   // 0 once the text has ended
    bool raw_next = false;
    int token_line = 0;   // memory mode: the line index; file mode: lines read (from 1)
    int token_col = 0, token_end_col = 0;
    int prev_token_line = 0, prev_token_col = 0, prev_token_end_col = 0;
    char prev_token[scan_token_size] = {};
    uint16_t token_type = 0;
    double token_value = 0;
    int string_length = 0;
    char quote = 0;
    // The source names an include file: fields it defines may lie there,
    // out of the painter's sight.
    bool include_seen = false;
};
rpaint_scan_state& rscan();

// Installs the report painter's reader and masks in the scanner core:
// enquiry mode or 4GL mode.
void install_rpaint_scanner(bool enquiry);

uint32_t rpaint_read_token();
inline void rpaint_push_back() { push_back(); }
inline void clear_last_token() { scanner().prev_code = 0; }
inline const char* rtoken() { return scanner().token; }
inline uint32_t rtoken_code() { return scanner().token_code; }
inline uint16_t verb_of(uint32_t code)
{
    return code > rtok::repeat && code != rtok::end ? uint16_t(code & 0xFFFF) : 0;
}

// Scans lines: memory mode counts lines from 0, file mode from 1.
void scan_lines(const std::vector<rp_line>& lines, bool memory_mode);
// The start of the text / a line and column of it (memory mode).
void reset_rpaint_scanner();
void seek_scanner(int line, int column);
void rpaint_next_line();

// Text helpers.
const char* find_substring(const char* text, const char* word, int case_sensitive);
int compare_nocase(const char* a, const char* b, int n);
int count_words(const char* text);

}  // namespace quo
