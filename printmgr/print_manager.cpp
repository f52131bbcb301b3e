/*
 * Turns the command line into one mode of work and runs it: the review, the viewer, or a one-shot
 * delete, print, mail or conversion. print_manager_main sets the basic state and picks the mode;
 * the one-shot modes call start_print_manager, choose a directory, select reports and hand them to
 * the operation. An early end goes through print_exit, which releases what is open and throws;
 * print_manager_main catches that and returns the code. Messages go through tell_user, whose
 * target depends on the quiet and batch flags, so a mode sets these before anything can fail.
 */
#include "printmgr/print_manager.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/paths_temp.h"
#include "base/settings.h"
#include "base/textwin/entry.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "data/access/remote.h"
#include "platform/env.h"
#include "platform/files.h"
#include "printmgr/conversion.h"
#include "printmgr/forms.h"
#include "printmgr/housekeeping.h"
#include "printmgr/mailing.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/printer_lists.h"
#include "printmgr/printing.h"
#include "printmgr/report_list.h"
#include "printmgr/review.h"
#include "printmgr/spool_reader.h"
#include "printmgr/user_directory.h"
#include "printmgr/viewer.h"
#include "screens/mail.h"
#include "screens/printers.h"

namespace quo {

namespace {

// The one non-local return: print_exit unwinds to print_manager_main.
struct print_manager_end {
    int code;
};

#include "printmgr/pm_message_tables.inc"

// The whole command line, kept because the -r mode passes on a shifted argv; usage_and_exit starts
// up with this one, so the usage shows the program's own name.
int g_argc = 0;
char** g_argv = nullptr;

// Only the first two characters count, so "-days" is taken as "-d".
bool option_is(const char* arg, const char* option) { return std::strncmp(arg, option, 2) == 0; }

std::string program_name_of(const char* arg0)
{
    // A missing argument 0 gives the fixed name, so later messages have a program name to show.
    std::string p = arg0 ? arg0 : "quoprint";
    const size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// A report named with a directory part, made absolute before any change
// of directory; a bare name stands for a report of the report directory.
std::string absolute_report_path(const std::string& path)
{
    // With the base directory /home/a, "spool/#12" becomes "/home/a/spool/#12", while "#12" and
    // "/tmp/#12" stay as they are.
    if (path.find_first_of("/\\") == std::string::npos || path[0] == '/')
        return path;
    return pm().base_dir + "/" + path;
}

std::string name_part(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The directory part of a report path entered: it becomes the report
// directory and the base directory. False after the message (or none).
bool enter_report_path(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return true;
    // For "/#12" the cut is at 0 and the part before it would be empty, so the root is named
    // outright.
    const std::string dir = cut == 0 ? "/" : path.substr(0, cut);
    if (platform::change_dir(dir) != 0) {
        tell_user_fmt("%s %s", message_text(PM_CANT_CHANGE_DIRECTORY), dir.c_str());
        return false;
    }
    pm_state& p = pm();
    // Read back after the change, so that a relative directory is not stored as it was typed.
    p.base_dir = platform::current_dir();
    p.chosen_dir = p.base_dir;
    p.shown_dir = p.base_dir;
    spool_access().remote = false;
    return true;
}

// The pattern that selects exactly one report by its name.
void select_exact_name(const std::string& name) { copy_text(pm().pattern, exact_name_pattern(name)); }

void set_batch(bool batch)
{
    // Two flags have to agree: tell_user reads the one in pm(), the message module keeps its own.
    pm().batch = batch;
    messages_state().batch_mode = batch;
}

// The addresses and users of a -m list from argument first on: an argument
// holding '@', '!' or '.' is an address, a registered user's name selects
// the user, any other name is an address too.
void take_mail_arguments(int argc, char** argv, int first)
{
    pm_state& p = pm();
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        if (!is_mail_address(a)) {
            // The user directory must exist by now, so callers create it before this call. A user
            // found here is only marked as selected and does not enter the address text.
            const int u = find_user_or_login(p.users, a);
            if (u >= 0) {
                select_user(p.users, user_at(p.users, u), 1);
                continue;
            }
        }
        // Two names that match no user, ann and then bob, give "ann bob".
        p.addresses += (p.addresses.empty() ? "" : " ") + a;
    }
}

int chosen_directory_or_exit()
{
    // Success is exactly 1 here; anything else ends the run, so a caller that gets control back
    // has a directory.
    if (choose_report_directory(false) != 1)
        print_exit(pm_exit_error);
    return 0;
}

// The one-shot modes' report list; false (after the message) when empty.
bool build_batch_list()
{
    build_report_list();
    if (report_list_count() <= 0) {
        tell_user(message_text(PM_NO_REPORTS_FOR_USER));
        return false;
    }
    return true;
}

[[noreturn]] void usage_and_exit()
{
    set_batch(true);
    // The usage tells how to use the tool whatever is set up: it needs no
    // printer.
    pm().no_printers_needed = true;
    // Runs even though the command line was wrong, because print_usage takes the program name this
    // call sets. print_exit then throws, which keeps the promise not to return.
    start_print_manager(g_argc, g_argv);
    print_exit(pm_exit_usage);
}

void batch_delete_old_reports(int argc, char** argv)
{
    pm_state& p = pm();
    set_batch(true);
    copy_text(p.pattern, "?*");
    copy_text(p.prompts.days, "0");
    if (argc > 4)
        usage_and_exit();
    start_print_manager(argc, argv);
    copy_text(p.owner, login().login_name);
    // Read only after the start-up, which clears all_users. The arguments apply in order: "-a 3"
    // gives 3 days for all users, but "3 -a" gives 7, because -a sets the days again.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-a") == 0) {
            p.owner[0] = 0;
            p.all_users = true;
            copy_text(p.prompts.days, "7");
        } else {
            // The clamp keeps the number within the field: -5 becomes 0 and 1000000 becomes 99999.
            // A text without a leading number reads as 0.
            copy_text(p.prompts.days, std::to_string(std::clamp(std::atol(argv[i]), 0L, 99999L)));
        }
    }
    // Tested before the list is built, so a refused run deletes nothing.
    if (p.all_users && login().security_level < 9) {
        tell_user_fmt("%s, %s", message_text(PM_SORRY), message_text(PM_ALL_USERS_LEVEL));
        print_exit(pm_exit_error);
    }
    chosen_directory_or_exit();
    if (build_batch_list())
        purge_reports();
}

void batch_print_unprinted(int argc, char** argv)
{
    pm_state& p = pm();
    set_batch(true);
    start_print_manager(argc, argv);
    copy_text(p.pattern, "?*");
    copy_text(p.owner, login().login_name);
    // The operator's default printer is known only after the start-up has read the defaults.
    copy_text(p.request.printer, std::string(argc > 2 ? argv[2] : p.defaults.printer));
    chosen_directory_or_exit();
    if (!build_batch_list())
        return;
    const batch_counts c = print_all_reports(1, 1, false);
    // Only a complete failure changes the exit status: 1 report done out of 5 attempted still ends
    // with 0, and so does an empty list, after its message.
    if (c.attempted > 0 && c.done == 0)
        print_exit(pm_exit_error);
}

void batch_print_batched(int argc, char** argv)
{
    pm_state& p = pm();
    set_batch(true);
    const bool mailing = argc > 2 && std::strcmp(argv[2], "-m") == 0;
    if (mailing) {
        // "-b -m" without a name has nobody to mail to, and is refused before the start-up.
        if (argc < 4)
            usage_and_exit();
    }
    start_print_manager(argc, argv);
    copy_text(p.pattern, "?*");
    copy_text(p.owner, login().login_name);
    if (mailing) {
        // Created before the arguments are taken, since each name is first looked up in it. The
        // names begin at argument 3, after -b and -m.
        p.users = new_user_directory(read_registered_users);
        take_mail_arguments(argc, argv, 3);
    } else {
        copy_text(p.request.printer, std::string(argc > 2 ? argv[2] : p.defaults.printer));
    }
    chosen_directory_or_exit();
    if (!build_batch_list())
        return;
    const batch_counts c = mailing ? mail_all_reports(true) : print_all_reports(1, 1, true);
    if (c.attempted > 0 && c.done == 0)
        print_exit(pm_exit_error);
}

void batch_convert_report(int argc, char** argv)
{
    pm_state& p = pm();
    set_batch(true);
    int at = 2;
    // The two flags are accepted in this order only, -h before -q, and "at" ends on the report's
    // name.
    if (at < argc && std::strcmp(argv[at], "-h") == 0) {
        p.html = true;
        ++at;
    }
    if (at < argc && std::strcmp(argv[at], "-q") == 0) {
        p.quiet = true;
        messages_state().quiet_mode = true;
        ++at;
    }
    // Two names must be left: "-t -h in out" has 5 arguments and "at" is 3, which is just enough.
    if (argc - at < 2)
        usage_and_exit();
    // Both names as given from the working directory, before any change.
    const std::string report = absolute_report_path(argv[at]);
    std::string output = argv[at + 1];
    if (output[0] != '/')
        output = p.base_dir + "/" + output;
    // A conversion prints nothing, so a site without printers must not stop it in the start-up.
    p.no_printers_needed = true;
    start_print_manager(argc, argv);
    p.owner[0] = 0;
    chosen_directory_or_exit();
    // Comes after the directory choice, so that a directory given in the path replaces the chosen
    // one.
    if (!enter_report_path(report))
        print_exit(pm_exit_error);
    select_exact_name(name_part(report));
    if (!build_batch_list())
        print_exit(pm_exit_error);
    conversion_settings& c = p.convert;
    // The full path goes into the string and not into the dialog's 50-byte field, which would cut
    // it.
    c.output = output;
    copy_text(c.remove_ff, "N");
    copy_text(c.html, p.html ? "Y" : "N");
    // Success is 1 here, not 0.
    if (convert_reports() != 1)
        print_exit(pm_exit_error);
}

void view_report_file(int argc, char** argv)
{
    pm_state& p = pm();
    if (argc < 3)
        print_exit(pm_exit_error);
    // Resolved against the base directory print_manager_main has set, before the start-up and the
    // directory change below.
    const std::string report = absolute_report_path(argv[2]);
    start_print_manager(argc, argv);
    chosen_directory_or_exit();
    if (!enter_report_path(report))
        print_exit(pm_exit_error);
    select_exact_name(name_part(report));
    p.single_report = true;
    build_report_list();
    // The exact name is the pattern, so an empty list means that this report was not found.
    if (report_list_count() <= 0) {
        tell_user_fmt("%s %s", name_part(report).c_str(), message_text(PM_DOES_NOT_EXIST));
        print_exit(pm_exit_error);
    }
    if (show_report(true) < 0)
        print_exit(pm_exit_error);
}

void review_remote_reports(int argc, char** argv)
{
    if (argc < 3)
        usage_and_exit();
    // Stored before the review starts, which is handed the same command line.
    pm().remote_dir = argv[2];
    review_reports(argc, argv);
}

// The spool-name form: print or mail one report, or review it.
void handle_report_arguments(int argc, char** argv, int report_arg)
{
    pm_state& p = pm();
    set_batch(true);
    // The review is meant when the report stands alone or came with -s, which passes 3 as
    // report_arg. "-r #12" arrives here shifted, with argc 2 and the report at 1, so it is a
    // review as well.
    const bool review = argc == 2 || report_arg != 1;
    // argv[2] is read only when this is no review, which guarantees at least three arguments.
    const bool mailing = !review && std::strcmp(argv[2], "-m") == 0;
    const std::string report = absolute_report_path(argv[report_arg]);
    const std::string name = name_part(report);
    if (!review && mailing && argc < 4)
        usage_and_exit();
    // A spool name begins with '#' or is an XML report's name; everything else gets the usage,
    // including a mistyped option.
    if (name.empty() || (name[0] != '#' && !is_xml_name(name)))
        usage_and_exit();
    if (review) {
        // The report's directory is entered: the review's start-up takes
        // it as the base directory.
        if (!enter_report_path(report)) {
            start_print_manager(argc, argv);
            print_exit(pm_exit_error);
        }
        select_exact_name(name);
        p.single_report = true;
        review_reports(argc, argv);
        return;
    }
    start_print_manager(argc, argv);
    chosen_directory_or_exit();
    if (!enter_report_path(report))
        print_exit(pm_exit_error);
    if (open_report(name, true, true) < 0)
        print_exit(pm_exit_error);
    // A reference to the shared record of the open report, not a copy: the title and form type
    // used below are those open_report has just filled in.
    const open_report_state& r = open_report_state_of();
    if (mailing) {
        p.users = new_user_directory(read_registered_users);
        // The names follow the program, the report and -m, so the first is argument 3.
        take_mail_arguments(argc, argv, 2 + 1);
        start_mail(r.title);
        tell_user_fmt("%s %s-%s", message_text(PM_NOW_MAILING), name.c_str(), r.title.c_str());
        if (!p.addresses.empty())
            tell_user(p.addresses.c_str());
        // Nothing is sent when the report could not be added. The message is freed before the
        // result is tested, so both outcomes release it. The false asks for no delivery receipts.
        const bool sent = add_report_to_mail() > 0 && send_report_mail(p.addresses, false) == 0;
        free_mail();
        if (!sent)
            print_exit(pm_exit_error);
        return;
    }
    tell_user_fmt("%s %s-%s", message_text(PM_NOW_PRINTING), name.c_str(), r.title.c_str());
    print_request& q = p.request;
    // The printer list keeps its names in lower case, so the typed name is brought to the same
    // form.
    copy_text(q.printer, lower_text(argv[2]));
    copy_text(q.form, r.form_type);
    // Emptied first, so that a form without a default entry for this printer prints with neither
    // name set.
    q.capability[0] = q.preprinted[0] = 0;
    if (const form_entry* f = find_default_form(q.form, q.printer)) {
        copy_text(q.capability, f->capability);
        copy_text(q.preprinted, f->preprinted);
    }
    const int rc = r.xml ? print_xml_report_file(name, q.printer, 0, 0, 1)
                         : print_report_copies(name, q.form, q.printer, q.capability, q.preprinted, 1, 1, 0);
    // Leaves before the marking below, so a report that failed to print is not marked as printed.
    if (rc != 0)
        print_exit(pm_exit_error);
    // Opened again after printing, because the mark goes on the report that is open.
    open_report(name, false, false);
    mark_report_printed(true);
}

}  // namespace

