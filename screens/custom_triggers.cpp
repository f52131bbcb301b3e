// Customisation triggers and the launch of the customisation tool.
#include "screens/custom_triggers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/optable/optable.h"
#include "base/paths_temp.h"
#include "base/pictures.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/hooks.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/values/field_format.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry_store.h"
#include "screens/customisation.h"
#include "screens/grid_export.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

// Keys are lower-case extensions with their dot. Failed lookups are kept as well, until
// reset_custom_triggers empties the map.
struct trigger_state {
    // Per extension: the desktop's program for its documents ("" none).
    std::map<std::string, std::string> document_programs;
};
trigger_state& triggers()
{
    static trigger_state s;
    return s;
}

// The limits for a finished command in build_trigger_command. The bytes include one terminator per
// word; the null pointer that ends the argument list is not counted as a word.
constexpr int max_words = 99;
constexpr size_t word_bytes = 5000;

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A field's text without the blanks at its end, at most length bytes.
std::string text_without_trailing_blanks(const char* text, int length)
{
    // A NUL ends the text before blanks are cut, so the length may be that of a whole field
    // buffer: "AB", two blanks and a NUL give "AB".
    size_t n = 0;
    while (n < size_t(length) && text[n]) ++n;
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, n);
}

// The current value of a named field as a trigger word: a number right in
// 20 characters, a date, time or text as shown; trailing blanks cut.
std::string field_word(const named_field& nf)
{
    const uint8_t* f = code_at(nf.field, op_field::size);
    // A field with no value offset that is not local has no storage to read, so it gives an empty
    // word.
    if (u24_at(f, op_field::value) == 0 && s16_at(f, op_field::origin) != op_field::origin_local) return "";
    const uint16_t tw = u16_at(f, op_field::type_word);
    const char kind = char(f[op_field::type_letter]);
    // rs().subscript is put back after the address is worked out, so building a command leaves the
    // running program's subscript as it was. The element is chosen from nf.subscript instead.
    const int16_t saved = rs().subscript;
    const uint8_t* place = field_address(nf.field, nf.object, 0);
    // Subscripts count from 1: number 3 with elements of 10 bytes lies 20 bytes on, while 0 and 1
    // both mean the first.
    if (nf.subscript > 1) place += size_t(nf.subscript - 1) * u16_at(f, op_field::element_size);
    rs().subscript = saved;
    std::string out;
    if (is_numeric_type(tw)) {
        char buf[128];
        const int n = format_field(buf, place, tw, kind);
        std::string v(buf, size_t(n));
        // Numbers of other kinds lose their leading blanks and are set right again in 20
        // characters, so 42 gets 18 blanks before it. A longer number is kept whole.
        if (kind != 'D' && kind != 'T' && kind != 'J' && kind != 'L') {
            size_t from = v.find_first_not_of(' ');
            v = from == std::string::npos ? "" : v.substr(from);
            if (v.size() < 20) v = std::string(20 - v.size(), ' ') + v;
        }
        out = v;
    } else {
        // For text the type word is the length in bytes, and an earlier NUL ends it.
        out.assign(reinterpret_cast<const char*>(place), tw);
        const size_t nul = out.find('\0');
        if (nul != std::string::npos) out.resize(nul);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The words of a run text: split at blanks and tabs, a quoted part taken
// without its quotes; quoted marks which words had a quote.
void split_run_text(const std::string& text, std::vector<std::string>& words, std::vector<bool>& quoted)
{
    // Quotes may start inside a word and do not end it: run "a b"c d gives the words run, a bc and
    // d, with only the second marked. An unclosed quote reaches to the end of the text, and an
    // empty pair gives an empty word.
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string word;
        bool had_quote = false;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
            if (text[i] == '"' || text[i] == '\'') {
                const char q = text[i++];
                had_quote = true;
                while (i < text.size() && text[i] != q) word += text[i++];
                if (i < text.size()) ++i;
            } else {
                word += text[i++];
            }
        }
        words.push_back(word);
        quoted.push_back(had_quote);
    }
}

