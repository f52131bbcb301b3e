// The copy utility's runs over a dictionary: the update to new versions,
// the unload into unload files, the load from unload or distribution files
// and the copy of a data area; their log, the dictionary checks, and the
// child copies that work on objects side by side.
#include "devtools/copy_utility.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/file_helpers.h"
#include "base/locale.h"
#include "base/messages.h"
#include "base/optable/optable.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "compiler/object_defs.h"
#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/plainfile.h"
#include "data/access/sql_text.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "devtools/copy_message_numbers.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/filesys.h"
#include "platform/process.h"

namespace quo {

namespace {

// Walks the dictionary's objects and has each chosen one updated, loaded, unloaded or copied to
// another area. For every object the run clears the definitions, asks whether its data is there,
// finds the version to read from, and then copies in this process or hands the name to a child
// copy. The shared state is the copy_run from copy_state(): the source and dest offsets, the error
// flags, the log and the child slots. A copy closes the dictionaries before it opens data, so both
// runs reopen them after an object and tell the walk where to go on. Failures raise an error level
// or end the process through copy_exit.
uint8_t* rec(uint32_t offset) { return object_defs_code() + offset; }

bool children_run() { return copy_state().child_count > 1; }

// A log file of the run, created or emptied for writing.
std::FILE* create_log(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, so O_TRUNC
    // cannot empty the file a link points to. O_CLOEXEC keeps the descriptor out of the programs
    // this run starts.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "w");
    // A failed fdopen leaves the descriptor with the caller, so it is closed here.
    if (!f)
        ::close(fd);
    return f;
}

// An object's file name as its definition opens it: environment references
// expanded and the version character appended.
std::string file_with_version(const dict_record& object)
{
    std::string file = expand_path(object.text("obj_file"));
    const char version = object.letter("obj_version");
    // The cast keeps characters above 127 from comparing as negative where char is signed. A blank
    // or control character means no version: "cust" with version 'B' gives "custB", with ' ' it
    // stays "cust".
    if (uint8_t(version) > ' ')
        file += version;
    return file;
}

// A data file that could be opened neither as present nor as missing.
void report_open_error(const std::string& file)
{
    // Taken before the message calls, so that the number printed is that of the failed open
    // whatever they do.
    const int error = iserrno;
    copy_message(" ");
    copy_message("%s %d %s '%s'", message_text(CPY_GOT_ERROR), error, message_text(CPY_OPENING), file.c_str());
    copy_message(" ");
}

bool under_current_dir(const std::string& file)
{
    // A prefix test. The added "/" keeps sibling directories apart: with "/data/a" as the current
    // directory, "/data/a/cust" passes and "/data/ab/cust" does not. A relative name fails too.
    return file.rfind(copy_state().current_dir + "/", 0) == 0;
}

// Makes the definition space ready for the next object. The two sides and the joins hold offsets
// into the definitions, so they are cleared together with them; a value left over would point into
// the previous object's definitions.
void reset_definitions()
{
    copy_run& r = copy_state();
    begin_object_defs();
    r.source = r.dest = 0;
    r.joins.clear();
}

// Closes before opening, so it serves for the first open as well as for each later one. On false,
// iserrno still tells load_missing_dictionary why, provided nothing is called in between.
bool reopen_dictionary()
{
    close_dictionaries();
    dictionaries().quiet = true;
    return open_dictionaries(copy_options().dictionary.c_str(), 1) >= 0;
}

// The heading of the screen and of the log.
void show_run_heading(int title)
{
    copy_run& r = copy_state();
    clear_window(r.window);
    print_at(r.window, 0x20, 0, 1, message_text(title));
    const std::string dict = "Dict: " + copy_options().dictionary;
    // Right-aligned to end at column 78: a text of 20 characters starts at column 58, and one
    // longer than 78 starts at 0.
    print_at(r.window, 0, 0, std::max(0, 78 - int(dict.size())), dict.c_str());
    const std::string dir = std::string(message_text(MSG_BROWSE_DIRECTORY)) + " " + r.current_dir;
    print_at(r.window, 0, 1, std::max(0, 78 - int(dir.size())), dir.c_str());
}

// A question of the runs, answered by one character on the message page.
bool ask_on_page(int message)
{
    copy_run& r = copy_state();
    const char* question = message_text(message);
    const int row = r.line + 1;
    print_at(r.window, 0, row, 0, question);
    char answer[2] = "";
    // The answer stands two columns after the question but at least five from the right edge: on
    // 80 columns a question of 40 characters is answered at column 42, one of 90 at column 75.
    const int column = std::min(int(std::strlen(question)) + 2, screen().screen_columns - 5);
    accept_text(r.window, 0, row, column, answer, 1);
    ++r.line;
    // An empty answer counts as no.
    return answer[0] == 'Y' || answer[0] == 'y';
}

// The dictionary loader: a compiled 4GL program outside the system's
// files, run by the engine. A loader that cannot run ends the run.
void run_dictionary_loader()
{
    // The loader works on the same dictionary from another process, so this one lets go of it
    // first and opens it again below. When the function returns, the dictionary is open; every
    // failure leaves through copy_exit.
    close_dictionaries();
    const std::string& bin = found_roots().install_bin;
    const std::string engine = bin + "quospl";
    const std::string loader = bin + "dorvak";
    // The loader is a compiled program of the site's: without its
    // operations table there is nothing the engine could run.
    if (!platform::path_exists(loader + ".op6")) {
        copy_message("Can't execute '%s'", loader.c_str());
        copy_exit(2);
    }
    const char* argv[] = {engine.c_str(), loader.c_str(), "-i", "-d", copy_options().dictionary.c_str(), nullptr};
    const int status = run_screen_command(argv);
    if (status != 0)
        copy_exit(2);
    copy_message(" ");
    if (!reopen_dictionary())
        copy_exit(2);
}

// A dictionary location reached through the remote file server is not
// compared with a distribution version.
bool remote_location(const std::string& location)
{
    // The search starts at index 2, so a drive letter does not count: "C:/dict" has its colon at
    // index 1 and is local, while "host:/dict" has one at index 4 and is remote.
    return location.size() > 2 && location.find_first_of(":!", 2) != std::string::npos;
}

// Compares the dictionary with the distribution's object table, stored next to it under the suffix
// "O4". Each pass ends in agreement, in a refusal that ends the run, or in a load followed by
// another comparison. The comparison goes one way: objects found only in the site's own dictionary
// are not noticed.
void check_dictionary_version(bool heading)
{
    const std::string& location = copy_options().dictionary;
    if (remote_location(location))
        return;
    while (true) {
        am_driver dat = find_am_driver('C');
        std::string name = location + "O4";
        dict_record distributed(dict_object_table);
        const int size = dict_record_size(dict_object_table);
        const int fd = dat ? dat(am_open, amf::read_only, 0, name.data(), size, nullptr, 0, nullptr, 0) : -1;
        // Without a distribution table that can be opened there is nothing to compare with, and
        // the run goes on without a message.
        if (fd < 0)
            return;
        if (heading)
            copy_message("%s", message_text(CPY_CHECKING_DICT));
        bool mismatch = false;
        while (!mismatch && dat(am_read, amf::next, fd, distributed.data(), size, nullptr, 0, nullptr, 0) == 0) {
            const uint8_t first = distributed.data()[0];
            // Skips records whose first byte lies outside '!' to '}'. That leaves out blank and
            // zeroed records as well as names starting with '~', the character right after '}'.
            if (first < '!' || first > '}')
                continue;
            dict_record mine(dict_object_table);
            mine.set_text("obj_name", distributed.text("obj_name"));
            // The order matters: the numbers in mine are the dictionary's only once the lookup by
            // name has filled the record. A missing object, another id or another record size is a
            // mismatch, and the first one ends the reading.
            mismatch = find_dict_object(0, mine.data(), 1) < 0 ||
                       mine.number("obj_id") != distributed.number("obj_id") ||
                       mine.number("obj_recsize") != distributed.number("obj_recsize");
        }
        // Closed on both outcomes, and before the loader may run.
        dat(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
        if (!mismatch) {
            copy_message("%s", message_text(CPY_DICT_CHECKED));
            copy_message(" ");
            return;
        }
        copy_message(" ");
        for (int m : {CPY_DICT_DIFFERS1, CPY_DICT_DIFFERS2, CPY_DICT_DIFFERS3})
            copy_message("%s", message_text(m));
        copy_message(" ");
        // A batch run has nobody to ask and goes straight to the loader.
        if (!messages_state().batch_mode && !ask_on_page(CPY_LOAD_DICT)) {
            copy_message(" ");
            for (int m : {CPY_WONT_RUN1, CPY_WONT_RUN2, CPY_WONT_RUN3})
                copy_message("%s", message_text(m));
            copy_message(" ");
            copy_exit(2);
        }
        run_dictionary_loader();
        // The next pass checks what the loader produced, without repeating the heading.
        heading = false;
    }
}

// Must directly follow a failed reopen_dictionary, since it reads the iserrno which that left. It
// offers the load only if the dictionary does not exist (error 2) and a distribution table lies
// beside it; any other case ends the run with status 2.
void load_missing_dictionary()
{
    const std::string& location = copy_options().dictionary;
    const int error = iserrno;
    std::string distributed = location + "O4";
    replace_ext(distributed, ".dat");
    if (error != 2 || !platform::path_exists(distributed)) {
        copy_message("%s '%s' (errno=%d)", message_text(CPY_NO_DICT), location.c_str(), error);
        copy_exit(2);
    }
    copy_message("%s", message_text(CPY_DICT_MISSING1));
    copy_message("%s", message_text(CPY_DICT_MISSING2));
    copy_message(" ");
    if (!messages_state().batch_mode && !ask_on_page(CPY_LOAD_DICT)) {
        copy_message(" ");
        copy_message("%s", message_text(CPY_CANT_RUN1));
        copy_message("%s", message_text(CPY_CANT_RUN2));
        copy_message(" ");
        copy_exit(2);
    }
    run_dictionary_loader();
}

// When this returns the dictionary is open, because the functions below end the run if they cannot
// get it open.
void open_run_dictionary()
{
    if (!reopen_dictionary())
        load_missing_dictionary();
    check_dictionary_version(true);
}

// ---- child copies ----------------------------------------------------------------------------

void collect_child_output(int slot)
{
    copy_run& r = copy_state();
    // A reference, so that the clear at the end empties the slot's own entry. An empty path means
    // nothing to collect, which makes a call for an unused slot harmless.
    std::string& path = r.child_logs[slot];
    if (path.empty())
        return;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        if (copy_options().verbose)
            copy_message("Output of quocopy (%d):", slot);
        char piece[99];
        // fgets takes up to 98 characters at a time, so a longer line of the child comes out as
        // several messages.
        while (std::fgets(piece, sizeof piece, f)) {
            piece[std::strcspn(piece, "\r\n")] = '\0';
            // Passed as an argument and not as the format, since the child's text may contain
            // percent signs.
            copy_message("%s", piece);
        }
        std::fclose(f);
    }
    ::unlink(path.c_str());
    path.clear();
}

// The child's log, made by the parent in its private directory so that no
// one else can read it or put a file in its place.
std::string new_child_log(int slot)
{
    const std::string& dir = private_temp_dir();
    if (dir.empty())
        return "";
    char name[64];
    // The process id and the slot together keep names apart between parallel runs and between the
    // children of one run: process 4321, slot 2 gives "/quocopy_4321_2.tmp". A slot's log is
    // collected and removed before the slot is used again.
    std::snprintf(name, sizeof name, "/quocopy_%d_%d.tmp", platform::process_id(), slot);
    const std::string path = dir + name;
    ::unlink(path.c_str());
    return platform::create_exclusive(path) == 0 ? path : "";
}

// Runs this program again for a single object. It blocks while all slots are taken, then returns
// as soon as the child has started; the child's result and output arrive later through
// wait_child_copies.
void start_child_copy(const std::string& object)
{
    copy_run& r = copy_state();
    int slot = -1;
    while (true) {
        for (int i = 0; i < r.child_count && slot < 0; ++i)
            if (!r.children[i])
                slot = i;
        if (slot >= 0)
            break;
        wait_child_copies(false);
        // The wait also returns when a signal interrupts it, possibly with no slot freed, so a
        // pending signal is acted on before the slots are searched again.
        check_copy_signal();
    }
    const std::string log = new_child_log(slot);
    const std::string program = platform::program_file_name();
    std::vector<std::string> args;
    // Copies the program name and the options but not the operands, which drops the count of
    // parallel copies. For "quocopy -u 4 cust" first_operand is 2 and the child gets "quocopy -u
    // -f <log> cust". The -f also sets the child's own count to 0, so it starts no children
    // itself.
    for (int i = 0; i < r.first_operand; ++i)
        args.emplace_back(r.argv[i]);
    args.emplace_back("-f");
    args.push_back(log);
    args.push_back(object.substr(0, 30));
    // Holds pointers into the strings of args, which must stay unchanged until the process has
    // been started.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int pid = log.empty() ? -1 : platform::spawn_process(program.c_str(), argv.data(), nullptr);
    if (pid < 0) {
        // Read before the unlink, which may set errno itself.
        const int error = errno;
        if (!log.empty())
            ::unlink(log.c_str());
        copy_message(" ");
        copy_message("Can't execute: %s (errno=%d)", program.c_str(), error);
        copy_message("NOTE: Object not processed: %s", object.c_str());
        copy_message(" ");
        // The walk still goes on to the next object; the failure shows in the messages and in the
        // error level.
        raise_error_level(2);
        return;
    }
    // A nonzero id marks the slot as taken. The log path stays with it until the child has ended
    // and its output is collected.
    r.children[slot] = pid;
    r.child_logs[slot] = log;
    copy_progress_message("Invoking %s process ...", object.c_str());
    r.progress_last = false;
    copy_progress_message(" ");
    r.progress_last = false;
    if (copy_options().verbose)
        copy_message("Invoked quocopy (%d)", slot);
}

// The unload of one object into its unload file, format P.
void unload_object(const dict_record& object)
{
    copy_run& r = copy_state();
    const std::string name = object.text("obj_name");
    if (children_run()) {
        start_child_copy(name);
        return;
    }
    copy_message("%s %s", message_text(CPY_OBJECT), name.c_str());
    std::string file = object.text("obj_file");
    const char version = object.letter("obj_version");
    if (uint8_t(version) > ' ')
        file += version;
    // The version character and ".dif" follow the name as in find_source_version for a load from
    // unload files, so the two must be changed together. Environment references are not expanded
    // at this point.
    file += ".dif";
    r.dest_flat = true;
    r.flat_name = file;
    r.source = define_object(name.c_str(), 0);
    if (!r.source)
        return;
    define_flat_file();
    if (open_copy_source() && open_copy_destination(copy_options().fast_path))
        copy_records();
}

// Copies the object from its found version (or source definition).
void copy_one_object(const dict_record& object, const std::string& version)
{
    copy_run& r = copy_state();
    const copy_settings& o = copy_options();
    const std::string name = object.text("obj_name");
    if (children_run()) {
        start_child_copy(name);
        return;
    }
    copy_message("%s %s", message_text(CPY_OBJECT), name.c_str());
    // Brings the object's heading to the log file before the copy starts, so it is there even if
    // the process dies during the copy.
    if (r.log)
        std::fflush(r.log);
    // A source is already set when find_source_version has opened the version's file successfully,
    // or when an area copy has defined it.
    if (!r.source) {
        r.source = define_object(version.c_str(), 0);
        if (!r.source)
            return;
        // A load reads a file in place of the relational table, so the source definition is turned
        // into that of a file: type 'P' for flat files, else 'C'. Its key list is cleared because
        // the file is read without the table's keys.
        if (o.load && object_kind(r.source) == 'I') {
            rec(r.source)[op_object::file_type] = o.flat_p ? 'P' : 'C';
            set_u24(rec(r.source), op_object::first_key, 0);
        }
    }
    // An area copy comes with its own destination, whose file name it has changed; defining it
    // anew would lose that name.
    if (!r.dest) {
        r.dest = define_object(name.c_str(), 1);
        if (!r.dest)
            return;
    }
    if (!r.object_fatal)
        join_copy_fields();
    // The definitions and the join are finished here, and nothing further down in this function
    // reads the dictionary.
    close_dictionaries();
    if (r.object_fatal) {
        copy_message("%s", message_text(CPY_OBJECT_FATAL));
        return;
    }
    if (!open_copy_source() || !open_copy_destination(o.fast_path))
        return;
    // The old version goes only after copy_records has reported success, and only in a plain
    // update. A load or an area copy leaves its source in place.
    if (copy_records() && o.update && !o.load && !o.area_copy)
        remove_old_version();
}

// Whether the object's data is there: 1 present, 0 missing, -1 not to be
// handled (reported).
int object_present(const dict_record& object)
{
    const copy_settings& o = copy_options();
    copy_run& r = copy_state();
    // With truncate, a load replaces what is there, so the object counts as missing and the data
    // is not looked at.
    if (o.load && o.truncate)
        return 0;
    const std::string file = file_with_version(object);
    const char kind = object.letter("obj_type");
    if (kind != 'I' && kind != 'D')
        return platform::path_exists(file) ? 1 : 0;
    const char* table = get_table_name(file.c_str(), 0);
    // 0 means the table is there. 1, also used when there is no table name, leaves the answer to
    // the trial open below. Any other value counts as missing.
    const int exists = table ? table_exists(table) : 1;
    if (exists != 1)
        return exists == 0 ? 1 : 0;
    r.dest = define_object(object.text("obj_name").c_str(), 1);
    if (!r.dest) {
        raise_error_level(1);
        return -1;
    }
    object_defs_program();
    if (open_object_quiet(r.dest, 0, 0x202, 0, 1) == 0) {
        close_object(r.dest, 0);
        return 1;
    }
    // Error 2 is the plain "no such file". Any other error leaves it open whether there is data,
    // so the object is reported and skipped.
    if (iserrno == 2)
        return 0;
    report_open_error(file);
    raise_error_level(1);
    return -1;
}

// The version whose data a load or an update takes: its name, or "" when
// there is none. In an update the definition of a probed relational
// version may stay as the source.
std::string find_source_version(const dict_record& object)
{
    const copy_settings& o = copy_options();
    copy_run& r = copy_state();
    const char kind = object.letter("obj_type");
    // A load of a relational object starts with the object itself, whose own file may hold the
    // data. The other cases start with the version before it.
    int id = (o.load && kind == 'I') ? object.number("obj_id") : object.number("obj_old_id");
    dict_record version(dict_object_table);
    for (int step = 1;; ++step) {
        if (id <= 0)
            return "";
        // The old ids form a chain that may lead back into itself: 12 naming 9 and 9 naming 12
        // would go round for ever. After 50 versions the search gives up and marks the object
        // fatal.
        if (step > 50) {
            copy_message("%s '%s'", message_text(CPY_OLD_ID_LOOP), object.text("obj_name").c_str());
            r.object_fatal = true;
            raise_error_level(1);
            return "";
        }
        version.set_number("obj_id", id);
        if (find_dict_object(0, version.data(), 2) < 0)
            return "";
        std::string file = file_with_version(version);
        const char vkind = version.letter("obj_type");
        // The file looked for depends on the run: the unload file for load 2, the ".dat" file of a
        // relational version for load 1 without flat files, else the version's own file.
        if (o.load == 2)
            file += ".dif";
        else if (o.load == 1 && !o.flat_p && vkind == 'I')
            replace_ext(file, ".dat");
        const int next_id = version.number("obj_old_id");
        if (o.load || (vkind != 'I' && vkind != 'D')) {
            if (platform::path_exists(file))
                return version.text("obj_name");
            // No file for this version, so the next older one is tried. If object 12 names 9 as
            // its old id and only 9 has a file, the name of 9 is returned.
            id = next_id;
            continue;
        }
        // Taken before the probe defines anything, so that a version without data can be dropped
        // again and the definitions do not pile up along the chain.
        const object_def_mark mark = mark_object_defs();
        const char* table = get_table_name(file.c_str(), 0);
        const int exists = table ? table_exists(table) : 1;
        if (exists == 0)
            return version.text("obj_name");
        if (exists == 1) {
            r.source = define_object(version.text("obj_name").c_str(), -1);
            if (!r.source)
                return "";
            object_defs_program();
            // On success r.source stays set, and copy_one_object uses this definition without
            // building it again. For a table found by table_exists it is still 0 and gets defined
            // there.
            if (open_object_quiet(r.source, 0, 0x202, 0, 1) == 0) {
                close_object(r.source, 0);
                return version.text("obj_name");
            }
            // The data may exist but cannot be opened. Going on would quietly take older data, so
            // the search ends with a fatal error for the object.
            if (iserrno != 2) {
                report_open_error(file);
                r.object_fatal = true;
                raise_error_level(1);
                r.source = 0;
                return "";
            }
            // Cleared along with the release, because the offset points into the definitions being
            // dropped.
            r.source = 0;
            release_object_defs(mark);
        }
        id = next_id;
    }
}

// The walk over the dictionary's objects, in name order from "a" or over
// the named ones; objects whose names begin with a digit or "~" are never
// handled.
class object_walk {
public:
    // Takes a copy of the names. An empty list selects the walk over the dictionary.
    explicit object_walk(const std::vector<std::string>& names) : names_(names) {}