void use_print_manager_messages() { use_program_messages(print_manager_messages); }

void tell_user(const char* text)
{
    const pm_state& p = pm();
    // Quiet is tested first and so wins over batch: with both set, nothing is written.
    if (p.quiet)
        return;
    if (p.batch) {
        std::fprintf(stderr, "%s\n", text);
        std::fflush(stderr);
        return;
    }
    show_message_box(text);
}

namespace {
std::string vformatted(const char* format, va_list args)
{
    // A longer message is cut to 1023 characters; vsnprintf still ends it properly.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}
}  // namespace

void tell_user_fmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformatted(format, args);
    va_end(args);
    tell_user(text.c_str());
}

void progress_fmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Formatted once here and passed on as plain text through "%s", so a percent sign in a file
    // name is not read as a format.
    const std::string text = vformatted(format, args);
    va_end(args);
    // A batch run's progress is told like its other messages.
    if (pm().batch)
        tell_user(text.c_str());
    else
        set_message_fmt("%s", text.c_str());
}

// Answers from the arguments alone, before any start-up, whether the run will open a window. Its
// cases mirror the choice of mode in print_manager_main, so a new option or a changed argument
// count has to be entered in both.
bool print_manager_needs_window(int argc, char** argv)
{
    if (argc < 2)
        return true;
    const char* a = argv[1];
    // Matched on two characters like the options themselves, so "-d" with any further arguments
    // needs no window.
    for (const char* batch : {"-d", "-p", "-b", "-t", "-?"})
        if (option_is(a, batch))
            return false;
    // A report named alone is reviewed; a name that is no report's gives
    // the usage, which needs no window, as do the wrong counts below.
    auto a_report = [](const char* path) {
        const std::string name = name_part(path);
        return !name.empty() && (name[0] == '#' || is_xml_name(name));
    };
    // Without its argument -v ends with an error and -h gives the usage, and neither needs a
    // window.
    if (option_is(a, "-v") || option_is(a, "-h"))
        return argc >= 3;
    // "-s" with one argument starts the review; with two, the second must be a report's name.
    if (option_is(a, "-s"))
        return argc == 3 || (argc == 4 && a_report(argv[3]));
    // The spool-name form (also after -r): with a printer or -m it prints
    // or mails; alone it is the review of that report.
    if (option_is(a, "-r"))
        return argc == 3 && a_report(argv[2]);
    return argc == 2 && a_report(a);
}

