// The print manager's routines in this process: a scratch installation
// (lib/quouser with the operator at a level of the test's choice, a printer
// table, a report directory), the operator registered, and every record of
// the print manager put back between tests. Batch mode: messages go to
// standard error, no dialog is shown.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/login.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "platform/env.h"
#include "platform/registry_store.h"
#include "platform/user.h"
#include "printmgr/access/spool_access.h"
#include "printmgr/forms.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/printer_lists.h"
#include "printmgr/report_list.h"
#include "printmgr/review.h"
#include "printmgr/settings_file.h"
#include "printmgr/spool_reader.h"
#include "screens/printers.h"

namespace quo::testing {

namespace fs = std::filesystem;

inline std::string read_file_text(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class PrintManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quoprint_unitXXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "lib");
        fs::create_directories(root_ / "rep");
        fs::create_directories(root_ / "cfg");
        write("lib/printers", "laser,dev=" + (root_ / "laser.dev").string() + ",\n");
        write("lib/printcap", "dumb,\n");
        write("laser.dev", "");
        register_as(9);
        platform::set_env("QUOLAN", root_.c_str());
        platform::unset_env("NETQUOLAN");
        platform::unset_env("REPORTDIR");
        platform::unset_env("SPOOLDIR");
        platform::unset_env("QUOPRINTERS");
        platform::unset_env("ALTREPORTDIRS");
        platform::set_registry_user_dir((root_ / "cfg").string());
        saved_cwd_ = fs::current_path();
        // The report directory is the working directory, as the start-up
        // leaves it.
        fs::current_path(root_ / "rep");
        reset_all();
    }
    void TearDown() override
    {
        reset_all();
        platform::set_registry_user_dir("");
        fs::current_path(saved_cwd_);
        fs::remove_all(root_);
    }
    void reset_all()
    {
        reset_spool_reader();
        reset_report_lists();
        reset_forms_state();
        reset_settings_cache();
        reset_spool_access();
        reset_review_state();
        reset_pm_state();
        reset_printer_state();
        reset_install_roots();
        reset_login();
        reset_messages();
        use_print_manager_messages();
        init_settings();
        register_login();
        pm_state& p = pm();
        p.no_form = "<none>";
        p.batch = true;
        p.quiet = true;
        p.program_name = "quoprint";
        p.base_dir = root_.string();
        p.chosen_dir = (root_ / "rep").string();
        messages_state().batch_mode = true;
    }
    // The operator's line of lib/quouser, at a level (the next reset reads it).
    void register_as(int level, const std::string& more = "")
    {
        const std::string me = platform::os_user_name().value_or("unknown");
        write("lib/quouser", me + ":" + std::to_string(level) + ":E:tester::::::4:\n" + more);
    }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) { return read_file_text(root_ / name); }
    // A text spool file of the runtime's shape in the report directory.
    void spool(const std::string& name, char status, const std::string& title, const std::string& pages,
               const std::string& form = "", const std::string& access = std::string(80, ' '))
    {
        write("rep/" + name, std::string(1, status) + title + "\n20,80\n0000000002\n" + form + "\n" + access +
                                 "\n\f" + pages);
    }
    void load_printers_list()
    {
        load_printer_capabilities();
        load_printers();
    }

    fs::path root_;
    fs::path saved_cwd_;
};

}  // namespace quo::testing