// The parts are joined without a separator, so the install root has to end in a slash.
std::string install_program(const char* name) { return found_roots().install_root + name; }

// A file along PATH.
std::string on_path(const std::string& name)
{
    // A name with a slash is not searched for; it is checked as it stands.
    if (name.find('/') != std::string::npos) return platform::is_executable_file(name) ? name : "";
    const std::string path = platform::env_or_empty("PATH");
    size_t from = 0;
    // The comparison includes the end of the string, so that an empty last part, as in "/bin:", is
    // still visited. An empty part means the current directory, and so does an unset PATH.
    while (from <= path.size()) {
        size_t colon = path.find(':', from);
        if (colon == std::string::npos) colon = path.size();
        std::string dir = path.substr(from, colon - from);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + name;
        if (platform::is_executable_file(candidate)) return candidate;
        from = colon + 1;
    }
    return "";
}

// The first line a program writes, "" when it cannot be run.
std::string first_output_line(const std::vector<std::string>& argv)
{
    const std::string program = on_path(argv[0]);
    if (program.empty()) return "";
    std::vector<const char*> v;
    for (const std::string& a : argv) v.push_back(a.c_str());
    v.push_back(nullptr);
    int fd = -1;
    const int pid = platform::spawn_process_output(program.c_str(), v.data(), nullptr, &fd);
    if (pid < 0) return "";
    std::string out;
    char buf[512];
    // Output is read to its end before the wait, since a child that fills the pipe would otherwise
    // block while it is waited for. Reads interrupted by a signal are repeated.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) out.append(buf, size_t(n));
    ::close(fd);
    int status = 0;
    while (platform::wait_process(pid, &status, -1) < 0 && errno == EINTR) {
    }
    // Output of a program that failed or was killed is not used.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    const size_t nl = out.find_first_of("\r\n");
    return nl == std::string::npos ? out : out.substr(0, nl);
}

std::string extension_of(const std::string& word)
{
    // The dot has to lie after the last slash or backslash: "a.d/prog" has no extension,
    // "docs\x.PDF" has ".PDF". The dot is kept and the case is unchanged.
    const size_t dot = word.rfind('.');
    const size_t slash = word.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return word.substr(dot);
}

// A new empty private file for a 4GL trigger's answer.
std::string make_return_file()
{
    std::string name = get_temp_dir();
    if (!name.empty() && name.back() != '/') name += '/';
    name += "PCSXXXXXX";
    // mkstemp writes the final name over the X characters and creates the file, so the name is
    // taken from then on. The descriptor is closed because the trigger program opens the file by
    // name; deleting it is the caller's job.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return "";
    ::close(fd);
    return name;
}

// Puts a 4GL trigger's answer into the field's text and its accept entry.
void take_returned_line(const custom_screen* group, uint32_t point, const std::string& name, int tag,
                        const std::string& file, char* field_text, int length)
{
    // Only the first line counts, from at most 511 bytes, cut to the field's length. An unreadable
    // file leaves the field alone, while an empty one blanks it.
    std::string bytes;
    if (platform::read_file(file, bytes) != 0) return;
    bytes.resize(std::min<size_t>(bytes.size(), 511));
    // The length 3 is given so that the NUL belongs to the set; without it the string would end
    // after the line feed.
    size_t end = bytes.find_first_of(std::string("\r\n\0", 3));
    if (end == std::string::npos) end = bytes.size();
    const size_t n = std::min<size_t>(end, size_t(length));
    std::memcpy(field_text, bytes.data(), n);
    // At the display point the text is ended by a NUL when shorter than the field, and no accept
    // entry is touched.
    if (point == custom_flag::display) {
        if (n < size_t(length)) field_text[n] = 0;
        return;
    }
    // At the other points the rest is filled with blanks: "12" in a field of 5 becomes "12" and
    // three blanks, and the accept entry gets the same padded text.
    std::memset(field_text + n, ' ', size_t(length) - n);
    custom_entry* accept = nullptr;
    if (group)
        for (const auto& e : group->entries)
            if (e->kind == custom_kind::accept && e->name == name && e->tag == uint16_t(tag)) {
                accept = e.get();
                break;
            }
    if (!accept) return;
    const std::string line(field_text, size_t(length));
    // Before the accept, the answer becomes the entry's default and the mark for a default taken
    // from a field is cleared. Later points store it as the returned value. Both stay in the
    // customisation's entry after the trigger has ended.
    if (point == custom_flag::before_accept) {
        accept->default_text = line;
        accept->has_default = true;
        accept->flags &= ~custom_flag::default_field;
    } else {
        accept->returned_value = line;
        accept->has_returned_value = true;
    }
}

