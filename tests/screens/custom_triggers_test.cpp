// Customisation triggers: the argument vectors they build, how each type
// runs and what its status does, a 4GL trigger's returned line, documents,
// and the launch of the customisation tool.
#include "grid_fixture.h"

#include "base/programs.h"
#include "base/textwin/hooks.h"
#include "platform/process.h"
#include "platform/registry_store.h"
#include "screens/custom_triggers.h"
#include "screens/customisation.h"

#include <fstream>
#include <sys/stat.h>

using namespace quo;
using namespace quo::testing;

namespace {

class Triggers : public GridTest {
protected:
    customisation parsed;
    std::string old_path;

    void SetUp() override
    {
        GridTest::SetUp();
        old_path = platform::env_or_empty("PATH");
        reset_custom_triggers();
    }
    void TearDown() override
    {
        platform::set_env("PATH", old_path.c_str());
        GridTest::TearDown();
    }
    void script(const std::string& name, const std::string& body)
    {
        const std::filesystem::path p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), 0755);
    }
    const custom_screen* group(const std::string& blocks)
    {
        parsed = customisation{};
        parse_customisation("screen accounts\n{\n" + blocks + "}\n", "t.pcs", parsed);
        return parsed.groups.at(0).get();
    }
    static std::string trigger(const std::string& point, const std::string& type, const std::string& run,
                               const std::string& name = "")
    {
        return "trigger\n{\ntrigger_point = " + point + "\ntype = " + type + "\nrun = " + run +
               (name.empty() ? "" : "\nname = " + name) + "\n}\n";
    }
    void ready()
    {
        fill_accounts(1);  // id 1, credit 37, region south
        start_screen();
    }
};

TEST_F(Triggers, TheArgumentVectorTakesFieldValuesForUnquotedWords)
{
    ready();
    std::vector<std::string> words;
    ASSERT_EQ(build_trigger_command(words, "'/opt/my tool' region \"region\"  credit\tid", nullptr, 0,
                                    custom_flag::command, ""),
              0);
    EXPECT_EQ(words, (std::vector<std::string>{"/opt/my tool", "south", "region", std::string(15, ' ') + "37.00",
                                               std::string(19, ' ') + "1"}));
    // A 4GL trigger: the engine of the installation, -p and the return file
    // when the field's text goes along, which comes last, blanks cut.
    options().batch_mode = true;
    rs().top->argv = {"prog", "a1", "b2"};
    char text[] = "north     ";
    ASSERT_EQ(build_trigger_command(words, "fill region", text, 10, custom_flag::quolan, "/tmp/ret"), 0);
    EXPECT_EQ(words, (std::vector<std::string>{dir.string() + "/bin/quospl", "-b", "-p", "/tmp/ret", "fill", "south",
                                               "north", "-params", "a1", "b2"}));
    options().batch_mode = false;
    fe.statuses.clear();
    EXPECT_EQ(build_trigger_command(words, "tool nosuch", nullptr, 0, custom_flag::command, ""), -1);
    EXPECT_EQ(build_trigger_command(words, "tool '" + std::string(5000, 'x') + "'", nullptr, 0, custom_flag::command, ""), -1);
    EXPECT_EQ(fe.all_statuses(), "Unknown override field: nosuch\nParameter list too large for trigger\n");
}

TEST_F(Triggers, AStatusStopsTheActionOnlyForTypesWithStatus)
{
    ready();
    script("fail", "exit 1");
    script("killed", "kill -TERM $$");
    script("fine", "exit 0");
    const std::string fail = (dir / "fail").string(), killed = (dir / "killed").string();
    const struct {
        std::string type, run;
        int result;
    } table[] = {
        {"command_with_status", fail, -1},
        {"unix_with_status", killed, -1},
        {"command", fail, 0},
        {"command_with_status", (dir / "fine").string(), 0},
        {"windows_with_status", fail, -1},  // a program: run as a command
        {"command_with_status", (dir / "missing").string(), 0},
    };
    for (const auto& r : table) {
        const custom_screen* g = group(trigger("after_accept", r.type, r.run, "credit"));
        EXPECT_EQ(run_trigger(g, custom_flag::after_accept, "credit", "", 0, nullptr, 0), r.result) << r.type << " " << r.run;
    }
    EXPECT_NE(fe.all_statuses().find("Can't execute '" + (dir / "missing").string() + "'"), std::string::npos);
    // No trigger at the point, or one without a command: nothing runs.
    const custom_screen* g = group(trigger("after_accept", "command_with_status", "", "credit"));
    EXPECT_EQ(find_trigger(g, custom_flag::after_accept, "credit", "", 0), nullptr);
    EXPECT_EQ(run_trigger(g, custom_flag::before_accept, "credit", "", 0, nullptr, 0), 0);
}

