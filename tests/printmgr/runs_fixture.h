// Whole runs of quoprint in a scratch installation whose reports the
// programs of the system wrote: a 4GL report program compiled by quocmp
// and run by quospl -b gives the text spool files (#P00001 and #P00002 not
// printed, #P00003 batched, their times fixed) and an XML report 00004.xml
// titled "A&B". The printer table holds a device printer laser, a printer
// queue office (CUPS lp, the stand-in of tests/programs/tools) and an XML
// spool printer; lib/quouser registers the operator at level 9, nobody at
// level 5 and the mail users bob and carol. Mail goes to the sendmail
// stand-in; the reports are generated once and copied for each test.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <utime.h>

#include <algorithm>
#include <map>

#include "programs/program_runs.h"

namespace quo::testing {

inline const fs::path pm_tools = fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "tools";

// A text report of eight pages of 4 lines: "line n" then a bold "b<c".
inline const char* report_program = R"(define n pic 99
procedure main
  report 'Ledger <A>' length 10 width 80 no-xml no-message
  set n = 0
  while n < 30
    set n = n + 1
    print 'line' n bold 'b<c'
  end-while
  report finish
end
)";

inline const char* xml_program = R"(define n pic 9
procedure main
  report 'A&B' no-message
  set n = 0
  while n < 3
    set n = n + 1
    print 'xml line' n
  end-while
  report finish
end
)";

class PrintManagerRuns : public ProgramRuns {
protected:
    static fs::path& templates()
    {
        static fs::path dir;
        return dir;
    }

    void SetUp() override
    {
        ProgramRuns::SetUp();
        ::chmod(root_.c_str(), 0755);
        for (const char* tool : {"lp", "sendmail"})
            fs::copy_file(pm_tools / tool, root_ / "bin" / tool);
        fs::copy_file(pm_tools / "recorder", root_ / "bin" / "quoxmlspool");
        fs::create_symlink(fs::path(bin_) / "quoprint", root_ / "bin" / "quoprint");
        const std::string me = platform::os_user_name().value_or("unknown");
        write("lib/quouser", me + ":9:E:tester::::::4:\n"
                                  "nobody:5:E:Nobody:none:::::4:\n"
                                  "bob:5:E:Bob:Robert:::@example.org:\n"
                                  "carol:5:E:Carol:Caroline:::carol@example.org:\n");
        write("lib/printers", "laser,dev=" + (root_ / "laser.dev").string() + ",\n"
                              "office,sysname=office,\n"
                              "xmls,sysname=q,xmlspool=fit\n");
        write("lib/printcap", "dumb,\n");
        write("laser.dev", "");
        // The site's forms lock, which every operator locks.
        write("lib/forms.lok", "");
        ::chmod((root_ / "lib" / "forms.lok").c_str(), 0666);
        fs::create_directories(root_ / "reports");
        fs::create_directories(root_ / "cfg");
        extra_env_ = {"QUOLP=" + (root_ / "bin" / "lp").string(), "QUOSENDMAIL=" + (root_ / "bin" / "sendmail").string(),
                      "PATH=" + (root_ / "bin").string() + ":/usr/bin:/bin", "XDG_CONFIG_HOME=" + (root_ / "cfg").string(),
                      "TZ=UTC"};
        make_reports();
    }
    void TearDown() override { ProgramRuns::TearDown(); }

