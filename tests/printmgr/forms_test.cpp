// The system form types: the file's lines read and written, the order,
// the defaults and their lookup, the personal defaults, and the lock file's
// record locks between processes.
#include <signal.h>
#include <sys/wait.h>

#include "pm_fixture.h"
#include "printmgr/forms_admin.h"

namespace quo::testing {
namespace {

class Forms : public PrintManagerTest {
protected:
    // The base wrote a table with laser alone. The list is loaded after the rewrite so that lp is
    // in it, since forms of unknown printers are not usable.
    void SetUp() override
    {
        PrintManagerTest::SetUp();
        write("lib/printers", "laser,dev=/dev/null,\nlp,dev=/dev/null,\n");
        load_printers_list();
    }
};

TEST_F(Forms, LinesReadAndWrittenBack)
{
    // Fields missing at the end of a line are read as empty or 0, as for form 10. The quotes keep
    // the comma of "A, B" inside one field and are put back on writing.
    load_forms("10,invoice,laser\n"
               "# a comment\n"
               "\n"
               "11,labels,lp,\"A, B\",Y,hp,/forms/l.frm\n"
               " 12,indented,lp\n");
    ASSERT_EQ(form_count(forms().all), 2);
    const form_entry* invoice = form_at(forms().all, 0);
    EXPECT_EQ(invoice->id, 10);
    EXPECT_EQ(invoice->description, "");
    EXPECT_EQ(invoice->system_default, 0);
    const form_entry* labels = form_at(forms().all, 1);
    EXPECT_EQ(labels->description, "A, B");
    EXPECT_EQ(labels->capability, "hp");
    EXPECT_EQ(labels->preprinted, "/forms/l.frm");
    EXPECT_EQ(forms_text(), "10,invoice,laser\n11,labels,lp,\"A, B\",Y,hp,/forms/l.frm\n")
        << "comments and lines not beginning with a letter or digit go";
    ASSERT_EQ(write_forms_file(), 0);
    std::string again = read("lib/forms");
    load_forms(again);
    EXPECT_EQ(forms_text(), again);
}

TEST_F(Forms, UsableFormsAndTheirDefaults)
{
    // Form 3 stays in the list of all forms but not among the usable ones, whose order becomes 2,
    // 1, 4.
    load_forms("1,inv,laser\n2,inv,lp,,Y\n3,inv,gone,,Y\n4,lab,lp\n");
    EXPECT_EQ(form_count(forms().all), 4);
    ASSERT_EQ(form_count(forms().usable), 3) << "a form of a printer not in the list is not usable";
    EXPECT_EQ(form_at(forms().usable, 0)->id, 2) << "a default form sorts first in its name";
    const form_entry* f = find_default_form("INV", nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->id, 2);
    EXPECT_EQ(find_default_form("inv", "laser"), nullptr) << "a form that is no default is never found";
    EXPECT_EQ(find_default_form("lab", nullptr), nullptr);
    // Index 1 is form 1, because the default form 2 has moved ahead of it.
    set_default_form(forms().usable, 1, 1);
    EXPECT_EQ(find_default_form("inv", "laser")->id, 1) << "the user's default comes first";
}

TEST_F(Forms, PersonalDefaultsThatNoLongerFitAreRemoved)
{
    // The pairs are 1 with inv, 2 with INV, and 3 without a name. They are read before the forms;
    // loading the forms then drops those that do not match.
    read_personal_defaults("1,2,3", "inv,INV");
    ASSERT_EQ(forms().personal->count, 3) << "a name list shorter than the ids gives pairs without a name";
    load_forms("1,inv,laser\n2,inv,lp,,Y\n");
    EXPECT_EQ(forms().personal->count, 1) << "2 differs in case, 3 has no form";
    EXPECT_EQ(personal_ids_text(), "1");
    EXPECT_EQ(personal_names_text(), "inv");
    // The shortened list is also written to the operator's settings file. The newline in the
    // searched text rules out a leftover "1,2,3".
    EXPECT_NE(read_file_text(own_settings_path()).find("Form Id=1\n"), std::string::npos);
    reset_forms_state();
    read_personal_defaults("5,,6", "a,b,c");
    EXPECT_EQ(forms().personal->count, 1) << "an empty id ends the pairs";
}

TEST_F(Forms, TheAdministrationsHelpers)
{
    load_forms("1,inv,laser,,Y\n2,inv,lp,,,,/f/a\n5,lab,lp\n");
    item_array* view = filter_forms_by_name("INV");
    EXPECT_EQ(form_count(view), 2);
    // One more than the highest id, 5; the free ids 3 and 4 are not used.
    EXPECT_EQ(next_form_id(), 6);
    // Name, printer and preprinted file are compared without regard to case, and all three must
    // agree: the same form with an empty file name is no duplicate.
    EXPECT_TRUE(is_duplicate_form(view, "Inv", "LP", "/f/A"));
    EXPECT_FALSE(is_duplicate_form(view, "inv", "lp", ""));
    EXPECT_EQ(count_forms_named(view, "inv"), 2);
    make_only_form_default(view, "inv");
    EXPECT_EQ(form_at(view, 0)->system_default, 1);
    EXPECT_EQ(form_at(view, 1)->system_default, 0);
    // The filtered array belongs to the caller, who frees it; a null name gives every form.
    free_item_array(view);
    view = filter_forms_by_name(nullptr);
    EXPECT_EQ(form_count(view), 3);
    free_item_array(view);
}

// A child that takes a lock of the forms file and holds it until killed.
pid_t holder(int mode)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    // Record locks of one process never conflict with each other, so the competing lock has to be
    // held by a second process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        reset_forms_state();
        lock_forms(mode, false);
        // Sent after lock_forms has returned. The parent waits for this byte, so it does not try
        // its own lock too early.
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return pid;
}

// SIGKILL leaves the child no chance to unlock, so its locks go with the process. Waiting for it
// makes sure that it has ended before the next attempt.
void end(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
}

TEST_F(Forms, TheLockFileBetweenProcesses)
{
    write("lib/forms.lok", "");
    pm().forms_lock_wait = 0;
    const pid_t reader = holder(lock_mode::reader);
    EXPECT_EQ(lock_forms(lock_mode::reader, false), 0) << "readers share";
    unlock_forms(lock_mode::reader, false);
    EXPECT_EQ(lock_forms(lock_mode::writer, false), -1) << "a batch writer gives up while a reader reads";
    EXPECT_EQ(lock_forms(lock_mode::administrator, false), 0) << "the administrator's bytes are others";
    EXPECT_NE(read("lib/forms.lok").find(login().login_name), std::string::npos) << "its name for the others to see";
    unlock_forms(lock_mode::administrator, false);
    end(reader);
    EXPECT_EQ(lock_forms(lock_mode::writer, false), 0);
    unlock_forms(lock_mode::writer, false);

    const pid_t admin = holder(lock_mode::administrator);
    EXPECT_EQ(lock_forms(lock_mode::administrator, false), -1);
    end(admin);
    EXPECT_EQ(lock_forms(lock_mode::administrator, false), 0) << "a killed administrator leaves no lock";
}

}  // namespace
}  // namespace quo::testing
