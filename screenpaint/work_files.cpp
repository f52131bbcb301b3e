/*
 * Edits one block of a program's source through a private working copy. Work on a block opens a
 * split: the working copy is read into memory, the block's byte range is found, and temporary
 * files are made. The split then ends either in drop_split, which leaves the working copy alone,
 * or in append_rest_of_copy, which puts the changed block between the untouched bytes around it
 * and replaces the working copy. The offsets and bytes of the split live in one shared state, so
 * one split is open at a time and a new one first drops the last. The source itself is written in
 * save_work_copy, when the copy differs from it.
 */
#include "screenpaint/work_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/messages.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "screens/report_output.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/chooser.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {

work_state state;
// The block's lines as save_undo_lines last stored them. There is one level: a second save
// overwrites the first.
std::vector<paint_line> undo_lines;


// An empty name means no file was made and is skipped. A file that is already gone (ENOENT) counts
// as removed, so cleanup paths can call this without checking first.
void remove_or_report(const std::string& name)
{
    if (name.empty()) return;
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        show_message_fmt("%s '%s' - %s %d", message_text(SP_CANT_REMOVE), name.c_str(), message_text(SP_ERROR_WORD),
                         errno);
}

// A new file in a directory, created exclusively with mode 0600, under a
// name that starts with prefix: its name, or "" with errno.
std::string new_temp_file(const std::string& dir, const char* prefix)
{
    if (dir.empty()) return std::string();
    char name[4096];
    if (create_temp_file(dir.c_str(), name, sizeof name, "", 1, prefix) != 0) return std::string();
    return name;
}

// Opens without O_CREAT, so the file must already exist, made by new_temp_file or create_exclusive
// with its private mode. O_NOFOLLOW refuses a symbolic link in the last part of the path. The
// result of close counts too, because some file systems report a failed write only there.
bool write_whole(const std::string& path, std::string_view data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = platform::write_fully(fd, data) == 0;
    return ::close(fd) == 0 && ok;
}

// A pop-up of one line of text, as the long steps show while they run.
win_rec* wait_popup(int message)
{
    // Callers go on without the pop-up when no window can be made, so they test the pointer before
    // free_window.
    win_rec* w = new_window(nullptr, 0, 4, 30, -1, -1);
    if (!w) return nullptr;
    open_window(w, nullptr);
    print_at(w, 0, 1, 1, message_text(message));
    return w;
}

// The source's bytes of the block's lines.
std::string block_bytes() { return join_lines(model().lines, painter().utf8_source); }

// Start line of the block after the current one, counted from 1, or 0 when the current block is
// the last. Callers use 0 to mean that the block runs to the end of the copy.
int next_block_start()
{
    const paint_model& m = model();
    if (m.current + 1 < int(m.blocks.size())) return m.blocks[size_t(m.current + 1)].start_line;
    return 0;
}

