#include "base/messages.h"

#include "base/settings.h"
#include "platform/env.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace quo {

namespace {

#include "base/message_tables.inc"

enum class language_flag { undecided, none, set };

// Longest text of an unknown number: "-2147483648: No Text!".
constexpr size_t unknown_text_size = 32;

// Lines of translation files are read as at most 511 characters.
constexpr size_t line_size = 512;

struct message_state {
    language_flag language = language_flag::undecided;
    std::string prefix;  // shared root + "nls/" + language + "/"
    std::span<msg_entry> program_table{engine_messages};
    // Texts read from translation files, and the texts of unknown numbers:
    // callers keep the pointers, so they live to the end of the process.
    std::vector<std::unique_ptr<char[]>> translations;
    std::vector<std::unique_ptr<char[]>> unknown_texts;
    // The text of an unknown number when no memory is left for a copy.
    std::array<char, unknown_text_size> unknown_work{};
};
message_state state;

void decide_language()
{
    const std::string language = platform::env_or_empty("QUOLANGUAGE");
    if (language.empty()) {
        state.language = language_flag::none;
        return;
    }
    state.language = language_flag::set;
    state.prefix = found_roots().shared_root + "nls/" + language + "/";
}

msg_entry* find_entry(std::span<msg_entry> table, int number)
{
    for (msg_entry& e : table)
        if (e.number == number) return &e;
    return nullptr;
}

std::span<msg_entry> table_of(int number)
{
    return number >= 10000 ? state.program_table : std::span<msg_entry>(shared_messages);
}

bool has_translation(const msg_entry& e) { return e.translated && *e.translated; }

// The translation of an entry from its line: the quoted text, or the default
// text when the line has none or an empty one.
void set_translation(msg_entry& e, const char* line)
{
    const std::optional<std::string> text = parse_msg_quoted(line);
    if (!text || text->empty()) {
        e.translated = e.default_text;
        return;
    }
    auto copy = std::make_unique<char[]>(text->size() + 1);
    std::memcpy(copy.get(), text->c_str(), text->size() + 1);
    e.translated = copy.get();
    state.translations.push_back(std::move(copy));
}

// A new copy on every call: nothing is remembered of a number that stands
// in neither table, and the caller may keep the text as long as any other.
const char* unknown_text(int number)
{
    std::snprintf(state.unknown_work.data(), state.unknown_work.size(), "%d: No Text!", number);
    try {
        auto copy = std::make_unique<char[]>(unknown_text_size);
        std::memcpy(copy.get(), state.unknown_work.data(), unknown_text_size);
        state.unknown_texts.push_back(std::move(copy));
        return state.unknown_texts.back().get();
    } catch (const std::bad_alloc&) {
        return state.unknown_work.data();
    }
}

}  // namespace

std::span<msg_entry> shared_message_table() { return shared_messages; }

std::span<msg_entry> engine_message_table() { return engine_messages; }

void use_program_messages(std::span<msg_entry> table) { state.program_table = table; }

const char* message_text(int number)
{
    if (number <= 0) return "";
    if (state.language == language_flag::undecided) decide_language();
    msg_entry* e = find_entry(table_of(number), number);
    if (!e) return unknown_text(number);
    if (!e->translated) {
        if (state.language == language_flag::set) load_msg_text(number);
        if (!e->translated) e->translated = e->default_text;
    }
    return e->translated;
}

void load_msg_text(int number) { read_lang_msgs(number, table_of(number)); }

void read_lang_msgs(int number, std::span<msg_entry> table)
{
    if (state.language == language_flag::undecided) decide_language();
    if (state.language != language_flag::set) return;
    msg_entry* wanted = find_entry(table, number);
    if (!wanted || has_translation(*wanted)) return;

    const std::string path = state.prefix + std::to_string(number / 1000) + "999.txt";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return;

    // Seek the wanted number's line, then fill the later lines' entries that
    // are still empty: the first message used of a file usually takes in the
    // rest of it.
    bool seeking = true;
    char line[line_size];
    while (std::fgets(line, sizeof line, f)) {
        const int n = parse_msg_number(line);
        if (n < 0) continue;
        if (seeking) {
            if (n == number) {
                set_translation(*wanted, line);
                seeking = false;
            }
            continue;
        }
        msg_entry* e = find_entry(table, n);
        if (e && !has_translation(*e)) set_translation(*e, line);
    }
    if (seeking) wanted->translated = wanted->default_text;
    std::fclose(f);
}

int parse_msg_number(const char* line)
{
    size_t i = 0;
    while (i < line_size - 1 && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line_size - 1 || !std::isdigit(static_cast<unsigned char>(line[i]))) return -1;
    // Only the first 10 digits count.
    long long value = 0;
    for (int digits = 0; digits < 10 && std::isdigit(static_cast<unsigned char>(line[i])); ++digits, ++i)
        value = value * 10 + (line[i] - '0');
    return value > INT_MAX ? -1 : static_cast<int>(value);
}

std::optional<std::string> parse_msg_quoted(const char* line)
{
    size_t i = 0;
    while (i < line_size && line[i] && line[i] != '\n' && line[i] != '"') ++i;
    if (i >= line_size || line[i] != '"') return std::nullopt;

    // \" gives " and \\ gives \; the backslash of an escape never starts a
    // second one, and any other backslash stays.
    std::string text;
    bool plain_backslash = false;
    for (const char* p = line + i + 1; *p && *p != '\n'; ++p) {
        if (text.size() >= line_size - 1) return std::nullopt;  // no room left for the closing quote
        const char c = *p;
        if ((c == '"' || c == '\\') && plain_backslash) {
            text.back() = c;
            plain_backslash = false;
            continue;
        }
        if (c == '"') return text;
        text += c;
        plain_backslash = c == '\\';
    }
    return std::nullopt;
}

void reset_messages()
{
    for (msg_entry& e : shared_messages) e.translated = nullptr;
    for (msg_entry& e : engine_messages) e.translated = nullptr;
    for (msg_entry& e : state.program_table) e.translated = nullptr;
    state = message_state();
}

}  // namespace quo