int run_words(const std::vector<std::string>& words)
{
    // The pointers refer to the strings in words, which must stay unchanged until the command has
    // run.
    std::vector<const char*> v;
    for (const std::string& w : words) v.push_back(w.c_str());
    v.push_back(nullptr);
    return run_screen_command(v.data());
}

// The names of the modes a screen's mode bar shows: every mode when the
// unit prompts for a search, else those that are not only moves; modes the
// customisation added are left out.
std::string shown_mode_names(const activation* a)
{
    const uint8_t* u = code_at(a->unit, proc_header::size);
    const bool all = (u16_at(u, proc_header::unit_flags) & 0x0800) != 0;
    constexpr uint16_t moves = mode_flag::show | mode_flag::next | mode_flag::prev | mode_flag::next_scr |
                               mode_flag::prev_scr;
    std::string names;
    const screen_act* s = find_screen_of(a);
    for (const mode_entry* m = s ? s->modes : nullptr; m; m = m->next) {
        if (m->customised || m->name.empty()) continue;
        if (!all && (m->flags & moves)) continue;
        if (!names.empty()) names += ',';
        names += m->name;
    }
    return names;
}

// Stage 0 has to come first for an activation, as it stores the group that the later stages use.
// Stage 1 runs the load trigger and other stages the exit trigger, both without looking at the
// result.
void custom_unit(activation* a, int stage)
{
    if (!a) return;
    if (stage == 0) {
        // Every call of a unit comes here: the name is looked up only in a
        // program that has a customisation.
        a->custom_group = customisation_of(a->program)
                              ? find_custom_screen(a->program, code_text(u24_at(code_at(a->unit, proc_header::size), proc_header::name)))
                              : nullptr;
        return;
    }
    const custom_screen* group = static_cast<const custom_screen*>(a->custom_group);
    if (!group) return;
    run_trigger(group, stage == 1 ? custom_flag::screen_load : custom_flag::screen_exit, "", "", 0, nullptr, 0);
}

}  // namespace

// Gives the number run_trigger judges by: a negative wait status counts as 0, an exit code is
// passed on, and a program ended by a signal counts as 1.
int trigger_status(int wait_status)
{
    if (wait_status < 0) return 0;
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    return 1;
}

// Screen load and exit take the group's first trigger for the point. Other points try the tag,
// then the name, then the original text, each over all entries, so a tag match late in the list
// goes before an earlier name match.
custom_entry* find_trigger(const custom_screen* group, uint32_t point, const std::string& name,
                           const std::string& orig_text, int tag)
{
    if (!group) return nullptr;
    auto first = [&](auto&& match) -> custom_entry* {
        for (const auto& e : group->entries)
            if (e->kind == custom_kind::trigger && (e->flags & custom_flag::trigger_points) == point && match(*e))
                return e.get();
        return nullptr;
    };
    custom_entry* t = nullptr;
    if (point == custom_flag::screen_load || point == custom_flag::screen_exit) {
        t = first([](const custom_entry&) { return true; });
    } else {
        if (tag) t = first([&](const custom_entry& e) { return e.tag == uint16_t(tag); });
        if (!t && !name.empty()) t = first([&](const custom_entry& e) { return e.name == name; });
        if (!t && !orig_text.empty()) t = first([&](const custom_entry& e) { return e.orig_text == orig_text; });
    }
    // An entry with nothing to run gives null, and no weaker match is tried in its place, so such
    // an entry hides the others.
    return t && !t->run.empty() ? t : nullptr;
}