// Opens the split: the working copy read, the block's bytes found and the
// new copy made with the bytes before the block.
int split_copy(bool for_edit)
{
    drop_split();
    painter_state& pt = painter();
    if (platform::read_file(pt.work_name, state.copy) != 0) {
        show_message_fmt("%s '%s'", message_text(SP_CANT_OPEN), pt.work_name.c_str());
        painter_exit(-1);
    }
    const std::vector<size_t> starts = line_offsets(state.copy);
    // The offsets hold one entry more than there are lines, the last one being the end of the
    // text. That makes the start of the line after the last one a valid lookup.
    const int lines = int(starts.size()) - 1;
    const int s = current_block().start_line;
    const int e = next_block_start();
    if (s < 1 || s > lines) {
        paint_message("%s", message_text(for_edit ? SP_ERROR_LOADING_WORK_FILE : SP_ERROR_LOADING_TEXT));
        return 0;
    }
    state.block_from = starts[size_t(s - 1)];
    state.block_to = e > s && e - 1 <= lines ? starts[size_t(e - 1)] : state.copy.size();
    if (for_edit) {
        pt.block_file = new_temp_file(private_temp_dir(), "P1");
        if (pt.block_file.empty() ||
            !write_whole(pt.block_file, std::string_view(state.copy).substr(state.block_from, state.block_to - state.block_from))) {
            show_message_fmt("%s '%s' - %s %d", message_text(SP_CANT_CREATE_WORK_FILE), pt.block_file.c_str(),
                             message_text(SP_ERROR_WORD), errno);
            remove_or_report(pt.block_file);
            pt.block_file.clear();
            return 0;
        }
    }
    pt.new_copy = new_temp_file(get_temp_dir(), "P2");
    if (pt.new_copy.empty() || !write_whole(pt.new_copy, std::string_view(state.copy).substr(0, state.block_from))) {
        show_message_fmt("%s '%s' - %s %d", message_text(SP_CANT_CREATE_TEMP_FILE), pt.new_copy.c_str(),
                         message_text(SP_ERROR_WORD), errno);
        remove_or_report(pt.new_copy);
        pt.new_copy.clear();
        // The block file was made first, so a failure here has to undo it as well. In a split that
        // is not for editing its name is empty and the call does nothing.
        remove_or_report(pt.block_file);
        pt.block_file.clear();
        return 0;
    }
    state.split = true;
    return 1;
}

// The new copy complete replaces the working copy; a failure leaves the
// new copy, which holds the whole new text, and names it.
void replace_work_copy(const std::string& block)
{
    painter_state& pt = painter();
    // Needs an open split: the offsets refer to state.copy as split_copy read it. The bytes around
    // the block are copied unchanged, whatever length the new block has.
    const std::string text = state.copy.substr(0, state.block_from) + block + state.copy.substr(state.block_to);
    if (!write_whole(pt.new_copy, text)) {
        show_message_fmt("%s '%s'", message_text(SP_CANT_REOPEN_TEMP), pt.new_copy.c_str());
        pt.keep_new_copy = true;
        painter_exit(-1);
    }
    // The new copy is complete on disk before the working copy is replaced, and it is removed only
    // after that succeeded. A failure at this step therefore still leaves one file with the whole
    // new text.
    if (platform::replace_file(pt.work_name, text, 0600) != 0) {
        show_message_fmt("%s - '%s' %s", message_text(SP_CANT_CREATE_NEW_FILE), pt.new_copy.c_str(),
                         message_text(SP_CONTAINS_NEW_FILE));
        pt.keep_new_copy = true;
        painter_exit(-1);
    }
    remove_or_report(pt.new_copy);
    pt.new_copy.clear();
    state.split = false;
    state.copy.clear();
    // Set when statements were edited as text. What the earlier parse of the program found may
    // then no longer match the file, so the program is parsed again from the new working copy, and
    // this has to come after the replacement.
    if (state.program_changed) {
        win_rec* w = wait_popup(SP_PARSING);
        parse_program();
        if (w) free_window(w);
        state.program_changed = false;
        canvas().redraw = 1;
    }
}

// ---------------------------------------------------------- sorted write --

struct sort_entry {
    int row = 0, col = 0;
    size_t start = 0, end = 0;
};

// True when a belongs after b. Mode 2 orders by row, then column. Other modes go down the columns,
// and columns at most 3 apart count as the same one: (row 5, col 10) comes after (row 3, col 12),
// as the columns differ by 2 and the rows decide, but before (row 3, col 20).
bool later(const sort_entry& a, const sort_entry& b, int mode)
{
    if (mode == 2) return a.row > b.row || (a.row == b.row && a.col > b.col);
    if (std::abs(a.col - b.col) <= 3) return a.row > b.row;
    return a.col > b.col;
}