void print_usage()
{
    // Needs the program name to be set already. The lines go straight to standard error and not
    // through tell_user, so -q does not silence them.
    const char* n = pm().program_name.c_str();
    auto m = [](int number) { return message_text(number); };
    std::fprintf(stderr, "%s: %s\n", n, m(PM_USAGE));
    std::fprintf(stderr, "       %s [-?]\n", n);
    std::fprintf(stderr, "       %s [-d [-a | <%s>]]\n", n, m(PM_DAYS));
    std::fprintf(stderr, "       %s [-h <%s:%s>]\n", n, m(PM_HOST), m(PM_DIRECTORY));
    std::fprintf(stderr, "       %s [-t [-q] <%s-%s> <%s-%s>]\n", n, m(PM_SPOOL), m(PM_FILE), m(PM_TEXT), m(PM_FILE));
    std::fprintf(stderr, "       %s [-t -h [-q] <%s-%s> <%s-%s>]\n", n, m(PM_SPOOL), m(PM_FILE), m(PM_HTML_WORD),
                 m(PM_FILE));
    std::fprintf(stderr, "       %s [-p [<%s-%s>]]\n", n, m(PM_PRINTER_WORD), m(PM_NAME));
    std::fprintf(stderr, "       %s [-b [<%s-%s>]]\n", n, m(PM_PRINTER_WORD), m(PM_NAME));
    std::fprintf(stderr, "       %s [-b [-m <%s-%s> [<%s-%s...>]]]\n", n, m(PM_USER), m(PM_NAME), m(PM_USER),
                 m(PM_NAME));
    std::fprintf(stderr, "       %s [%s-%s [-m <%s-%s> [<%s-%s...>]]]\n", n, m(PM_SPOOL), m(PM_FILE), m(PM_USER),
                 m(PM_NAME), m(PM_USER), m(PM_NAME));
    std::fprintf(stderr, "       %s [%s-%s [<%s-%s>]]\n", n, m(PM_SPOOL), m(PM_FILE), m(PM_PRINTER_WORD), m(PM_NAME));
    std::fflush(stderr);
}