// Puts the words in a fixed order: for a 4GL trigger the runner with its options, then the run
// text's words, the field's text, and last the program's own arguments. Returns -1 after a message
// when no usable command results; words may then be partly filled.
int build_trigger_command(std::vector<std::string>& words, const std::string& run_text, const char* field_text,
                          int length, uint32_t flags, const std::string& return_file)
{
    words.clear();
    if (flags & custom_flag::quolan) {
        words.push_back(install_program("bin/quospl"));
        if (options().batch_mode) words.push_back("-b");
        // The runner is told the return file only where there is a field text to put the answer
        // into.
        if (field_text) {
            words.push_back("-p");
            words.push_back(return_file);
        }
    }
    std::vector<std::string> parts;
    std::vector<bool> quoted;
    split_run_text(run_text, parts, quoted);
    for (size_t i = 0; i < parts.size(); ++i) {
        // The first word and quoted words are taken literally; the others are field names and are
        // replaced by the current values. For prog "code" code, the second word stays code and the
        // third becomes the field's value.
        if (i == 0 || quoted[i]) {
            words.push_back(parts[i]);
            continue;
        }
        const std::string reference = lower(parts[i]);
        const named_field nf = find_field_by_name(reference);
        if (!nf.field) {
            show_message_ack("%s %s", message_text(MSG_UNKNOWN_OVERRIDE_FIELD), reference.c_str());
            return -1;
        }
        words.push_back(field_word(nf));
    }
    // The field's text is added even when it is empty, so the words after it keep their places.
    if (field_text) words.push_back(text_without_trailing_blanks(field_text, length));
    // The first element of argv is left out, so only the arguments follow -params; without
    // arguments the option is left out too.
    if ((flags & custom_flag::quolan) && rs().top && rs().top->argv.size() > 1) {
        words.push_back("-params");
        words.insert(words.end(), rs().top->argv.begin() + 1, rs().top->argv.end());
    }
    // Each word costs its length plus a terminator. 99 words and 5000 bytes still pass; one more
    // of either is refused.
    size_t bytes = 0;
    for (const std::string& w : words) bytes += w.size() + 1;
    if (words.size() > size_t(max_words) || bytes > word_bytes) {
        show_message_ack("%s", message_text(MSG_TRIGGER_PARAMETERS_TOO_LARGE));
        return -1;
    }
    return 0;
}

std::string document_open_command(const std::string& extension, const std::string& document)
{
    const std::string key = lower(extension);
    auto& cache = triggers().document_programs;
    // A known extension is answered from the map, an empty result included, so the desktop is
    // asked and the message shown once per extension.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::string program;
    if (!key.empty()) {
        // Two steps: the document's type is asked for first, then the program registered for that
        // type. The first document of an extension thus decides for the later ones.
        const std::string type = first_output_line({"xdg-mime", "query", "filetype", document});
        if (!type.empty()) program = first_output_line({"xdg-mime", "query", "default", type});
    }
    cache[key] = program;
    if (program.empty()) show_message_ack("%s %s", message_text(MSG_TRIGGER_EXTENSION_UNKNOWN), extension.c_str());
    return program;
}

int build_document_command(const std::string& extension, std::vector<std::string>& words)
{
    // The program found serves only as proof that the type can be opened. The words after the
    // first are dropped.
    if (words.empty() || document_open_command(extension, words[0]).empty()) return -1;
    // The desktop's opener takes the one document; it starts the program
    // registered for its type.
    words = {"xdg-open", words[0]};
    return 0;
}