void shell_sort(std::vector<sort_entry>& e, int mode)
{
    const int n = int(e.size());
    // The gap halves until it is 1; five entries are compared at distance 2, then at distance 1.
    // The inner loop moves an entry towards the front as long as the one a gap before it belongs
    // later.
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i - gap; j >= 0 && later(e[size_t(j)], e[size_t(j + gap)], mode); j -= gap)
                std::swap(e[size_t(j)], e[size_t(j + gap)]);
}

// The block's text with the statements of its sections sorted by their
// positions: the before section's displays and boxes by row, the detail
// section's statements of the chosen kind in the chosen mode.
std::string sorted_text(int mode)
{
    const std::vector<paint_line>& lines = model().lines;
    std::string whole;
    // Offset of each line in whole, plus a last entry for its end. Scanner positions are turned
    // into offsets through this table, so whole must not change after it is built.
    std::vector<size_t> starts;
    for (const paint_line& l : lines) {
        starts.push_back(whole.size());
        whole += l.text + l.ending;
    }
    starts.push_back(whole.size());
    auto offset = [&](int l, int c) -> size_t {
        if (l >= int(lines.size())) return whole.size();
        return starts[size_t(l)] + std::min<size_t>(size_t(c), lines[size_t(l)].text.size());
    };
    // When only blanks stand before the statement, its start moves back to the start of the line,
    // so that the indentation travels with it. A statement that follows other text on its line
    // starts at its own column. A line past the last gives the end of the text.
    auto statement_start = [&](int l, int c) -> size_t {
        if (l >= int(lines.size())) return whole.size();
        const std::string& t = lines[size_t(l)].text;
        return t.substr(0, size_t(std::min<int>(c, int(t.size())))).find_first_not_of(" \t") == std::string::npos
                   ? starts[size_t(l)]
                   : offset(l, c);
    };
    // This pass parses the statements again only to learn their positions, so reporting is
    // switched off meanwhile. Both ways out of the function have to put the old value back.
    const int16_t kept_reporting = parse().reporting;
    parse().reporting = 0;
    parse().collect = false;
    uint32_t code = read_to_body();
    if (code == tok::end) {
        parse().reporting = kept_reporting;
        return whole;
    }
    size_t cursor = statement_start(pscan().token_line, pscan().token_col);
    std::string out = whole.substr(0, cursor);
    const uint16_t sort_first = verb_number(uint32_t(canvas().sort_first));
    // Offset of the token read last. It depends on the scanner's current token, so it has to be
    // taken before the next token is read.
    auto here = [&] { return code == tok::end ? whole.size() : statement_start(pscan().token_line, pscan().token_col); };
    auto is_stop = [&](uint32_t c) {
        const uint16_t n = word_of(c);
        return c == tok::end || is_block_end(c) || is_unit_word(c) || n == VERB_BEFORE || n == VERB_DETAIL ||
               n == VERB_AFTER || n == VERB_CONFIRM;
    };
    // One statement read to its end; 1 with its position when it is an
    // entry of the section.
    auto read_statement = [&](bool before, sort_entry& e) -> bool {
        const uint16_t n = word_of(code);
        // Taken before the statement is parsed, since parsing moves the scanner on to later
        // tokens.
        const int line = pscan().token_line, col = pscan().token_col;
        clause_state& c = clauses();
        // Cleared so that a position left by the previous statement is not taken for this one's. A
        // statement that sets neither row nor column is then no entry.
        c.row = c.col = 0;
        bool entry = false;
        switch (n) {
        case VERB_ACCEPT:
            accept_word();
            parse_accept();
            entry = !before && sort_first == VERB_ACCEPT;
            break;
        case VERB_OPTION:
            accept_word();
            parse_option();
            // A SCREEN's option runs to its own end, which goes with it.
            if (opens_nested(code)) skip_nested_rest();
            entry = !before && sort_first == VERB_OPTION;
            break;
        case VERB_DISPLAY:
        case VERB_BOX:
            accept_word();
            // A box may follow the display word or stand on its own. After the display word one
            // more token is read to tell the two apart; if it is not the box word, it goes back
            // for parse_display_item.
            if (n == VERB_DISPLAY) read_token();
            if (word_of(token_code()) == VERB_BOX) {
                accept_word();
                parse_box();
            } else {
                push_back();
                parse_display_item();
            }
            skip_paint_statement();
            entry = before || sort_first == VERB_DISPLAY;
            break;
        default:
            skip_body_statement(code);
            break;
        }
        e.row = c.row;
        e.col = c.col;
        e.start = statement_start(line, col);
        return entry && (c.row || c.col);
    };
    for (;;) {
        code = read_token();
        if (code == tok::end || is_block_end(code) || is_unit_word(code)) break;
        const uint16_t n = word_of(code);
        cursor = here();
        // The after section is not sorted. It is read through to find where it ends, and its bytes
        // are copied as they are.
        if (n == VERB_AFTER) {
            accept_word();
            for (;;) {
                code = read_token();
                const uint16_t k = word_of(code);
                if (code == tok::end || is_block_end(code) || is_unit_word(code) || k == VERB_DETAIL || k == VERB_BEFORE) break;
                skip_body_statement(code);
            }
            const size_t next = here();
            out += whole.substr(cursor, next - cursor);
            push_back();
            continue;
        }
        const bool before = n == VERB_BEFORE;
        // The before section is sorted by row whatever mode was asked for. Text without a section
        // word is handled as the detail section.
        const int m = before ? 2 : mode;
        const size_t section_start = cursor;
        if (n == VERB_BEFORE || n == VERB_DETAIL) {
            accept_word();
            code = read_token();
        }
        std::vector<sort_entry> entries;
        while (!is_stop(code)) {
            sort_entry e;
            const bool entry = read_statement(before, e);
            if (entry) {
                // An entry reaches to the start of the next one, so comments and statements of
                // other kinds between the two move along with the entry before them. For entries
                // at 100, 140 and 200 in a section that ends at 260, the spans are 100-140,
                // 140-200 and 200-260, without gap or overlap, and reordering them loses nothing.
                if (!entries.empty()) entries.back().end = e.start;
                entries.push_back(e);
            }
            code = read_token();
        }
        const size_t section_end = here();
        if (entries.empty()) {
            out += whole.substr(section_start, section_end - section_start);
        } else {
            entries.back().end = section_end;
            // What stands before the first entry, the section word included, stays at the front of
            // the section.
            out += whole.substr(section_start, entries.front().start - section_start);
            shell_sort(entries, m);
            for (const sort_entry& e : entries) out += whole.substr(e.start, e.end - e.start);
        }
        // The confirm part ends the sorted section. Its bytes, from section_end to the next
        // section or the end of the block, are copied unsorted.
        if (word_of(code) == VERB_CONFIRM) {
            skip_nested_block();
            for (;;) {
                code = read_token();
                const uint16_t k = word_of(code);
                if (code == tok::end || is_block_end(code) || is_unit_word(code) || k == VERB_DETAIL || k == VERB_BEFORE ||
                    k == VERB_AFTER)
                    break;
                skip_body_statement(code);
            }
            const size_t next = here();
            out += whole.substr(section_end, next - section_end);
        }
        // The token that ended the section goes back, so that the next round sees it as the start
        // of a section or as the end of the block.
        push_back();
    }
    const size_t rest = here();
    out += whole.substr(rest);
    parse().reporting = kept_reporting;
    return out;
}

