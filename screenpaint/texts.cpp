// Display texts typed on the canvas (a new text becomes a display
// statement, a retyped one rewrites its literal) and the language
// translation of the canvas's texts, options, confirm prompt and help
// lines through the language files.
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "compiler/language_files.h"
#include "platform/env.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/commands.h"
#include "screenpaint/items.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/rewrite.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"
#include "screenpaint/status.h"
#include "screenpaint/texts.h"

namespace quo {

namespace {

int text_room = 0;

// Accepts a text that fits text_room, which text_dialog sets beforehand. For a longer one, an
// answer of 0 cuts it in place and returns -1, so with a room of 10 a text of 12 characters keeps
// its first 10; with another answer the long text is accepted whole.
int check_text_room(char* text)
{
    if (int(std::strlen(text)) <= text_room) return 0;
    if (painter_yes_no(0, SP_TEXT_TOO_LONG) == 0) {
        text[text_room] = 0;
        return -1;
    }
    return 0;
}

int text_dialog(int room, std::string& text)
{
    text_room = room;
    static const dialog_label labels[] = {{1, 1, 8, SP_TEXT_LABEL}};
    dialog_field fields[] = {{2, 0, 80, &text, check_text_room}};
    return run_dialog(7, 80, SP_INSERT_TEXT, labels, 1, fields, 1);
}

// Drops an opening quote and everything from the last quote of the same sort: 'Add' gives Add.
// When the opening quote is the only one, rfind returns 0 and just that character goes.
std::string without_quotes(const std::string& text)
{
    if (!text.empty() && (text[0] == '\'' || text[0] == '"')) {
        const size_t last = text.rfind(text[0]);
        return last > 0 ? text.substr(1, last - 1) : text.substr(1);
    }
    return text;
}

// The translation dialog: 0 unchanged or cancelled, 1 changed.
struct translation_values {
    std::string default_text, translation, local;
};

// Without QUOLANGUAGE no dialog appears and the result is 0. The type picks the title: 1 for
// canvas texts, 2 for field help, otherwise option help. The fields write straight into v, so a
// cancelled dialog can leave it altered and callers drop it on 0.
int translation_dialog(int type, translation_values& v)
{
    const std::string language = platform::env_or_empty("QUOLANGUAGE");
    if (language.empty()) return 0;
    const int name = language[0] == 'F' || language[0] == 'f' ? SP_FRENCH
                     : language[0] == 'G' || language[0] == 'g' ? SP_GERMAN
                                                                 : SP_OTHER;
    const int title = type == 1 ? SP_TRANSLATION_TITLE : type == 2 ? SP_FIELD_HELP_TITLE : SP_OPTION_HELP_TITLE;
    const dialog_label labels[] = {{1, 1, 30, SP_DEFAULT_LANGUAGE}, {3, 1, 30, SP_ENGLISH},
                                   {6, 1, 30, SP_OTHER_LANGUAGE},   {8, 1, 30, name},
                                   {11, 1, 30, SP_DICTIONARY_LABEL}, {13, 1, 18, SP_LOCAL_TEXT_LABEL}};
    const translation_values before = v;
    dialog_field fields[] = {{4, 0, 81, &v.default_text, nullptr, 0, nullptr, true},
                             {9, 0, 81, &v.translation},
                             {13, 20, 2, &v.local, check_yes_no}};
    if (run_dialog(16, 81, title, labels, 6, fields, 3) != 0) return 0;
    return v.translation != before.translation || v.local != before.local ? 1 : 0;
}

// Stores a translation in the language files: false when they cannot open.
bool store_translation(const std::string& text, const std::string& translation, char kind, bool local)
{
    if (open_lang_files() <= 0) {
        show_message_box(message_text(SP_NO_LANGUAGE_FILE));
        close_lang_files();
        return false;
    }
    lang_prog_entry(painter().dir_word.c_str(), painter().source_name.c_str());
    lang_add_text(text.c_str(), -1, kind);
    // Set between the two calls: switch_translation_mode reads this flag as a result of
    // lang_add_text, so a value set earlier could be lost.
    lang_files().own_translation = local;
    lang_set_translation(text.c_str(), -1, translation.c_str(), -1, kind);
    close_lang_files();
    return true;
}

// The text typed as a new display statement.
void insert_new_text(const std::string& text, bool right)
{
    paint_model& m = model();
    canvas_state& cv = canvas();
    const int index = take_free_slot(m.texts);
    if (index < 0) return;
    const block_rec& b = current_block();
    const int16_t section = b.is_procedure() ? item_flag::detail : item_flag::before;
    const int16_t seq = int16_t(next_seq(m.texts, section) - 1);
    const int length = int(text.size());
    // Columns in the source count from 1 at the window's edge, cv.col from 0 on the screen. With
    // window_col 0, the cursor at 9 and a text of 5 characters, a left coordinate gives 10; right
    // alignment gives first 5 and col 6, so that the text ends at the cursor.
    int col = cv.col - b.window_col + 1;
    int first = cv.col;
    if (right) {
        col = cv.col - b.window_col - length + 2;
        first = cv.col - length + 1;
        if (col < 1) {
            show_message_box(message_text(SP_USE_LEFT_COORDINATE));
            col = cv.col - b.window_col + 1;
            first = cv.col;
        }
    }
    const std::string literal = quoted_literal(text, '"');
    if (literal.empty()) {
        paint_message("%s", compile_messages[68].text);
        return;
    }
    text_entry& t = m.texts[size_t(index)];
    t.text = text;
    t.attributes = 0;
    t.seq = int16_t(seq + 1);
    t.flags = int16_t(item_flag::inserted | section);
    if (section == item_flag::before)
        goto_before_end();
    else
        position_detail_end();
    // The call above leaves the scanner at the end of the section; the new line goes in front of
    // the token found there, or after the last line when the source has ended.
    const int at = token_code() == tok::end ? line_count() : pscan().token_line;
    insert_line(at, "\tdisplay " + literal + " @" + std::to_string(cv.row - b.window_row + 1) + "," + std::to_string(col));
    parse_state& p = parse();
    p.stmt_line = at;
    // The tab takes column 0 of the inserted line, so the statement word stands at 1.
    p.stmt_col = 1;
    p.found_code = uint16_t(index | kind::text);
    p.section = section;
    place_item(cv.row + 1, first + 1, kind::text, index);
    cv.redraw = 1;
}

// The parts of a text that translation changes: a display text's, an
// option's or the confirm prompt's.
struct translatable {
    // These point into the model's tables, so they must not be used after a table has grown or
    // been reloaded.
    std::string* text;
    std::string* default_text;
    int16_t* state;
    int16_t* local;
    uint16_t* attributes;
};

// Kinds other than text and option get the confirm prompt, so the caller has to rule out blanks
// and fields. The prompt's default text is kept in saved_prompt.
translatable translatable_of(uint16_t k, int index)
{
    paint_model& m = model();
    if (k == kind::text) {
        text_entry& t = m.texts[size_t(index)];
        return {&t.text, &t.default_text, &t.translation_state, &t.local_text, &t.attributes};
    }
    if (k == kind::option) {
        option_entry& o = m.options[size_t(index)];
        return {&o.text, &o.default_text, &o.translation_state, &o.local_text, &o.attributes};
    }
    confirm_state& c = m.confirm;
    return {&c.prompt, &c.saved_prompt, &c.translation_state, &c.local_text, &c.attributes};
}

}  // namespace

// Edits the text under the cursor, or takes a new one where the cell holds no text or existing is
// 0. An emptied text deletes the item. The source line is rewritten first, and the entry and the
// cell map follow only if that succeeded. Returns -1 for a cancelled or unchanged text.
int edit_display_text(int existing)
{
    canvas_state& cv = canvas();
    const uint16_t cell = cells().paint_map[cv.row][cv.col];
    const int index = index_of(cell);
    const uint16_t k = kind_of(cell);
    const int room = room_at(cv.row, cv.col, cell);
    if (existing && k == kind::text) find_statement(index, lookup::text);
    std::string text = k == kind::text ? model().texts[size_t(index)].text : std::string();
    const std::string before = text;
    int result = text_dialog(room, text);
    if (result != 0 || text == before) {
        result = -1;
    } else if (!existing || k != kind::text) {
        if (!text.empty()) {
            bool right = false;
            if (ends_with_colon(text))
                right = painter_yes_no(0, SP_RIGHT_COORDINATE) == 0;
            insert_new_text(text, right);
        }
    } else if (text.empty()) {
        delete_text_or_option_at_cursor();
    } else {
        text_entry& t = model().texts[size_t(index)];
        const int line = parse().stmt_line, col = parse().stmt_col;
        const int old_length = int(t.text.size());
        if (replace_item_text(line, col, text)) {
            t.text = text;
            int start = cv.col;
            const uint16_t code = uint16_t(kind::text | index);
            while (start > 0 && cells().paint_map[cv.row][start - 1] == code) --start;
            for (int x = start; x <= cv.last_col && cells().paint_map[cv.row][x] == code; ++x) cells().paint_map[cv.row][x] = 0;
            remove_item_at(cv.row, cv.col);
            if (ends_with_colon(text)) {
                // Keeps the right end in place: "Name:" at 10 changed to "Surname:" moves to 10 +
                // 5 - 8 = 7. From 2 it would come to -1, so the text keeps its start and a message
                // is shown.
                const int moved = start + old_length - int(text.size());
                if (moved < 0) {
                    show_message_box(message_text(SP_SAME_START));
                } else if (moved != start) {
                    parse().found_code = 0;
                    if (find_statement(index, lookup::text)) move_statement(parse().stmt_line, parse().stmt_col, cv.row, moved);
                    start = moved;
                }
            }
            place_item(cv.row + 1, start + 1, kind::text, index);
            cv.redraw = 1;
        }
    }
    parse().found_code = 0;
    cv.status_reshow = true;
    cv.changed = true;
    cv.kind_under_cursor = kind::text;
    return result;
}

// State 1 means that text holds the translation and default_text the wording of the source; in
// state 0 text is still that wording. The dialog is filled accordingly, and a stored translation
// moves the item to state 1.
void translate_text()
{
    canvas_state& cv = canvas();
    const uint16_t cell = cells().paint_map[cv.row][cv.col];
    const uint16_t k = kind_of(cell);
    const int index = index_of(cell);
    const translatable t = translatable_of(k, index);
    std::string* text = t.text;
    std::string* default_text = t.default_text;
    int16_t* state = t.state;
    int16_t* local = t.local;
    uint16_t* attributes = t.attributes;
    translation_values v;
    v.local = *local ? "Y" : "N";
    if (*state == 1) {
        v.default_text = *default_text;
        v.translation = *text;
    } else {
        v.default_text = k == kind::option ? without_quotes(*text) : *text;
        *state = 0;
    }
    if (!translation_dialog(1, v)) return;
    *local = v.local == "Y" ? 1 : 0;
    // The language files know a text without its quotes, under 'O' for options and 'D' for the
    // rest, while the option table keeps the quotes.
    const std::string base = k == kind::option ? without_quotes(v.default_text) : v.default_text;
    if (!store_translation(base, v.translation, k == kind::option ? 'O' : 'D', *local)) {
        if (k == kind::option) return;
    }
    *default_text = *state == 1 ? *default_text : *text;
    *text = k == kind::option ? quoted_literal(v.translation, '\'') : v.translation;
    *state = 1;
    *attributes = k == kind::option ? 0x800 : 0x010;
    cv.show_attributes = true;
    cv.redraw = 1;
}

namespace {

// The help line found serves both as the default text shown and as the key, stored under 'H'. A
// lookup result of 0 or less ends it without a dialog.
void translate_help(bool field)
{
    std::string line, translation;
    const int found = field ? field_help_line(line, translation) : option_help_line(line, translation);
    if (found <= 0) return;
    translation_values v;
    v.default_text = line;
    v.translation = translation;
    v.local = lang_files().own_translation ? "Y" : "N";
    if (!translation_dialog(field ? 2 : 3, v)) return;
    store_translation(line, v.translation, 'H', v.local == "Y");
}

}  // namespace

void translate_field_help() { translate_help(true); }
void translate_option_help() { translate_help(false); }

// Applies the mode that the caller has already set in translation_mode: true swaps translations
// in, false puts the source wording back. It finds the items by walking the cell map rather than
// the tables, so items off the canvas are not touched. Returns -1 if the language files cannot
// open.
int switch_translation_mode()
{
    canvas_state& cv = canvas();
    const int16_t row = cv.row, col = cv.col;
    const uint16_t kept_kind = cv.kind_under_cursor;
    const bool entering = cv.translation_mode;
    bool opened = false;
    for (int r = 0; r <= cv.last_row; ++r)
        for (int c = 0; c <= cv.last_col;) {
            const uint16_t cell = cells().paint_map[r][c];
            // A run of equal cells is one item's stretch on this row, so it is handled once
            // instead of cell by cell.
            int e = c + 1;
            while (e <= cv.last_col && cells().paint_map[r][e] == cell) ++e;
            const uint16_t k = kind_of(cell);
            const int index = index_of(cell);
            c = e;
            if (k != kind::text && k != kind::option && k != kind::confirm) continue;
            const translatable t = translatable_of(k, index);
            std::string* text = t.text;
            std::string* default_text = t.default_text;
            int16_t* state = t.state;
            int16_t* local = t.local;
            uint16_t* attributes = t.attributes;
            if (!entering) {
                // An item in state 0 still shows its own text, so just its attributes are reset.
                if (*state != 0) *text = *default_text;
                *state = 0;
                *attributes = k == kind::option ? 0x800 : 0x010;
                continue;
            }
            // Skips items already translated; a second pass would take the translation for the
            // source wording and overwrite default_text with it.
            if (*state != 0) continue;
            // The files are opened at the first item that needs them, so a canvas without texts
            // causes no message. On failure translation_mode is taken back.
            if (!opened) {
                if (open_lang_files() <= 0) {
                    show_message_box(message_text(SP_NO_LANGUAGE_FILE));
                    cv.translation_mode = false;
                    cv.row = row;
                    cv.col = col;
                    cv.kind_under_cursor = kept_kind;
                    close_lang_files();
                    return -1;
                }
                opened = true;
                lang_prog_entry(painter().dir_word.c_str(), painter().source_name.c_str());
            }
            const std::string base = k == kind::option ? without_quotes(*text) : *text;
            const std::string shown = lang_add_text(base.c_str(), -1, k == kind::option ? 'O' : 'D');
            *local = lang_files().own_translation ? 1 : 0;
            // With a translation the source wording moves to default_text for the way back;
            // without one the item stays in state 0 and gets 0x100 as its mark.
            if (lang_files().translated) {
                *default_text = *text;
                *text = k == kind::option ? quoted_literal(shown, '\'') : shown;
                *state = 1;
                if (k == kind::option) *attributes = 0x800;
            } else {
                *attributes = 0x100;
            }
            cv.show_attributes = true;
        }
    if (opened) close_lang_files();
    if (!entering) cv.show_attributes = false;
    cv.row = row;
    cv.col = col;
    cv.kind_under_cursor = kept_kind;
    return 0;
}

void leave_translation_view()
{
    canvas_state& cv = canvas();
    if (!cv.translation_mode) return;
    // Cleared first, because switch_translation_mode reads the flag as the mode to apply.
    cv.translation_mode = false;
    switch_translation_mode();
    cv.redraw = 1;
}

}  // namespace quo
