#include "devtools/batch_job.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/login.h"
#include "base/paths_temp.h"
#include "base/settings.h"
#include "base/warning_box.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/process.h"
#include "screens/mail.h"

namespace quo {

namespace {

// The longest command line of a job.
constexpr size_t command_line_size = 1024;

struct batch_run {
    char queue = 0;            // 's', 'q' or 'c'; 0 until -q is read
    std::string directory;     // the job's working directory (-h)
    bool have_directory = false;
    bool wait_and_mail = false;  // -m, -w
    bool make_output = false;    // -m
    std::string output_file;     // the temporary output file made for -m
    std::string log_file;        // -o
    std::vector<std::string> job;  // the program or command and its arguments
};

void batch_box(const char* text) { show_warning_box("QUOBATCH", text); }

// A note of where the job's output goes, on the standard error output.
void tell(const std::string& text) { std::fprintf(stderr, "quobatch: %s\n", text.c_str()); }

// The program's name as called, for the usage line.
std::string called_name(const char* arg0)
{
    const std::string p = arg0 && *arg0 ? arg0 : "quobatch";
    const size_t cut = p.find_last_of('/');
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// The options: -1 for a usage error, 0 to end at once with status 0, 1 to
// go on with the job.
int read_batch_options(int argc, char** argv, batch_run& run)
{
    int arg = 1;
    bool first = true;
    bool program_next = false;
    for (; arg < argc && argv[arg][0] == '-' && !program_next; first = false) {
        const char* option = argv[arg];
        if (std::strlen(option) != 2)
            return -1;
        const char letter = char(std::tolower(static_cast<unsigned char>(option[1])));
        const bool has_value = arg + 1 < argc;
        switch (letter) {
        case 'q': {
            if (!first || !has_value)
                return -1;
            char q = char(std::tolower(static_cast<unsigned char>(argv[arg + 1][0])));
            if (q == 'p')
                q = 's';
            if (q != 's' && q != 'q' && q != 'c')
                return -1;
            run.queue = q;
            arg += 2;
            break;
        }
        case 'h':
            if (!run.queue || run.have_directory || !has_value)
                return -1;
            run.directory = argv[arg + 1];
            run.have_directory = true;
            arg += 2;
            break;
        case 'o':
            if (first || !has_value)
                return -1;
            run.log_file = argv[arg + 1];
            arg += 2;
            break;
        case 'm':
            run.make_output = true;
            run.wait_and_mail = true;
            ++arg;
            break;
        case 'w':
            run.wait_and_mail = true;
            ++arg;
            break;
        case 'z':
            program_next = true;
            ++arg;
            break;
        case 'b':
        case 'p':
        case 't':
            // A queue or a start time: jobs start at once, the value is
            // passed over.
            if (first)
                return 0;
            if (!run.queue || !has_value)
                return -1;
            arg += 2;
            break;
        case 'n':
            if (first || !has_value)
                return -1;
            arg += 2;
            break;
        case 'c':
        case 'd':
        case 'l':
        case 'r':
        case 's':
            return 0;
        default:
            return -1;
        }
    }
    if (!run.queue || arg >= argc)
        return -1;
    run.job.assign(argv + arg, argv + argc);
    return 1;
}

// The job's command line as the mail shows it: each argument followed by a
// blank, those of s and q quoted where they are empty, begin with a quote
// or hold a blank (a quote inside doubled), cut to 1023 characters.
std::string command_line_text(const std::vector<std::string>& arguments, bool quote)
{
    std::string line;
    auto put = [&](char c) {
        if (line.size() + 2 < command_line_size)
            line += c;
    };
    for (const std::string& a : arguments) {
        const bool quoted = quote && (a.empty() || a[0] == '"' || a.find(' ') != std::string::npos);
        if (quoted)
            put('"');
        for (char c : a) {
            if (quoted && c == '"')
                put('"');
            put(c);
        }
        if (quoted)
            put('"');
        put(' ');
    }
    return line;
}

// Who gets the job's output: QUOBATCHMAIL, else the login name, else
// "self".
std::string mail_receiver()
{
    std::string receiver = platform::env_or_empty("QUOBATCHMAIL");
    if (receiver.size() > 200)
        receiver.resize(200);
    if (receiver.empty())
        receiver = get_login_name();
    if (receiver.empty())
        receiver = "self";
    return receiver;
}

// Mails the output file with the job's line and its times. A mail that
// cannot be sent is said on the standard error and at the end of the file,
// which stays where it is.
void mail_output(const batch_run& run, const std::string& program_line, std::time_t started)
{
    std::FILE* output = std::fopen(run.output_file.c_str(), "r");
    if (!output)
        return;
    start_mail("Output of background job");
    add_mail_text("Program:");
    add_mail_text(program_line);
    add_mail_text("Start time: " + calendar_text(started));
    add_mail_text("");
    char line[1024];
    while (std::fgets(line, sizeof line, output)) {
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            --n;
        add_mail_text(std::string(line, n));
    }
    std::fclose(output);
    add_mail_text("");
    add_mail_text("End time: " + calendar_text(platform::current_time()));
    const std::string receiver = mail_receiver();
    if (send_mail(receiver, 1, 0) == 0) {
        tell("the job's output was mailed to '" + receiver + "'; it is kept in '" + run.output_file + "'");
        return;
    }
    free_mail();
    char text[300];
    std::snprintf(text, sizeof text, "Unable to send mail to '%s'", receiver.c_str());
    batch_box(text);
    tell("the job's output is in '" + run.output_file + "'");
    if (std::FILE* f = std::fopen(run.output_file.c_str(), "a")) {
        std::fprintf(f, "%s\n", text);
        std::fclose(f);
    }
}

}  // namespace

int batch_main(int argc, char** argv)
{
    find_install_root();
    batch_run run;
    const int read = read_batch_options(argc, argv, run);
    if (read <= 0) {
        if (read < 0) {
            const std::string text = "Incorrect QUOBATCH parameters passed\nUsage: " + called_name(argv[0]) +
                                     " -q s|q|c [-h directory] [-m] [-w] [-o file] [-z] program [arguments]";
            batch_box(text.c_str());
        }
        return read < 0 ? 1 : 0;
    }
    if (!run.log_file.empty())
        platform::set_env("QUOBATCHLOG", run.log_file.c_str());
    if (run.make_output) {
        // The output file: a new name with the prefix BL in TMPDIR, made
        // exclusively and for this user alone.
        const std::string dir = platform::env_or_empty("TMPDIR");
        char name[1024];
        if (create_temp_file(dir.empty() ? "/tmp" : dir.c_str(), name, sizeof name, "", 1, "BL") == 0) {
            run.output_file = name;
            platform::set_env("QUOBATCHLOG", name);
        }
    }

    const std::string bin = found_roots().install_bin;
    std::vector<std::string> job_argv;
    std::string program, program_line;
    platform::spawn_setup setup;
    if (run.have_directory)
        setup.directory = run.directory.c_str();
    // The job's own output goes into the output file that -m made.
    if (!run.output_file.empty())
        setup.output_file = run.output_file.c_str();
    bool detached = false;
    if (run.queue == 'c') {
        program = run.job[0];
        job_argv = run.job;
        setup.search_path = true;
        program_line = command_line_text(run.job, false);
    } else if (run.wait_and_mail || !platform::env_or_empty("QUOBATCHLOG").empty()) {
        program = bin + (run.queue == 's' ? "quospl" : "quosql");
        job_argv = {program, "-b"};
        job_argv.insert(job_argv.end(), run.job.begin(), run.job.end());
        program_line = command_line_text(run.job, true);
    } else {
        // The job runs from a second copy of the tool, which makes its
        // output file, waits for the job and mails the output, apart from
        // the caller: a session of its own, nothing read from or written
        // to the caller's terminal.
        program = bin + "quobatch";
        job_argv = {program, "-q", std::string(1, run.queue), "-m"};
        if (run.job[0][0] == '-')
            job_argv.push_back("-z");  // a program whose name begins with '-'
        job_argv.insert(job_argv.end(), run.job.begin(), run.job.end());
        setup.input_file = "/dev/null";
        setup.output_file = "/dev/null";
        setup.new_session = true;
        detached = true;
    }
    std::vector<const char*> args;
    for (const std::string& a : job_argv)
        args.push_back(a.c_str());
    args.push_back(nullptr);

    const std::time_t started = platform::current_time();
    const int pid = platform::spawn_process_with(program.c_str(), args.data(), nullptr, setup);
    if (pid < 0) {
        char text[1200];
        std::snprintf(text, sizeof text, "Can't run program (error=%d)\nProgram : %s", errno, program.c_str());
        batch_box(text);
        return 1;
    }
    if (detached) {
        // The copy makes the output file; what the user is told here is
        // where to look for it.
        const std::string dir = platform::env_or_empty("TMPDIR");
        tell("the job runs in the background; its output will be mailed to '" + mail_receiver() +
             "' and kept in a file BL... in " + (dir.empty() ? "/tmp" : dir));
        return 0;
    }
    if (!run.wait_and_mail)
        return 0;
    int status = 0;
    while (platform::wait_process(pid, &status, -1) < 0 && errno == EINTR) {
    }
    if (!run.output_file.empty())
        mail_output(run, program_line, started);
    return 0;
}

}  // namespace quo