TEST_F(Triggers, AQuolanTriggersLineBecomesTheFieldsDefault)
{
    ready();
    // The engine of the installation: writes its answer into the -p file.
    script("bin/quospl", "while [ \"$1\" != \"-p\" ]; do shift; done\n"
                         "echo \"$@\" > \"$(dirname \"$2\")/args\"\n"
                         "printf 'West region and more\\nsecond\\n' > \"$2\"\nexit 0");
    const custom_screen* g = group(trigger("before_accept", "quolan", "fill id", "region"));
    char text[] = "north     ";
    EXPECT_EQ(run_trigger(g, custom_flag::before_accept, "region", "", 0, text, 10), 0);
    EXPECT_EQ(std::string(text, 10), "West regio");
    const custom_entry* accept = find_custom_entry(g, custom_kind::accept, "region", "", 0, 0, 0);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->default_text, "West regio");
    // The return file was a new private file, removed after the run.
    const std::string args = read_all(dir / "args");
    EXPECT_NE(args.find("fill"), std::string::npos) << args;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        EXPECT_NE(f.path().filename().string().rfind("PCS", 0), 0u) << f.path();

    // Ending with status 1: the default stays, the action stops.
    script("bin/quospl", "exit 1");
    char other[] = "east      ";
    EXPECT_EQ(run_trigger(g, custom_flag::before_accept, "region", "", 0, other, 10), -1);
    EXPECT_EQ(std::string(other, 10), "east      ");
    EXPECT_EQ(accept->default_text, "West regio");
}

TEST_F(Triggers, ADocumentNeedsAProgramForItsTypeAndAnUnknownTypeIsSaidOnce)
{
    ready();
    // xdg-mime knows the type of the document but no program for it.
    script("path/xdg-mime", "if [ \"$2\" = filetype ]; then echo application/x-sheet; fi\nexit 0");
    script("path/xdg-open", "echo \"$@\" > " + (dir / "opened").string());
    platform::set_env("PATH", (dir / "path").c_str());
    const custom_screen* g = group(trigger("confirmed", "windows", "report.sheet", "save"));
    EXPECT_EQ(run_trigger(g, custom_flag::confirmed, "save", "", 0, nullptr, 0), 0);
    EXPECT_EQ(run_trigger(g, custom_flag::confirmed, "save", "", 0, nullptr, 0), 0);
    EXPECT_EQ(fe.all_statuses(), "Trigger command extension not known: .sheet\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "opened"));
    // With a program for the type the desktop's opener gets the document.
    script("path/xdg-mime", "if [ \"$2\" = filetype ]; then echo text/x-note; else echo notes.desktop; fi");
    const custom_screen* h = group(trigger("confirmed", "windows", "memo.note", "save"));
    EXPECT_EQ(run_trigger(h, custom_flag::confirmed, "save", "", 0, nullptr, 0), 0);
    EXPECT_EQ(read_all(dir / "opened"), "memo.note\n");
}

TEST_F(Triggers, TheCustomiserGetsTheProgramItsFileTheUnitAndTheModes)
{
    fill_accounts(1);
    platform::set_registry_user_dir((dir / "user").string());
    // Without the tool's place in the registry: the message only.
    start_screen();
    fe.statuses.clear();
    launch_customiser();
    EXPECT_EQ(fe.all_statuses(), "Can't locate QUOSCR.EXE on workstation\n");

    script("quoscr", "echo \"$@\" > " + (dir / "tool_args").string());
    platform::reg_value v;
    v.name = "Path_op6";
    v.text = (dir / "quoscr").string();
    ASSERT_EQ(platform::write_registry_value(platform::reg_root::local_machine, "Software/QUOLAN/QUOSCR", v), 0);
    std::ofstream(dir / "prog.pcs") << "screen accounts\n{\n}\n";
    ::chmod((dir / "prog.pcs").c_str(), 0600);
    rs().current->customisation = std::make_shared<customisation>();
    customisation_of(rs().current)->file_name = (dir / "prog.pcs").string();
    fe.clear_log();
    textwin_hook_table().launch_customiser();
    int status = 0;
    ASSERT_GT(program_starts().last_process, 0);
    platform::wait_process(program_starts().last_process, &status, -1);
    EXPECT_EQ(read_all(dir / "tool_args"),
              rs().current->path + " -m " + (dir / "prog.pcs").string() + " -s accounts\n");
    bool noted = false;
    for (const std::string& l : fe.log()) noted = noted || l == "open Screen Customiser Launch";
    EXPECT_TRUE(noted);
    // LaunchMessage "no": no note.
    v.name = "LaunchMessage";
    v.text = "no";
    ASSERT_EQ(platform::write_registry_value(platform::reg_root::current_user, "Software/QUOLAN/QuoScreen", v), 0);
    fe.clear_log();
    launch_customiser();
    platform::wait_process(program_starts().last_process, &status, -1);
    for (const std::string& l : fe.log()) EXPECT_NE(l, "open Screen Customiser Launch");
    platform::set_registry_user_dir("");
}

}  // namespace