// Ends the run from any depth without returning. Files, an unfinished print job and the mail
// message are released before the throw, because they hang on shared state that unwinding would
// not clean up. It may only be called below print_manager_main, whose handler catches the
// exception.
void print_exit(int code)
{
    close_spool_file();
    close_report_scan();
    // A current printer with an open descriptor means that a job was cut short. Both tests are
    // needed, as there may be no current printer at all.
    if (printers().current && printers().current->output_fd >= 0)
        abort_printer(false);
    free_mail();
    if (code == pm_exit_usage)
        print_usage();
    end_screen();
    remove_private_temp_dir();
    throw print_manager_end{code};
}

// The start-up shared by the modes. It resets the base directory, the remote flag and all_users,
// so a mode that sets one of these must do so afterwards; batch, quiet and no_printers_needed are
// read during it and must be set before. A failure leaves through print_exit, so a return means
// success.
int start_print_manager(int argc, char** argv)
{
    pm_state& p = pm();
    // Read again because a report path may have changed the directory since print_manager_main
    // first stored it.
    p.base_dir = platform::current_dir();
    init_screen();
    p.wide_screen = screen().screen_columns >= 132;
    register_login();
    p.program_name = program_name_of(argc > 0 ? argv[0] : nullptr);
    spool_access().remote = false;
    p.all_users = false;
    // The print manager's own key only rings the bell in here.
    entry().print_running = true;
    load_printer_capabilities();
    load_printers();
    if (printer_count() == 0 && !p.no_printers_needed) {
        tell_user(message_text(PM_NO_PRINTERS));
        print_exit(pm_exit_error);
    }
    read_operator_defaults();
    if (read_system_forms() != 0)
        print_exit(pm_exit_error);
    load_report_directories();
    return 0;
}