    bool next(dict_record& object)
    {
        // Given names are looked up one at a time, and those not found are reported and passed
        // over. The filter in accept applies to the dictionary walk only.
        if (!names_.empty()) {
            while (at_ < names_.size()) {
                const std::string name = names_[at_++].substr(0, 30);
                object = dict_record(dict_object_table);
                object.set_text("obj_name", name);
                if (find_dict_object(0, object.data(), 1) >= 0)
                    return true;
                copy_message(" ");
                copy_message("%s: %s", message_text(CPY_NOT_IN_DICT), name.c_str());
                copy_message(" ");
                raise_error_level(1);
            }
            return false;
        }
        if (!started_) {
            started_ = true;
            // Sets the starting position: "a" on the first call, or the name last given after a
            // reopening. Objects sorting before "a" are not reached.
            object.set_text("obj_name", resume_.empty() ? "a" : resume_);
            if (start_dict_object(0, object.data(), 1) < 0)
                return false;
        }
        while (!ended_ && next_dict_object(0, object.data()) >= 0) {
            if (!resume_.empty() && object.text("obj_name") <= resume_)
                continue;  // the object handled last, found again
            if (accept(object))
                return true;
        }
        return false;
    }

    // The dictionaries were closed and opened again: the walk goes on
    // after the object last given.
    void resume_after(const dict_record& object)
    {
        // Given names need no repositioning, since each is looked up on its own and at_ survives
        // the reopening.
        if (names_.empty()) {
            resume_ = object.text("obj_name");
            started_ = false;
        }
    }

private:
    // Decides whether the walk gives out the object just read. It may also move the dictionary
    // position or end the walk, so it is more than a test.
    bool accept(dict_record& object)
    {
        const std::string name = object.text("obj_name");
        if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
            return false;
        // The first '~' name moves the position to a name of 30 highest characters, past the rest
        // of the group, and the walk goes on from there. Meeting a second one ends the walk. The
        // flag survives resume_after, so the jump happens once per walk.
        if (name[0] == '~') {
            if (tilde_seen_) {
                ended_ = true;
                return false;
            }
            tilde_seen_ = true;
            object.set_text("obj_name", std::string(30, locale().highest_char));
            start_dict_object(0, object.data(), 1);
            return false;
        }
        return true;
    }