// Returns -1 when the trigger refuses and 0 in other cases, including no trigger, a command that
// could not be built and one that could not be started. field_text may be null; otherwise it must
// have room for length bytes, as an answer is written into it.
int run_trigger(const custom_screen* group, uint32_t point, const std::string& name, const std::string& orig_text,
                int tag, char* field_text, int length)
{
    const custom_entry* t = find_trigger(group, point, name, orig_text, tag);
    if (!t) return 0;
    uint32_t flags = t->flags;
    const std::string return_file = (flags & custom_flag::quolan) && field_text ? make_return_file() : "";
    // Without a file for the answer a 4GL trigger on a field is not run.
    if ((flags & custom_flag::quolan) && field_text && return_file.empty()) return 0;
    // Deletes the return file on every way out of the function. It holds a reference to
    // return_file, which is declared earlier and so outlives it.
    struct remove_file {
        const std::string& name;
        ~remove_file()
        {
            if (!name.empty()) ::unlink(name.c_str());
        }
    } removed{return_file};

    std::vector<std::string> words;
    if (build_trigger_command(words, t->run, field_text, length, flags, return_file) != 0 || words.empty()) return 0;
    std::string extension;
    // Only a trigger without the command, 4GL or export flag is examined. If its first word is an
    // .exe or an executable that can be found, the flags are changed in the local copy and the
    // stored entry stays as it was.
    if (!(flags & (custom_flag::command | custom_flag::quolan | custom_flag::export_grid))) {
        // A windows trigger that names a program runs it as a command.
        extension = extension_of(words[0]);
        if (lower(extension) == ".exe" || !on_path(words[0]).empty() ||
            (words[0].find('/') != std::string::npos && platform::is_executable_file(words[0])))
            flags = (flags & ~custom_flag::windows) | custom_flag::command;
    }
    int result = 0;
    // The export runs only at the confirmed point; at other points the trigger does nothing, and
    // it cannot refuse.
    if (flags & custom_flag::export_grid) {
        if (point == custom_flag::confirmed) export_data_grid(-48, &words);
        return 0;
    } else if (flags & custom_flag::quolan) {
        const int status = run_words(words);
        if (status < 0) return 0;
        // The answer is taken only after exit code 0. With another code the field keeps its text
        // and the code decides the result below.
        if (status == 0 && field_text) take_returned_line(group, point, name, tag, return_file, field_text, length);
        result = trigger_status(status);
    } else if (flags & custom_flag::windows) {
        if (build_document_command(extension, words) != 0) return 0;
        result = trigger_status(run_words(words));
    } else {
        result = trigger_status(run_words(words));
    }
    // Exit code 2 gives -1, unless the trigger is marked as having no result.
    if ((flags & custom_flag::no_result) || result <= 0) return 0;
    return -1;
}

// Finds the field and subscript in the block of the op's kind and runs the trigger under the
// field's name. Only an ACCEPT can bring a tag; check boxes and radio buttons are matched by name.
int run_field_trigger(const custom_screen* group, uint32_t accept_op, uint32_t point, char* field_text, int length)
{
    if (!group || !accept_op) return 0;
    const uint8_t* op = op_at(accept_op);
    uint32_t field = 0, subscript = 0;
    int tag = 0;
    const uint32_t block = u24_at(op, op_args::accept::block);
    switch (op[op_record::opcode]) {
    case op_accept: {
        const uint32_t length_stored = std::min<uint32_t>(u16_at(op, op_args::accept::block_length), accept_block::size);
        // The lookup covers at least min_size bytes, so the field and subscript can be read from a
        // short block.
        const uint8_t* b = code_at(block, std::max<uint32_t>(length_stored, accept_block::min_size));
        field = u24_at(b, accept_block::field);
        subscript = u24_at(b, accept_block::subscript);
        // The tag is read only if the stored block reaches past its two bytes; in a shorter one it
        // stays 0, which find_trigger takes as no tag.
        if (length_stored >= uint32_t(accept_block::tag + 2)) tag = u16_at(b, accept_block::tag);
        break;
    }
    case op_check_box:
        field = u24_at(code_at(block, check_box_block::size), check_box_block::field);
        subscript = u24_at(code_at(block, check_box_block::size), check_box_block::subscript);
        break;
    case op_radio_button: {
        // The field comes from the group, so the buttons of one RADIO-BUTTON lead to the same
        // trigger.
        const uint8_t* g = code_at(u24_at(op, op_args::accept::radio_group), radio_block::size);
        field = u24_at(g, radio_block::field);
        subscript = u24_at(g, radio_block::subscript);
        break;
    }
    default: return 0;
    }
    if (!field) return 0;
    return run_trigger(group, point, field_ref_name(field, subscript), "", tag, field_text, length);
}