int print_manager_main(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
    try {
        init_settings();
        register_text_windows();
        use_print_manager_messages();
        messages_state().message_box_title = PM_TITLE;
        // Other modules that end the program come through print_exit this way, and so get the same
        // release of files and screen.
        hooks().terminate = [](int status) { print_exit(status); };
        pm_state& p = pm();
        p.base_dir = platform::current_dir();
        const std::string length = platform::env_or_empty("QUOLENGTH");
        // "66" gives 66; an unset value or "6x" gives 70. The separate test for empty is needed
        // because all_digits accepts an empty text.
        p.page_length = !length.empty() && all_digits(length.c_str()) ? std::atoi(length.c_str()) : 70;
        if (p.page_length <= 0)
            p.page_length = 70;
        // At most eight digits are accepted, which fit the 10-byte text field with its terminator.
        if (p.page_length > 99999999)
            p.page_length = 70;
        copy_text(p.page_length_text, std::to_string(p.page_length));
        const std::string wait = platform::env_or_empty("QUOFORMSWAIT");
        // A value that is not all digits leaves the 30 seconds of the record's default.
        if (!wait.empty() && all_digits(wait.c_str()))
            p.forms_lock_wait = std::atoi(wait.c_str());
        p.no_form = std::string("<") + message_text(PM_NONE) + ">";
        copy_text(p.pattern, "?*");
        p.request = print_request{};
        p.program_name = program_name_of(argc > 0 ? argv[0] : nullptr);

        // An empty text stands in for a missing argument, so option_is is not given a null
        // pointer.
        const char* a = argc > 1 ? argv[1] : "";
        if (argc < 2)
            review_reports(argc, argv);
        else if (option_is(a, "-v"))
            view_report_file(argc, argv);
        else if (option_is(a, "-r")) {
            p.restricted = true;
            if (argc < 3)
                usage_and_exit();
            // Shifted by one, so that the report stands at index 1 as it does without -r.
            handle_report_arguments(argc - 1, argv + 1, 1);
        } else if (option_is(a, "-d"))
            batch_delete_old_reports(argc, argv);
        else if (option_is(a, "-p"))
            batch_print_unprinted(argc, argv);
        else if (option_is(a, "-b"))
            batch_print_batched(argc, argv);
        else if (option_is(a, "-t"))
            batch_convert_report(argc, argv);
        else if (option_is(a, "-s")) {
            if (argc == 3)
                review_reports(argc, argv);
            else if (argc == 4)
                handle_report_arguments(argc, argv, 3);
            else
                usage_and_exit();
        } else if (option_is(a, "-?"))
            usage_and_exit();
        else if (option_is(a, "-h"))
            review_remote_reports(argc, argv);
        else
            handle_report_arguments(argc, argv, 1);
        // A mode that simply returns ends here, so it gets the same release as an early exit. The
        // signal that ended a review becomes the status.
        print_exit(p.signal_exit ? p.signal_exit : pm_exit_ok);
    } catch (const print_manager_end& end) {
        return end.code;
    }
}

}  // namespace quo