    // The reports, made by the programs once and copied afterwards.
    void make_reports()
    {
        fs::path& saved = templates();
        if (saved.empty()) {
            compile("rep", report_program);
            compile("xrep", xml_program);
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(run_main("rep"), 0) << out;
            extra_env_.push_back("QUOXMLREPORTS=spool");
            ASSERT_EQ(run_main("xrep"), 0) << out;
            extra_env_.pop_back();
            std::vector<fs::path> spools, xml;
            for (const auto& e : fs::directory_iterator(root_ / "reports"))
                (e.path().extension() == ".xml" ? xml : spools).push_back(e.path());
            std::sort(spools.begin(), spools.end());
            ASSERT_EQ(spools.size() + xml.size(), 5u) << "three spool files, an XML report and its style sheet";
            char pattern[] = "/tmp/quoprint_reportsXXXXXX";
            saved = ::mkdtemp(pattern);
            int n = 0;
            for (const fs::path& p : spools) {
                if (p.extension() == ".xsl")
                    continue;
                char name[16];
                std::snprintf(name, sizeof name, "#P%05d", ++n);
                fs::copy_file(p, saved / name);
            }
            fs::copy_file(xml[0], saved / "00004.xml");
            // Only #P00003 is batched: the XML report is not printed.
            std::string doc = read_all(saved / "00004.xml");
            const size_t mark = doc.find("<printed>B");
            ASSERT_NE(mark, std::string::npos);
            doc[mark + 9] = 'N';
            std::ofstream(saved / "00004.xml", std::ios::binary) << doc;
            fs::copy_file(with_xsl(xml[0]), saved / "00004.xsl");
            for (const char* name : {"#P00001", "#P00002"})
                set_first_byte(saved / name, ' ');
            std::atexit([] { fs::remove_all(templates()); });
            for (const auto& e : fs::directory_iterator(root_ / "reports"))
                fs::remove(e.path());
        }
        int minute = 0;
        for (const char* name : {"#P00001", "#P00002", "#P00003", "00004.xml", "00004.xsl"}) {
            fs::copy_file(saved / name, root_ / "reports" / name);
            const std::string path = (root_ / "reports" / name).string();
            ::chmod(path.c_str(), 0644);
            // 15 March 2024 from 10:00 UTC, a minute apart.
            struct utimbuf t {1710496800 + 60 * minute, 1710496800 + 60 * minute};
            ::utime(path.c_str(), &t);
            ++minute;
        }
    }
    static fs::path with_xsl(const fs::path& xml)
    {
        fs::path p = xml;
        return p.replace_extension(".xsl");
    }
    // The status letter changed, the file's time kept.
    static void set_first_byte(const fs::path& p, char c)
    {
        struct stat st;
        const bool timed = ::stat(p.c_str(), &st) == 0;
        {
            std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(0);
            f.put(c);
        }
        if (timed) {
            struct utimbuf t {st.st_atime, st.st_mtime};
            ::utime(p.c_str(), &t);
        }
    }

    // A run of quoprint (or of another program of the build, or a shell
    // command with "sh") in the scratch directory, its standard output and
    // error together in out; as_nobody runs it as the second account.
    int quoprint(std::vector<std::string> args, std::string& output, bool as_nobody = false,
                 const std::string& program = "quoprint")
    {
        std::vector<std::string> argv;
        if (as_nobody)
            argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        argv.push_back(program == "sh" ? "/bin/sh" : program[0] == '/' ? program : bin_ + "/" + program);
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env_text = {"QUOLAN=" + root_.string(), "TMP=" + (root_ / "tmp").string(),
                                             "HOME=" + root_.string()};
        fs::create_directories(root_ / "tmp");
        ::chmod((root_ / "tmp").c_str(), 01777);
        env_text.insert(env_text.end(), extra_env_.begin(), extra_env_.end());
        if (as_nobody) {
            fs::create_directories(root_ / "cfg-nobody");
            ::chown((root_ / "cfg-nobody").c_str(), 65534, 65534);
            std::replace_if(
                env_text.begin(), env_text.end(), [](const std::string& e) { return e.rfind("XDG_CONFIG_HOME=", 0) == 0; },
                "XDG_CONFIG_HOME=" + (root_ / "cfg-nobody").string());
        }
        std::vector<char*> av, ev;
        for (std::string& a : argv)
            av.push_back(a.data());
        av.push_back(nullptr);
        for (std::string& e : env_text)
            ev.push_back(e.data());
        ev.push_back(nullptr);
        const fs::path out_file = root_ / "quoprint-out.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string cwd = fs::current_path();
        fs::current_path(cwd_.empty() ? root_ : cwd_);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, av[0], &actions, nullptr, av.data(), ev.data());
        fs::current_path(cwd);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        output = read_all(out_file);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string report(const std::string& name) { return read_all(root_ / "reports" / name); }

    std::vector<std::vector<std::string>> calls(const std::string& file) { return recorded_calls(root_ / file); }

    bool root() const { return ::geteuid() == 0; }
    // A setting of the runs, in place of the one of that name.
    void set_env(const std::string& name, const std::string& value)
    {
        std::erase_if(extra_env_, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        extra_env_.push_back(name + "=" + value);
    }
};

}  // namespace quo::testing