int run_option_trigger(const custom_screen* group, uint32_t option_block_offset, uint32_t point)
{
    if (!group || !option_block_offset) return 0;
    // The size asked for ends right after the three-byte text reference, the only part needed
    // here.
    const uint32_t chain = u24_at(code_at(option_block_offset, option_block::text + 3), option_block::text);
    std::string name, text;
    if (chain) {
        const uint8_t* op = op_at(chain);
        // A text that is just one field is matched by that field's name. Anything else is matched
        // by its literal text, which find_trigger compares with the entry's original text.
        if (op[op_record::opcode] == op_push_field && u24_at(op, op_record::next) == 0)
            name = field_ref_name(u24_at(op, op_args::push_field::field), u24_at(op, op_args::push_field::subscript));
        else
            text = literal_text_of(chain, 511);
    }
    return run_trigger(group, point, name, text, 0, nullptr, 0);
}

// Starts the customisation tool with the program's path, then -m with the customisation's file, -s
// with the current unit's name and, for a screen, -c with its modes. Each option is left out when
// there is nothing to give.
void launch_customiser()
{
    program_ctx* p = rs().current;
    if (!p || !rs().code) return;
    platform::reg_value tool;
    if (platform::read_registry_value(platform::reg_root::local_machine, "Software/QUOLAN/QUOSCR", "Path_op6", tool) !=
            0 ||
        tool.text.empty()) {
        show_message_ack("%s", message_text(MSG_NO_CUSTOMISER));
        return;
    }
    std::vector<std::string> words{tool.text.substr(0, 259), p->path};
    if (const customisation* c = customisation_of(p); c && !c->file_name.empty()) {
        words.push_back("-m");
        words.push_back(c->file_name);
    }
    if (const activation* a = rs().current_activation; a && a->unit) {
        const uint8_t* u = code_at(a->unit, proc_header::size);
        words.push_back("-s");
        words.push_back(code_text(u24_at(u, proc_header::name)));
        if ((u16_at(u, proc_header::unit_flags) & proc_header::kind_mask) == proc_header::kind_screen) {
            const std::string modes = shown_mode_names(a);
            if (!modes.empty()) {
                words.push_back("-c");
                words.push_back(modes);
            }
        }
    }
    platform::reg_value note;
    // The note is shown by default. Only a stored value starting with N or n turns it off; a
    // missing or empty one does not.
    std::string answer = "Y";
    if (platform::read_registry_value(platform::reg_root::current_user, "Software/QUOLAN/QuoScreen", "LaunchMessage",
                                      note) == 0)
        answer = note.text.substr(0, 99);
    if (answer.empty() || (answer[0] != 'N' && answer[0] != 'n'))
        popup_message("Screen Customiser Launch",
                      "NOTE: Changes made to a screen will not take effect until you exit back to the main menu.");
    ack_message();
    std::vector<const char*> v;
    for (const std::string& w : words) v.push_back(w.c_str());
    v.push_back(nullptr);
    start_command(v.data());
}

void register_custom_triggers()
{
    // The engine and the window code reach the functions above through these hooks, so triggers at
    // screen load and exit work only after this call.
    engine().custom_unit = custom_unit;
    textwin_hook_table().launch_customiser = launch_customiser;
}

// Forgets the remembered document programs, so the next trigger for a document asks the desktop
// again.
void reset_custom_triggers() { triggers() = trigger_state{}; }

}  // namespace quo
