/*
 * Shows the data file behind a dictionary object and creates, resets or deletes it on request.
 * object_main clears the shared state g_tool and starts run_object_tool, which sets up the screen,
 * opens the dictionaries and then handles one object per round. show_object_file must succeed
 * first: it leaves the definition, the file name and the exists flag in g_tool, and the question
 * and the create and delete steps work from these. The run ends through object_exit, which cleans
 * up and throws the exit status.
 */
#include "devtools/object_tool.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/optable/optable.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "compiler/object_defs.h"
#include "data/access/am.h"
#include "data/access/db_handle.h"
#include "data/access/remote.h"
#include "data/access/sql_text.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "devtools/copy_message_numbers.h"
#include "devtools/tool_exit.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"

namespace quo {

namespace {

#include "devtools/copy_message_tables.inc"

struct object_tool_state {
    win_rec* window = nullptr;
    std::string object_name;     // -o
    std::string dictionary;      // -d
    // An offset into the object definitions, not a pointer; rec() turns it into an address at each
    // use. 0 means no definition.
    uint32_t object = 0;         // the definition of the object last shown
    std::string file_name;       // its file, version character appended
    // Set only after the file was opened and its status read. It decides whether deleting is
    // offered and whether a create is reported as a reset.
    bool exists = false;
};
object_tool_state g_tool;

[[noreturn]] void object_usage(const char* called)
{
    const char* slash = std::strrchr(called, '/');
    const char* program = slash ? slash + 1 : called;
    set_message_fmt("%s: %s [-o %s] [-d %s]", message_text(OBJ_USAGE), program, message_text(OBJ_OBJECT),
                    message_text(OBJ_DICTIONARY_WORD));
    // The options are read before the window exists, and object_exit raises the message state
    // itself only when there is a window. So it is set here, ahead of the acknowledgement.
    messages_state().msg_state = 1;
    object_exit(-1);
}

void read_object_options(int argc, char** argv)
{
    for (int arg = 1; arg < argc; ++arg) {
        if (argv[arg][0] != '-')
            object_usage(argv[0]);
        for (const char* p = argv[arg] + 1; *p; ++p) {
            // Each letter takes the next argument as its value, so "-od item main" sets the object
            // to "item" and the dictionary to "main". A letter with no argument left ends in the
            // usage message.
            if ((*p != 'o' && *p != 'd') || arg + 1 >= argc)
                object_usage(argv[0]);
            (*p == 'o' ? g_tool.object_name : g_tool.dictionary) = argv[++arg];
        }
    }
}

// The tools' own file types: the others (memory files among them) are not
// files this tool can reach.
bool tool_file_type(char type) { return std::strchr("CDISTt", type) && type; }

uint8_t* rec(uint32_t offset) { return object_defs_code() + offset; }

// Shows the object; 1 when it may be acted on.
int show_object_file(const std::string& name)
{
    object_tool_state& t = g_tool;
    win_rec* w = t.window;
    dict_record object(dict_object_table);
    object.set_text("obj_name", name.substr(0, 30));
    if (find_dict_object(-1, object.data(), 1) < 0) {
        set_message_fmt("%s", message_text(OBJ_NOT_FOUND));
        return 0;
    }
    // An object above the operator's level is not shown.
    const int level = object.number("obj_sec");
    // An operator of the same level passes: level 5 may see an object of level 5, but not one of
    // level 6.
    if (login().security_level < level) {
        set_message_fmt("%s %d %s", message_text(OBJ_YOU_REQUIRE), level, message_text(OBJ_TO_ACCESS));
        return 0;
    }
    begin_object_defs();
    t.object = build_object_def(name.substr(0, 30).c_str());
    if (!t.object) {
        set_message_fmt("%s", message_text(OBJ_NO_DEFINITION));
        // The first message is acknowledged here, before the second one takes its place.
        ack_message();
        set_message_fmt("%s", message_text(OBJ_MAY_BE_CORRUPT));
        return 0;
    }
    object_defs_program();
    const char type = char(rec(t.object)[op_object::file_type]);
    int keys = 0;
    for (uint32_t k = u24_at(rec(t.object), op_object::first_key); k; k = u24_at(rec(k), op_key::next))
        ++keys;
    if ((type == 'I' || type == 'M') && keys > max_keys) {
        set_message_fmt("%s", message_text(OBJ_NO_KEY_DESC));
        return 0;
    }
    t.file_name = get_object_path(t.object);
    print_at(w, 0, 6, 9, message_text(OBJ_DESCRIPTION));
    print_at(w, 0, 6, 22, object.text("obj_doc").c_str());
    print_at(w, 0, 7, 9, message_text(OBJ_FILE_NAME));
    print_at(w, 0, 7, 22, t.file_name.c_str());
    if (type == 'I' || type == 'D')
        if (const char* table = get_table_name(t.file_name.c_str(), 0)) {
            const std::string shown = "(" + unquoted_name(table) + ")";
            // The file name starts at column 22, so adding 24 to its length leaves two blanks: a
            // name of 12 characters ends at column 33 and the table name starts at 36.
            print_at(w, 0, 7, int(t.file_name.size()) + 24, shown.c_str());
        }
    // Cleared before the open, so that the returns below do not keep the answer of the object
    // shown before.
    t.exists = false;
    if (!tool_file_type(type) || open_object_quiet(t.object, 0, openm::read_only, 0, 1) < 0) {
        // A missing file may be made; one that cannot be reached is left alone.
        const bool missing = tool_file_type(type) && iserrno == 2;
        print_at(w, 0, 10, 9, message_text(missing ? OBJ_NO_FILE : OBJ_CANT_OPEN));
        return missing ? 1 : 0;
    }
    am_info_rec info{};
    if (get_object_info(t.object, &info, 0) < 0) {
        set_message_fmt("%s '%s'", message_text(OBJ_NO_STATUS), t.file_name.c_str());
        close_object(t.object, 0);
        return 1;
    }
    if (info.count < 0)
        print_at(w, 0, 10, 9, message_text(OBJ_RECORDS_UNKNOWN));
    else
        print_at_fmt(w, 0, 10, 9, "%s = %ld", message_text(OBJ_RECORDS), long(info.count));
    // Closed again before the operator is asked, so the tool does not hold this open while it
    // recreates or erases the file.
    close_object(t.object, 0);
    t.exists = true;
    return 1;
}

bool confirm_object_action(bool create)
{
    // ask_yes_no answers 0 for yes.
    return ask_yes_no(message_text(OBJ_CONFIRM), 0, message_text(create ? OBJ_SURE_CREATE : OBJ_SURE_DELETE)) == 0;
}

void create_object_file()
{
    object_tool_state& t = g_tool;
    if (!confirm_object_action(true))
        return;
    object_defs_program();
    const char type = char(rec(t.object)[op_object::file_type]);
    if (!tool_file_type(type) || open_object_quiet(t.object, 0, openm::create, 0, 1) < 0) {
        // Without an attempted open iserrno says nothing about this file, so a fixed code is
        // passed instead.
        set_message_fmt("%s '%s' (%s)", message_text(OBJ_CANT_CREATE), t.file_name.c_str(),
                        file_error_text(tool_file_type(type) ? iserrno : 102));
        return;
    }
    // The open served only to make the file; no records are written here.
    close_object(t.object, 0);
    set_message_fmt("%s '%s' %s", message_text(OBJ_FILE), t.file_name.c_str(),
                    message_text(t.exists ? OBJ_RESET : OBJ_CREATED));
}

void delete_object_file()
{
    object_tool_state& t = g_tool;
    if (!confirm_object_action(false))
        return;
    object_defs_program();
    if (erase_object_file(t.object) != 0)
        set_message_fmt("%s '%s' (%s)", message_text(OBJ_CANT_DELETE), t.file_name.c_str(), file_error_text(iserrno));
    else
        set_message_fmt("%s '%s' %s", message_text(OBJ_FILE), t.file_name.c_str(), message_text(OBJ_DELETED));
}

void reopen_dictionaries()
{
    close_dictionaries();
    open_dictionaries(g_tool.dictionary.c_str(), 1);
}

// The question of one object: create (or reset), or delete.
void ask_object_action()
{
    object_tool_state& t = g_tool;
    std::string question = message_text(OBJ_CREATE_RESET);
    if (t.exists)
        question += message_text(OBJ_OR_DELETE);
    question += "?";
    while (true) {
        print_at(t.window, 0, 16, 0, question.c_str());
        char answer[2] = "C";
        // A result of 0 counts as C whatever the field holds. Home, Page Up and Up leave without
        // acting, and other negative results ring the bell and ask again.
        const int r = accept_text(t.window, 0, 16, int(question.size()) + 2, answer, 1);
        if (r == key::home || r == key::page_up || r == key::up)
            return;
        if (r < 0) {
            ring_bell();
            continue;
        }
        if (r == 0 || answer[0] == 'C' || answer[0] == 'c') {
            create_object_file();
            // Runs after every create request, also one that was declined at the confirmation or
            // that failed.
            reopen_dictionaries();
            return;
        }
        if (answer[0] == 'D' || answer[0] == 'd')
            break;
        set_message_fmt("%s", message_text(OBJ_ANSWER_C_OR_D));
    }
    // D is accepted even when the question did not offer it, so a missing file is caught here.
    if (t.exists)
        delete_object_file();
    else
        set_message_fmt("%s", message_text(OBJ_NO_FILE));
}

[[noreturn]] void run_object_tool(int argc, char** argv)
{
    object_tool_state& t = g_tool;
    register_text_windows();
    init_screen();
    init_settings();
    use_program_messages(copy_messages);
    register_login();
    register_data_hooks();
    const std::string cwd = platform::current_dir();
    set_base_dir(cwd.c_str());
    query_server_trans();
    // Comes after the screen and message setup because a wrong option is reported through the
    // message line, and before the dictionaries are opened because -d names the one to open.
    read_object_options(argc, argv);

    t.window = new_window(nullptr, win_flag::standard, screen().screen_lines, screen().screen_columns, 0, 0);
    open_window(t.window, message_text(OBJ_TITLE));
    clear_window(t.window);
    print_at(t.window, 0, 0, 0, login().login_name.c_str());
    std::tm now = platform::local_time(platform::current_time());
    char when[32];
    std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", &now);
    print_at(t.window, 0, 0, 56, when);
    draw_box(t.window, 0, 1, 0, 1, 80);
    open_dictionaries(t.dictionary.c_str(), 1);
    draw_box(t.window, 0, 19, 1, 4, 79);
    print_at(t.window, 0, 20, 2, message_text(OBJ_DICTIONARY));
    // The last dictionary in the list is the one shown; the count test keeps the index from
    // becoming -1.
    if (dictionaries().count > 0)
        print_at(t.window, 0, 20, 22, dictionaries().dicts[dictionaries().count - 1].location.c_str());
    const std::string server = platform::env_or_empty("QUOSERVER");
    print_at(t.window, 0, 21, 2, message_text(server.empty() ? OBJ_CURRENT_DIR : OBJ_HOST));
    print_at(t.window, 0, 21, 22, server.empty() ? cwd.c_str() : server.c_str());

    // With -o the body runs once. A continue in a do-while goes to the condition, so a refused
    // object then ends the tool, while without -o the next name is asked for.
    const bool one_object = !t.object_name.empty();
    do {
        clear_window_area(t.window, 2, 0, 17, 80, 0);
        print_at(t.window, 0, 3, 0, message_text(OBJ_NAME));
        std::string name = t.object_name;
        if (one_object) {
            print_at(t.window, 0, 3, 16, name.c_str());
        } else {
            // Room for 30 characters and the NUL, the same 30 to which show_object_file cuts a
            // name.
            char entered[31] = "";
            int r;
            while ((r = accept_text(t.window, 0, 3, 16, entered, 30)) <= 0 || !*entered) {
                if (r == key::home || r == key::page_up)
                    goto done;
                ring_bell();
            }
            name = entered;
        }
        // Names from -o and from the screen are both looked up in lower case. The unsigned char
        // parameter matters because tolower is undefined for negative values other than EOF.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (!show_object_file(name))
            continue;
        // Below level 8 the operator may look at an object's file but is not asked what to do with
        // it.
        if (login().security_level < 8) {
            show_message_ack("%s", message_text(OBJ_NEED_LEVEL_8));
            continue;
        }
        ask_object_action();
    } while (!one_object);
done:
    close_dictionaries();
    object_exit(0);
}

}  // namespace

void object_exit(int status)
{
    // A message still on the message line (the last object's "created" or
    // "deleted" with -o) is acknowledged before the window goes: every wait
    // for a key clears the line, so nothing else is left there at the end.
    if (g_tool.window && messages_state().msg_state == -1)
        messages_state().msg_state = 1;
    ack_message();
    end_screen();
    g_tool.window = nullptr;
    end_object_defs();
    close_all_databases();
    exit_hook();
    // Thrown rather than returned, so control leaves from any depth and nothing after a call to
    // object_exit is reached.
    throw tool_exit{status};
}

int object_main(int argc, char** argv)
{
    // The state is static, so a second run in the same process would otherwise start with the
    // names of the first.
    g_tool = object_tool_state{};
    // A termination through this hook takes the same way out, with the same cleanup, as a normal
    // end.
    hooks().terminate = [](int status) { object_exit(status); };
    return run_tool([&] { run_object_tool(argc, argv); });
}

}  // namespace quo