// The lines and items a paint run added, dropped again.
void drop_paint_run(size_t code_fields)
{
    model().lines.clear();
    model().accepts.clear();
    model().displays.clear();
    model().texts.clear();
    model().options.clear();
    if (model().code_fields.size() > code_fields) model().code_fields.resize(code_fields);
}

}  // namespace

work_state& work() { return state; }
// The undo lines live outside work_state, so they have to be cleared separately.
void reset_work_state()
{
    state = work_state{};
    undo_lines.clear();
}

void make_work_copy()
{
    painter_state& pt = painter();
    std::string bytes;
    if (platform::read_file(pt.source_name, bytes) != 0) {
        show_message_fmt("%s '%s'", message_text(SP_CANT_OPEN_FILE), pt.source_name.c_str());
        painter_exit(-1);
    }
    // Exclusive creation fails when the name is already taken, so an existing file is not
    // overwritten.
    if (platform::create_exclusive(pt.work_name, 0600) != 0) {
        show_message_fmt("%s - '%s' %s", message_text(SP_CANT_CREATE_NEW_FILE), pt.work_name.c_str(),
                         message_text(SP_CONTAINS_NEW_FILE));
        painter_exit(-1);
    }
    // Set only once the file exists and is this run's own, since delete_work_copy goes by this
    // flag. It comes before the write so that a half-written copy is also known as one to delete.
    pt.work_copy_made = true;
    if (!write_whole(pt.work_name, bytes)) {
        show_message_fmt("%s - '%s' %s", message_text(SP_CANT_CREATE_NEW_FILE), pt.work_name.c_str(),
                         message_text(SP_CONTAINS_NEW_FILE));
        painter_exit(-1);
    }
    // Decided once from the source's bytes. Splitting, joining, sorting and printing of lines
    // later follow this flag to convert text and to write it back in the same encoding.
    pt.utf8_source = platform::is_multibyte_utf8(bytes);
}