    std::vector<std::string> names_;
    size_t at_ = 0;
    bool started_ = false;
    bool tilde_seen_ = false;
    bool ended_ = false;
    // The object last given before a reopening; empty until the first one.
    std::string resume_;
};

// The kind indexes the titles: 0 unload, 1 load, 2 update, 3 area copy. The log must be open.
void write_log_heading(int title_kind)
{
    copy_run& r = copy_state();
    static const char* const titles[] = {"QUOCOPY LOG FILE - UNLOADING DATA", "QUOCOPY LOG FILE - LOADING DATA",
                                         "QUOCOPY LOG FILE - UPDATING DATA FOR NEW VERSIONS",
                                         "QUOCOPY LOG FILE - COPY RDBMS DATA AREA"};
    std::fprintf(r.log, "%s\nDictionary %s\n", titles[title_kind], copy_options().dictionary.c_str());
}

// The last part of a path, cut to 40 characters: "/data/north/" gives "north". For "/" alone the
// result is empty.
std::string last_component(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    const size_t slash = p.find_last_of("/\\");
    return (slash == std::string::npos ? p : p.substr(slash + 1)).substr(0, 40);
}

}  // namespace

void rotate_copy_logs(const std::string& directory)
{
    const std::string base = directory + "/quocopy.log";
    ::unlink((base + "9").c_str());
    // Goes from the oldest to the newest, so that each name has been vacated before the next file
    // moves onto it: log8 becomes log9, then log7 becomes log8, and at last quocopy.log becomes
    // quocopy.log1. In the other order each rename would overwrite an older log.
    for (int n = 9; n >= 1; --n) {
        const std::string from = n == 1 ? base : base + std::to_string(n - 1);
        if (platform::path_exists(from))
            std::rename(from.c_str(), (base + std::to_string(n)).c_str());
    }
}

// With all set, returns when no child is left or when waiting fails. Otherwise it returns after
// one child has ended or a signal has come in, so the caller has to look for a free slot itself.
void wait_child_copies(bool all)
{
    copy_run& r = copy_state();
    const auto running = [&] {
        int n = 0;
        for (int i = 0; i < max_child_copies; ++i)
            n += r.children[i] != 0;
        return n;
    };
    while (running() > 0) {
        int status = 0;
        const int pid = platform::wait_any_process(r.children, max_child_copies, &status);
        if (pid < 0 && errno == EINTR) {
            // The interrupted wait goes back to the caller, which checks for the signal. When
            // waiting for all, the wait is simply repeated.
            if (!all)
                return;
            continue;
        }
        if (pid <= 0) {
            raise_error_level(1);
            copy_message(" ");
            copy_message("WARNING: wait failed for child copy processes!");
            copy_message("Unable to identify status of copy");
            copy_message(" ");
            // It is unknown which children are still running, so all slots are given up and
            // whatever output their logs hold is collected.
            for (int i = 0; i < max_child_copies; ++i) {
                r.children[i] = 0;
                collect_child_output(i);
            }
            return;
        }
        for (int i = 0; i < max_child_copies; ++i) {
            if (r.children[i] != pid)
                continue;
            r.children[i] = 0;
            // This is the raw wait status, with the exit code in the second byte: exit code 1 is
            // 256 and raises level 1. Any other nonzero status, such as 512 for exit code 2 or an
            // end by a signal, raises level 2.
            if (status == (1 << 8))
                raise_error_level(1);
            else if (status != 0)
                raise_error_level(2);
            collect_child_output(i);
        }
        if (!all)
            return;
    }
}

// Runs an unload, a load or an update over the named objects, or over the whole dictionary if none
// are named, and ends the process.
void copy_dictionary_objects(const std::vector<std::string>& given)
{
    copy_run& r = copy_state();
    copy_settings& o = copy_options();
    std::vector<std::string> names = given;
    // An optional count of copies running side by side comes first.
    if (!names.empty() && !names[0].empty() &&
        std::all_of(names[0].begin(), names[0].end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Capped at the number of slots, so "12" gives 8. With 0 or 1 the objects are copied in
        // this process.
        r.child_count = std::min(std::atoi(names[0].c_str()), max_child_copies);
        names.erase(names.begin());
    }
    if (!o.log_override.empty())
        r.child_count = 0;
    // Unload is tested first, then load; what remains is an update. The same number picks the log
    // title and the screen heading.
    const int title_kind = o.unload ? 0 : o.load ? 1 : 2;
    if (!o.log_override.empty()) {
        // The given file is used as it is: no rotation of older logs and no heading.
        r.log = create_log(o.log_override);
    } else {
        rotate_copy_logs(".");
        r.log = create_log("quocopy.log");
    }
    if (!r.log) {
        show_message_box(message_text(CPY_NO_LOG));
        copy_exit(2);
    }
    if (o.log_override.empty()) {
        write_log_heading(title_kind);
        std::fprintf(r.log, "Directory %s\n\n", r.current_dir.c_str());
        show_run_heading(title_kind == 0 ? CPY_UNLOADING : title_kind == 1 ? CPY_LOADING : CPY_UPDATING);
    }
    // The relational method makes the working directory's database current
    // itself, when it first runs a statement.
    open_run_dictionary();
    object_walk walk(names);
    dict_record object(dict_object_table);
    while (walk.next(object)) {
        check_copy_signal();
        r.object_fatal = false;
        const std::string name = object.text("obj_name");
        if (o.verbose)
            copy_message("%s %s", message_text(CPY_NOW_AT), name.c_str());
        const char kind = object.letter("obj_type");
        // Unloads and loads are confined to objects whose file lies below the working directory;
        // an update is not.
        if ((o.unload || o.load) && !under_current_dir(file_with_version(object)))
            continue;
        // Unloads and loads from ".dat" files handle relational objects only. A load from unload
        // files takes other types as well.
        if ((o.unload || o.load == 1) && kind != 'I')
            continue;
        reset_definitions();
        const int present = object_present(object);
        if (present < 0)
            continue;
        bool copied = false;
        if (o.unload) {
            if (present) {
                // object_present may have left a trial definition of the destination. It is
                // dropped, and an unload defines its flat file instead.
                r.dest = 0;
                unload_object(object);
                copied = true;
            }
        } else if (!present) {
            // The trial definition is dropped here too, so copy_one_object builds the destination
            // after the source has been found.
            r.dest = 0;
            const std::string version = find_source_version(object);
            if (!version.empty()) {
                copy_one_object(object, version);
                copied = true;
            }
        }
        if (!copied)
            continue;
        if (!children_run())
            copy_message(" ");
        // Mode 0 waits after each copied object, mode 1 only if the object met an error, and mode
        // 2 not at all.
        if ((o.answer_mode == 0 || r.object_fatal || r.object_errors) && o.answer_mode != 2)
            copy_wait_ok();
        if (o.answer_mode == 0) {
            clear_window_area(r.window, 3, 0, 21, r.window ? r.window->width : 80, 0);
            r.line = 2;
        }
        // Cleared only now, because the decision to wait above still needs both flags.
        r.object_fatal = r.object_errors = false;
        if (!reopen_dictionary())
            copy_exit(2);
        walk.resume_after(object);
    }
    // The children still running are waited for before the elapsed time is taken, so that it
    // covers their work and their output comes first.
    if (children_run())
        wait_child_copies(true);
    if (o.log_override.empty()) {
        const long seconds = long(platform::current_time() - r.started);
        copy_message(" ");
        copy_message("Elapsed time: %ld.%ld minutes", seconds / 60, seconds % 60);
    }
    close_dictionaries();
    copy_exit(0);
}

// Copies the objects of one directory into another, one after the other in this process. It
// returns after a full walk; a fatal error ends the process with status 2.
void copy_data_area(const std::string& source_dir, const std::string& dest_dir)
{
    copy_run& r = copy_state();
    copy_settings& o = copy_options();
    r.child_count = 0;
    o.log_override.clear();
    std::string source = source_dir;
    while (source.size() > 1 && source.back() == '/')
        source.pop_back();
    // The source becomes the working directory, because under_current_dir picks the objects by it.
    // The directory is read back after the change, so a relative argument ends up as a full path.
    if (source != r.current_dir) {
        if (platform::change_dir(source) < 0) {
            show_message_box(message_text(CPY_NO_CHDIR));
            copy_exit(2);
        }
        r.current_dir = platform::current_dir();
        set_base_dir(r.current_dir.c_str());
    }
    const std::string source_name = last_component(r.current_dir);
    if (dest_dir.find_first_of("/\\") == std::string::npos) {
        copy_message("%s", message_text(CPY_DEST_NOT_FULL));
        copy_exit(2);
    }
    // Only the last components are compared, so "/a/north" to "/b/north" is refused although the
    // paths differ.
    if (last_component(dest_dir) == source_name) {
        copy_message("%s", message_text(CPY_SAME_AREAS));
        copy_exit(2);
    }
    std::string dest = dest_dir;
    while (dest.size() > 1 && dest.back() == '/')
        dest.pop_back();
    rotate_copy_logs(dest);
    r.log = create_log(dest + "/quocopy.log");
    if (!r.log) {
        show_message_box(message_text(CPY_NO_AREA_LOG));
        copy_exit(2);
    }
    write_log_heading(3);
    std::fprintf(r.log, "Source Directory %s\n\nDestination Directory %s\n\n", r.current_dir.c_str(), dest.c_str());
    clear_window(r.window);
    print_at(r.window, 0x20, 0, 1, message_text(CPY_AREA_TITLE));
    const std::string dict = "Dict: " + o.dictionary;
    print_at(r.window, 0, 0, std::max(0, 78 - int(dict.size())), dict.c_str());
    const std::string from = std::string(message_text(CPY_SOURCE_DIR)) + " " + r.current_dir;
    print_at(r.window, 0, 1, std::max(0, 78 - int(from.size())), from.c_str());
    const std::string to = std::string(message_text(CPY_DEST_DIR)) + " " + dest;
    print_at(r.window, 0, 2, std::max(0, 78 - int(to.size())), to.c_str());
    r.line = 3;
    open_run_dictionary();
    object_walk walk({});
    dict_record object(dict_object_table);
    while (walk.next(object)) {
        check_copy_signal();
        const char kind = object.letter("obj_type");
        const bool table = kind == 'I' || kind == 'D';
        if (o.area_copy == 1 && !table)
            continue;
        const std::string file = file_with_version(object);
        if (!under_current_dir(file))
            continue;
        reset_definitions();
        int exists = 1;
        if (table) {
            const char* name = get_table_name(file.c_str(), 0);
            // Read as in object_present: 0 the table is there, 1 to be settled by the trial open
            // below, negative no table, and the object is skipped.
            exists = name ? table_exists(name) : 1;
            if (exists < 0)
                continue;
        }
        const std::string name = object.text("obj_name");
        r.source = define_object(name.c_str(), 0);
        if (!r.source) {
            raise_error_level(1);
            continue;
        }
        if (exists == 1 || !table) {
            object_defs_program();
            if (open_object_quiet(r.source, 0, 0x202, 0, 1) < 0) {
                // Missing data is normal for an area and is passed over silently; other errors are
                // reported. Either way the walk goes on.
                if (iserrno != 2)
                    report_open_error(file);
                r.object_fatal = false;
                continue;
            }
            close_object(r.source, 0);
        }
        r.dest = define_object(name.c_str(), 1);
        if (!r.dest)
            copy_exit(2);
        // The destination is the same object under another directory: "$AREA/cust" with
        // destination "/data/south" becomes "/data/south/cust". The version character is left out,
        // since the definition appends it on opening.
        const std::string target = dest + "/" + last_component(expand_path(object.text("obj_file")));
        set_u24(rec(r.dest), op_object::file_name, save_object_def_text(target.c_str()));
        // Both sides are set by now, so copy_one_object skips its own defining and goes on to the
        // join.
        copy_one_object(object, name);
        copy_message(" ");
        // Unlike the dictionary runs, an area copy stops at the first fatal error and does not go
        // on to the next object.
        if (r.object_fatal || r.error_level == 2) {
            copy_message("%s", message_text(CPY_AREA_ABORTED));
            copy_exit(2);
        }
        r.object_fatal = r.object_errors = false;
        if (!reopen_dictionary())
            copy_exit(2);
        walk.resume_after(object);
    }
    close_dictionaries();
}

}  // namespace quo