// A working copy that can't be read counts as unchanged, a source that can't be read as changed.
// In the second case save_work_copy goes on to write the source from the copy.
bool work_copy_changed()
{
    std::string source, copy;
    if (platform::read_file(painter().work_name, copy) != 0) return false;
    if (platform::read_file(painter().source_name, source) != 0) return true;
    return source != copy;
}

void delete_work_copy()
{
    painter_state& pt = painter();
    if (!pt.work_copy_made) return;
    pt.work_copy_made = false;
    remove_or_report(pt.work_name);
}

void save_work_copy()
{
    painter_state& pt = painter();
    std::string copy;
    // The copy is read before the comparison because work_copy_changed answers false for an
    // unreadable copy, which would look like nothing to save and lead on to the deletion below.
    if (platform::read_file(pt.work_name, copy) != 0) {
        show_message_fmt("%s '%s'", message_text(SP_CANT_REOPEN_FILE), pt.work_name.c_str());
        painter_exit(-1);
    }
    if (work_copy_changed()) {
        // The source's own file: a link stays a link, its target changes.
        char resolved[PATH_MAX];
        const std::string target = ::realpath(pt.source_name.c_str(), resolved) ? std::string(resolved) : pt.source_name;
        struct stat st {};
        // The new file takes over the permission bits of the old one, or gets 0644 when there is
        // no old file to ask.
        const int mode = ::stat(target.c_str(), &st) == 0 ? int(st.st_mode & 07777) : 0644;
        if (platform::replace_file(target, copy, mode) != 0) {
            show_message_fmt("%s - '%s' %s", message_text(SP_CANT_CREATE_NEW_FILE), pt.work_name.c_str(),
                             message_text(SP_CONTAINS_NEW_FILE));
            // The working copy holds the changes: it stays.
            pt.work_copy_made = false;
            painter_exit(-1);
        }
    }
    delete_work_copy();
}

// Ends a split without touching the working copy. Empty names are skipped, so it can be called
// when no split is open or when only one of the two files was made.
void drop_split()
{
    painter_state& pt = painter();
    if (!pt.new_copy.empty()) remove_or_report(pt.new_copy);
    pt.new_copy.clear();
    if (!pt.block_file.empty()) remove_or_report(pt.block_file);
    pt.block_file.clear();
    state.split = false;
}

int split_for_edit() { return split_copy(true); }

// On success the split stays open, and the caller has to end it with drop_split or a write-back.
// The lines go into the model only after all of them passed the length check, so a failure leaves
// the model's lines as they were.
int load_block_lines()
{
    if (!split_copy(false)) return 0;
    std::vector<paint_line> lines =
        split_lines(std::string_view(state.copy).substr(state.block_from, state.block_to - state.block_from),
                    painter().utf8_source);
    for (const paint_line& l : lines)
        if (int(l.text.size()) > max_line_length) {
            paint_message("%s", message_text(SP_LINE_TOO_LONG));
            drop_split();
            return 0;
        }
    model().lines = std::move(lines);
    return 1;
}

// Returns -1 when the block could not be loaded, 0 when it did not parse, and otherwise 1, also
// when the painting ended without a write-back. A preview parses the block with fill_preview set,
// skips the canvas and drops the lines again.
int paint_block(bool preview)
{
    const size_t code_fields = model().code_fields.size();
    if (!load_block_lines()) return -1;
    parse().reporting = 1;
    cells().fill_preview = preview ? 1 : 0;
    const int parsed = parse_block();
    cells().fill_preview = 0;
    if (!parsed) {
        canvas().redraw = 1;
        drop_paint_run(code_fields);
        drop_split();
        parse().reporting = 0;
        return 0;
    }
    parse().reporting = 0;
    // The canvas result doubles as the write-back mode: below 1 nothing is written, 1 writes the
    // lines in their present order, and 2 or more sorts the statements as well.
    const int result = preview ? 0 : paint_canvas();
    if (result >= 1) {
        win_rec* w = wait_popup(SP_UPDATING_FILE);
        write_back_block(result);
        if (w) free_window(w);
        // After a write-back the present count is passed, so the code fields of this run are kept;
        // the other two exits go back to the count from before it.
        drop_paint_run(model().code_fields.size());
        return 1;
    }
    drop_paint_run(code_fields);
    drop_split();
    return 1;
}

void write_back_block(int mode)
{
    std::string block;
    bool lossy = false;
    // Sorting rebuilds the block from the lines' text, not from their original bytes. One line
    // marked lossy is therefore enough to leave the whole block unsorted, and it is written from
    // its own bytes with a message.
    for (const paint_line& l : model().lines) lossy = lossy || l.lossy;
    if (mode >= 2 && !lossy) {
        const std::string text = sorted_text(mode);
        block = painter().utf8_source ? platform::latin1_to_utf8(text) : text;
        // Lines the sort left where they were keep their bytes.
        std::vector<paint_line> sorted = split_lines(block, painter().utf8_source);
        if (sorted.size() == model().lines.size()) {
            std::string kept;
            for (size_t i = 0; i < sorted.size(); ++i)
                kept += sorted[i].text == model().lines[i].text ? join_lines({model().lines[i]}, painter().utf8_source)
                                                                 : sorted[i].original;
            block = kept;
        }
    } else {
        if (mode >= 2) paint_message("%s", compile_messages[69].text);
        block = block_bytes();
    }
    append_rest_of_copy(block);
}

void append_rest_of_copy(const std::string& block) { replace_work_copy(block); }

void print_block()
{
    if (!split_for_edit()) return;
    painter_state& pt = painter();
    // Printing writes nothing back, so the new copy made by the split is removed at once; the
    // block file is what gets printed.
    remove_or_report(pt.new_copy);
    pt.new_copy.clear();
    std::string bytes;
    if (platform::read_file(pt.block_file, bytes) != 0) {
        show_message_fmt("%s '%s' - %s %d", message_text(SP_CANT_OPEN), pt.block_file.c_str(),
                         message_text(SP_ERROR_WORD), errno);
        drop_split();
        return;
    }
    report_desc r;
    r.flags = rflag::text;
    if (open_report_output(r, message_text(SP_PRINT_TITLE)) != 0) {
        show_message_fmt("%s '%s'", message_text(SP_CANT_CREATE_SPOOL), r.spool_name.c_str());
        drop_split();
        return;
    }
    // Converted to one byte per character, so that the counting of columns below holds.
    const std::string text = pt.utf8_source ? platform::utf8_to_latin1(bytes) : bytes;
    size_t from = 0;
    while (from < text.size()) {
        size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(from, nl - from);
        from = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Long lines are cut into pieces of 199 characters: one of 450 prints as pieces from 0,
        // 199 and 398. The test for piece 0 lets an empty line through, so that it still takes up
        // a line on paper.
        for (size_t piece = 0; piece < line.size() || piece == 0; piece += 199) {
            if (r.depth > 0 && r.line > r.depth) end_report_page(r, 0);
            report_line& l = r.buffer();
            int col = 0;
            for (size_t i = piece; i < line.size() && i < piece + 199 && col < r.width; ++i) {
                // A tab becomes eight blanks wherever it stands, without regard to tab stops, and
                // stops early at the report's width.
                if (line[i] == '\t') {
                    for (int k = 0; k < 8 && col < r.width; ++k) l.text[size_t(col++)] = ' ';
                } else {
                    l.text[size_t(col++)] = line[i];
                }
            }
            flush_report_line(r);
            report_newlines(r, 1);
            if (line.size() <= piece + 199) break;
        }
    }
    const std::string name = r.spool_name;
    close_report(r);
    show_message_fmt("%s '%s' %s", message_text(SP_SPOOL_FILE), name.c_str(), message_text(SP_CREATED));
    drop_split();
}

// True when the file's bytes differ after the editor ran, so saving it unaltered counts as no
// change. A file that can't be read afterwards also gives false, which callers treat like an edit
// that changed nothing.
bool edit_file(const std::string& path)
{
    std::string before, after;
    platform::read_file(path, before);
    if (run_editor(path.c_str()) < 0) ack_message();
    if (platform::read_file(path, after) != 0) return false;
    return after != before;
}

void edit_externally()
{
    if (!split_for_edit()) return;
    canvas().redraw = 1;
    painter_state& pt = painter();
    if (!edit_file(pt.block_file)) {
        show_message_ack("     ");
        drop_split();
        return;
    }
    std::string block;
    if (platform::read_file(pt.block_file, block) != 0) {
        show_message_fmt("%s '%s'", message_text(SP_CANT_REOPEN_WORK_FILE), pt.block_file.c_str());
        painter_exit(-1);
    }
    // The write-back removes only the new copy, so the block file has to go here, after its text
    // was read.
    remove_or_report(pt.block_file);
    pt.block_file.clear();
    // The block keeps ending a line, so that the next block stays on its own.
    if (!block.empty() && block.back() != '\n' && state.block_to < state.copy.size()) block += '\n';
    // Must be set before the write-back, which looks at it to decide whether to parse the program
    // again.
    state.program_changed = true;
    append_rest_of_copy(block);
}

// With whole 0 the lines of one statement go through the editor and are put back into the block
// before it is parsed again; otherwise the model's lines are parsed as they stand. Returns 0 after
// a message when the edited text can't be used, and the block's lines are then unchanged.
int reload_block_lines(int whole, int end_line)
{
    painter_state& pt = painter();
    const std::string object = chooser().current_object;
    parse_state& p = parse();
    std::vector<paint_line>& lines = model().lines;
    if (whole == 0) {
        const int first = std::min<int>(p.stmt_line, int(lines.size()));
        const int last = std::max(first, std::min<int>(end_line, int(lines.size())));
        const std::string name = statement_file('3');
        const std::vector<paint_line> part(lines.begin() + first, lines.begin() + last);
        if (name.empty() || platform::create_exclusive(name, 0600) != 0 ||
            !write_whole(name, join_lines(part, pt.utf8_source))) {
            paint_message("%s '%s' -%s %d", message_text(SP_CANT_OPEN_TEMP), name.c_str(), message_text(SP_ERROR_WORD),
                          errno);
            ::unlink(name.c_str());
            return 0;
        }
        const bool changed = edit_file(name);
        std::string bytes;
        const bool read = platform::read_file(name, bytes) == 0;
        ::unlink(name.c_str());
        if (!changed) {
            p.reporting = 0;
            chooser().current_object = object;
            clear_message_line();
            return 1;
        }
        canvas().redraw = 1;
        if (!read) {
            paint_message("%s '%s'", message_text(SP_CANT_REOPEN_TEMP), name.c_str());
            return 0;
        }
        std::vector<paint_line> fresh = split_lines(bytes, pt.utf8_source);
        for (const paint_line& l : fresh) {
            if (l.lossy) {
                paint_message("%s", compile_messages[69].text);
                return 0;
            }
            if (int(l.text.size()) > max_line_length) {
                paint_message("%s", message_text(SP_LINE_TOO_LONG));
                return 0;
            }
        }
        // A last line without a newline still ends its line when more follow.
        if (!fresh.empty() && fresh.back().ending.empty() && last < int(lines.size())) {
            paint_line& l = fresh.back();
            // Takes the ending of the line before the edited part, so that a block with its own
            // kind of line ending keeps it. A plain newline serves when there is no such line or
            // it has no ending.
            l.ending = first > 0 ? lines[size_t(first - 1)].ending : "\n";
            if (l.ending.empty()) l.ending = "\n";
            l.changed = true;
        }
        std::vector<paint_line> rebuilt(lines.begin(), lines.begin() + first);
        rebuilt.insert(rebuilt.end(), fresh.begin(), fresh.end());
        rebuilt.insert(rebuilt.end(), lines.begin() + last, lines.end());
        // The blocks after this one start further down or up by the difference: three lines
        // replaced by five give 2, and a shift downwards by 2.
        const int delta = int(rebuilt.size()) - int(lines.size());
        lines = std::move(rebuilt);
        if (delta > 0) shift_block_lines(model().current, delta, 1);
        if (delta < 0) shift_block_lines(model().current, -delta, -1);
    }
    p.reporting = 2;
    // Boxes and code fields beyond these marks are cut off before the block is parsed again, so
    // that they don't pile up with each pass. The minimum keeps resize from adding empty boxes
    // when there are fewer.
    model().boxes.resize(std::min(model().boxes.size(), model().box_base));
    if (model().code_fields.size() > model().code_fields_after_pass)
        model().code_fields.resize(model().code_fields_after_pass);
    parse_block();
    p.reporting = 0;
    canvas().redraw = 1;
    // Parsing can move the chooser to another object, so the one noted on entry is put back.
    chooser().current_object = object;
    canvas().changed = true;
    if (whole == 0) {
        state.program_changed = true;
        clear_message_line();
    }
    return 1;
}

int save_undo_lines()
{
    // An edit that adds or removes lines moves the next block, so its start is noted along with
    // the lines. It is 0 when no block follows.
    state.undo_next_start = next_block_start();
    undo_lines = model().lines;
    state.undo_saved = true;
    canvas().undo_saved = true;
    return 1;
}

// Undoes once: the flags are cleared at the end, and a second call returns 0 until lines are saved
// again.
int restore_undo_lines()
{
    if (!state.undo_saved) return 0;
    const std::string object = chooser().current_object;
    canvas().redraw = 1;
    // Passes the saved start line itself with direction 0, where reload_block_lines passes a
    // number of lines with 1 or -1. With no block after this one there is nothing to move.
    if (next_block_start()) shift_block_lines(model().current, state.undo_next_start, 0);
    model().lines = undo_lines;
    parse().reporting = 2;
    model().boxes.resize(std::min(model().boxes.size(), model().box_base));
    if (model().code_fields.size() > model().code_fields_after_pass)
        model().code_fields.resize(model().code_fields_after_pass);
    parse_block();
    parse().reporting = 0;
    canvas().redraw = 1;
    chooser().current_object = object;
    canvas().changed = true;
    state.undo_saved = false;
    canvas().undo_saved = false;
    return 1;
}

}  // namespace quo
