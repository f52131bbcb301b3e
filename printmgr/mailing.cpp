/*
 * Mails reports and grants users access to them. A mail is built in a fixed order: start_mail, the
 * text lines, send_mail for each group of recipients, then free_mail. The report text comes from
 * the open report, so a report is opened before its text is added. The user directory in
 * pm().users links the dialogs to the sending: users selected there become recipients or names on
 * the access list. mail_reports and grant_report_access create it and free it again before they
 * return.
 */
#include "printmgr/mailing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "base/login.h"
#include "base/paths_temp.h"
#include "base/textwin/screen.h"
#include "data/access/plainfile.h"
#include "platform/files.h"
#include "printmgr/conversion.h"
#include "printmgr/dialogs.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/report_list.h"
#include "printmgr/spool_reader.h"
#include "printmgr/user_directory.h"
#include "screens/mail.h"

namespace quo {

namespace {

// Tag mode without a tagged report does not count, so mail_reports then sends the current report.
bool in_tag_mode()
{
    const report_list* l = report_lists().list;
    return l && l->tag_mode && l->tagged_count > 0;
}

// Gives -1, so that a caller can return the call itself.
int mail_text_failed()
{
    tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_ERROR_WRITING_TO), "bin/quomail", message_text(PM_ERRNO), errno);
    return -1;
}

// Empty words are dropped: "ann,,bob" split at "," gives "ann" and "bob".
std::vector<std::string> words_of(const std::string& text, const char* separators)
{
    std::vector<std::string> out;
    std::string word;
    // The separator added at the end closes the last word; separators must therefore hold at least
    // one character.
    for (char c : text + separators[0]) {
        if (std::strchr(separators, c)) {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// Sends to the recipients in groups that the mail service takes at once;
// a group not sent is told with the service's reason.
int send_to(const std::vector<std::string>& recipients, bool registered)
{
    if (recipients.empty()) {
        tell_user_fmt("%s: %s", message_text(PM_MAIL_NOT_SENT), message_text(PM_NO_RECIPIENT));
        return -1;
    }
    int result = 0;
    std::string group;
    // A failed group sets the result to -1 but does not hold back the groups after it.
    auto send_group = [&] {
        if (!group.empty() && send_mail(group, 0, registered ? 1 : 0) != 0) {
            tell_user_fmt("%s: %s", message_text(PM_MAIL_NOT_SENT), mail().failure.c_str());
            result = -1;
        }
        group.clear();
    };
    for (const std::string& r : recipients) {
        // The 2 stands for the ", " between names. A group of 240 characters takes a name of 7
        // (249), while a name of 8 reaches 250 and starts the next group. A longer single name
        // goes out in a group of its own.
        if (!group.empty() && group.size() + 2 + r.size() >= 250)
            send_group();
        group += (group.empty() ? "" : ", ") + r;
    }
    send_group();
    return result;
}

}  // namespace

// Begins the mail with the operator's covering text. If at least one line is filled, a blank line
// and then all lines go in, empty ones included; if none is, nothing is added.
int start_report_mail(const std::string& subject)
{
    if (start_mail(subject.substr(0, 260)) != 0)
        return mail_text_failed();
    const mail_settings& m = pm().mail;
    bool any = false;
    for (const auto& line : m.text)
        any = any || line[0];
    if (any) {
        if (add_mail_text("") != 0)
            return mail_text_failed();
        for (const auto& line : m.text)
            if (add_mail_text(line) != 0)
                return mail_text_failed();
    }
    return 0;
}

// Adds the open report and returns 1, or -1 on failure. An XML report is first converted to text
// in a temporary file; any other is read line by line from the spool file.
int add_report_to_mail()
{
    open_report_state& r = open_report_state_of();
    if (r.xml) {
        const std::string text_file = private_temp_file(".txt");
        if (text_file.empty())
            return mail_text_failed();
        // The file must already exist, as O_CREAT is not given, and O_NOFOLLOW refuses a symbolic
        // link in its place.
        const int fd = ::open(text_file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        const int converted = fd >= 0 ? convert_xml_report(fd, false, false) : -1;
        if (fd >= 0)
            ::close(fd);
        std::string text;
        // The text is read into memory and the file removed before the conversion's result is
        // looked at, so a failed conversion leaves no file behind.
        platform::read_file(text_file, text);
        ::unlink(text_file.c_str());
        if (converted < 0)
            return -1;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (add_mail_text(line.substr(0, 499)) != 0)
                return mail_text_failed();
        return 1;
    }
    if (add_mail_text("") != 0)
        return mail_text_failed();
    // The line already held in r is added before the next one is read; reading first would lose
    // it.
    while (r.line_length > 0) {
        if (add_mail_text(line_to_text(r.line, r.line_length)) != 0)
            return mail_text_failed();
        if (read_spool_line() <= 0)
            break;
    }
    return 1;
}

// Recipients come from two sources: the names typed in the field and the users selected in the
// directory.
int send_report_mail(const std::string& names, bool registered)
{
    std::vector<std::string> recipients;
    for (const std::string& name : words_of(names, " ")) {
        // The mark that grant_report_access puts at the end of a cut list, not a name.
        if (name == "...")
            continue;
        user_reg reg;
        // Addresses and names unknown to the user register are taken as typed. A registered name
        // is passed over here and is mailed only if it is selected in the directory, which keeps
        // it from being added by both loops.
        if (is_mail_address(name) || read_user_reg(name, reg) != 0) {
            progress_fmt("%s %s", message_text(PM_MAILING_TO), name.c_str());
            recipients.push_back(name);
        }
    }
    const user_directory* d = pm().users;
    for (int i = 0; i < user_count(d); ++i) {
        const user_entry* e = user_at(d, i);
        if (!e->selected)
            continue;
        progress_fmt("%s %s - %s", message_text(PM_MAILING_TO), e->name.c_str(), e->description.c_str());
        recipients.push_back(address_text(*e));
    }
    return send_to(recipients, registered);
}

// Puts all tagged reports into one mail, or mails the current report alone. All exits after the
// directory is made go through done, which frees it.
int mail_reports()
{
    pm_state& p = pm();
    mail_settings& m = p.mail;
    free_user_directory(p.users);
    p.users = new_user_directory(read_registered_users);
    for (auto& line : m.text)
        line[0] = 0;
    copy_text(m.registered, "N");
    report_list* l = report_lists().list;
    int result = -1;
    if (in_tag_mode()) {
        m.subject[0] = 0;
        m.users[0] = 0;
        // In batch no dialog is shown; otherwise an empty recipient field is treated like leaving
        // the dialog.
        if (!p.batch && (ask_mail() == -1 || !m.users[0]))
            goto done;
        const bool registered = m.registered[0] == 'Y';
        if (start_report_mail(m.subject) != 0)
            goto done;
        for (report_entry* e = l->first_tagged; e; e = e->next_tagged) {
            // Reports that do not open or are still being spooled are left out, and the mail goes
            // on with the rest.
            if (open_report(e->name, false, true) < 0 || open_report_state_of().status == report_status::spooling)
                continue;
            progress_fmt("%s %s - %s", message_text(PM_NOW_MAILING), e->name.c_str(),
                         open_report_state_of().title.c_str());
            add_report_to_mail();
        }
        result = send_report_mail(m.users, registered);
        free_mail();
    } else {
        report_entry* e = l ? report_at(l->current) : nullptr;
        if (!e || open_report(e->name, true, true) < 0)
            goto done;
        copy_text(m.subject, open_report_state_of().title);
        m.users[0] = 0;
        if (!p.batch && (ask_mail() == -1 || !m.users[0]))
            goto done;
        if (start_report_mail(m.subject) != 0)
            goto done;
        // A single report still being spooled is mailed only after the operator agrees. The mail
        // has been started by now, so a refusal has to free it.
        if (open_report_state_of().status == report_status::spooling && !p.batch && ask_spool_warning(2) != 0) {
            free_mail();
            goto done;
        }
        progress_fmt("%s %s - %s", message_text(PM_NOW_MAILING), e->name.c_str(), open_report_state_of().title.c_str());
        add_report_to_mail();
        result = send_report_mail(m.users, m.registered[0] == 'Y');
        free_mail();
    }
done:
    clear_message_line();
    free_user_directory(p.users);
    // Cleared because pm() outlives this call and would otherwise keep a pointer to the freed
    // directory.
    p.users = nullptr;
    return result;
}

// Sends one mail per report, unlike the tagged mailing. A report counts as attempted once it is
// wanted, and as done only when its text was added and every group was sent.
batch_counts mail_all_reports(bool batched_only)
{
    batch_counts counts;
    int not_owned = 0;
    // A negative count is treated as an empty list.
    for (int i = 0; i < std::max(0, report_list_count()); ++i) {
        report_entry* e = report_at(i);
        if (!batch_report_wanted(e->name, batched_only, not_owned))
            continue;
        // No open_report call is made here: the title and the text rely on batch_report_wanted
        // having left the report open.
        const open_report_state& r = open_report_state_of();
        ++counts.attempted;
        char subject[512];
        std::snprintf(subject, sizeof subject, "%s - %s", e->name.c_str(), r.title.c_str());
        if (start_mail(subject) != 0)
            continue;
        progress_fmt("%s %s - %s", message_text(PM_NOW_MAILING), e->name.c_str(), r.title.c_str());
        if (add_report_to_mail() > 0 && send_report_mail(pm().addresses, false) == 0)
            ++counts.done;
        free_mail();
    }
    tell_batch_counts(counts.done, PM_MAILED, not_owned, PM_NOT_OWNED_NOT_MAILED);
    return counts;
}

// Joins the selected names with commas in at most room characters. With room 10, "ann,bob" takes 7
// and "eve" would need 7 + 1 + 3 = 11, so the list ends there with a warning; names after it are
// not tried, even shorter ones.
std::string access_list_of_chosen(int room)
{
    std::string list;
    const user_directory* d = pm().users;
    for (int i = 0; i < user_count(d); ++i) {
        const user_entry* e = user_at(d, i);
        if (!e->selected)
            continue;
        const size_t needed = list.size() + (list.empty() ? 0 : 1) + e->name.size();
        if (int(needed) > room) {
            tell_user_fmt("%s '%s'", message_text(PM_TRUNCATION_WARNING), e->name.c_str());
            break;
        }
        list += (list.empty() ? "" : ",") + e->name;
    }
    return list;
}

// An XML report keeps its list in a companion file; any other has it in a line of its own header,
// overwritten in place. Returns 1 when written, 0 when not.
int write_access_list(const std::string& list, int room)
{
    open_report_state& r = open_report_state_of();
    const std::string name = r.name;
    std::string padded = list.substr(0, size_t(room));
    // Filled with blanks to exactly the room, so that the old list is fully covered and nothing
    // behind it in the file moves.
    padded.resize(size_t(room), ' ');
    if (r.xml) {
        // The last four characters of the name are replaced: "r12.xml" gives "r12.acl".
        const std::string acl = name.substr(0, name.size() - 4) + ".acl";
        const uint32_t flags = spool_access().remote ? uint32_t(spool_access().server_slot + 1) << 28 : 0;
        int fd = text_file_io(am_open, flags | amf::create | amf::private_mode, 0, const_cast<char*>(acl.c_str()), 80,
                              nullptr, 0, nullptr, 0);
        if (fd < 0)
            return 0;
        // The companion file holds one record of 80 bytes, whatever room is.
        std::string record = list.substr(0, 80);
        record.resize(80, ' ');
        const int rc = text_file_io(am_write, flags, fd, record.data(), 80, nullptr, 0, nullptr, 0);
        text_file_io(am_close, flags, fd, nullptr, 80, nullptr, 0, nullptr, 0);
        // The users it names read it as they read the report: with the
        // report's own mode (made 0600, no one else reads it).
        struct stat st;
        if (rc == 0 && !spool_access().remote && ::stat(name.c_str(), &st) == 0)
            ::chmod(acl.c_str(), st.st_mode & 0644);
        return rc == 0 ? 1 : 0;
    }
    // The reader's own handle is closed before the file is opened again for the update; the caller
    // has to open the report anew afterwards.
    close_spool_file();
    const int h = spool_io(am_open, 0, -1, const_cast<char*>(name.c_str()), reader_buffer_size, nullptr, 0, nullptr, 0);
    if (h < 0) {
        tell_user_fmt("%s '%s'", message_text(PM_CANT_REOPEN_PRINT_FILE), name.c_str());
        return 0;
    }
    // The offset after the header's fourth line feed.
    char head[reader_buffer_size];
    const int n = spool_io(am_read, amf::next, h, head, int(sizeof head), nullptr, 0, nullptr, 0);
    int at = 0, feeds = 0, message = 0;
    // Four lines of 10 characters, each with its line feed, put the list at offset 44. The header
    // has to lie within the first buffer: a failed read or too few bytes ends the search, as does
    // a form feed before the fourth line feed.
    while (feeds < 4) {
        if (at >= n) {
            message = PM_CANT_WRITE_PRINT_FILE;
            break;
        }
        if (head[at] == '\f') {
            message = PM_HEADER_TOO_SHORT;
            break;
        }
        feeds += head[at++] == '\n';
    }
    int written = 0;
    if (!message) {
        // Back to the start, then forward to the line: the same steps on a
        // server as here.
        spool_io(am_start, amf::first, h, nullptr, 0, nullptr, 0, nullptr, 0);
        // Reading exactly at bytes leaves the position on the list's first byte; the buffer's
        // contents are no longer needed.
        const bool placed = at == 0 || spool_io(am_read, amf::next, h, head, at, nullptr, 0, nullptr, 0) == at;
        // The list is no change of the report: its time (its age for
        // purging, its place in the list) stays.
        written = placed && spool_io(am_write, amf::keep_time, h, padded.data(), int(padded.size()), nullptr, 0,
                                     nullptr, 0) == 0;
        if (!written)
            message = PM_CANT_WRITE_PRINT_FILE;
    }
    spool_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
    // Told only after the close, so that no failure leaves the file open.
    if (message) {
        tell_user_fmt("%s '%s'", message_text(message), name.c_str());
        return 0;
    }
    return 1;
}

// Writes only to users who are on the new list but not on the old one, with the subject and text
// left in pm().mail. Returns 1 also when there is no one new to tell.
int mail_granted_users(const std::string& new_list, const std::string& old_list)
{
    const mail_settings& m = pm().mail;
    if (start_mail(m.subject) != 0 || add_mail_text("") != 0) {
        mail_text_failed();
        return 0;
    }
    int last = -1;
    for (int i = 0; i < 5; ++i)
        if (m.text[i][0])
            last = i;
    for (int i = 0; i <= last; ++i)
        if (add_mail_text(m.text[i]) != 0) {
            free_mail();
            mail_text_failed();
            return 0;
        }
    std::vector<std::string> recipients;
    for (const std::string& name : words_of(new_list, ",")) {
        if (name_in_list(name, old_list))
            continue;
        // A user found in the directory is mailed at the address from there, any other name as it
        // stands in the list.
        const int i = find_user_or_login(pm().users, name);
        recipients.push_back(i >= 0 ? address_text(*user_at(pm().users, i)) : name);
    }
    const int rc = recipients.empty() ? 0 : send_to(recipients, false);
    free_mail();
    return rc == 0 ? 1 : 0;
}

// The current list is selected in a new directory, the operator changes the selection, and the
// result is written back before the new users are told. The result is 0 once the list is written,
// even if the mail fails.
int grant_report_access()
{
    pm_state& p = pm();
    report_list* l = report_lists().list;
    report_entry* e = l ? report_at(l->current) : nullptr;
    if (!e || open_report(e->name, true, true) < 0)
        return -1;
    if (!operator_owns_report()) {
        tell_user_fmt("%s '%s'", message_text(PM_INSUFFICIENT_PRIVILEGES), e->name.c_str());
        return -1;
    }
    open_report_state& r = open_report_state_of();
    // An XML report needs no room in its header, as its list is in a separate file.
    if (!r.xml && r.access_room == 0) {
        tell_user(message_text(PM_NO_ACCESS_LIST));
        return -1;
    }
    free_user_directory(p.users);
    p.users = new_user_directory(read_registered_users);
    // A copy, needed after the list is rewritten to tell the new users from the old; the blanks
    // that pad the field are cut off.
    std::string old_list = r.access_list;
    while (!old_list.empty() && old_list.back() == ' ')
        old_list.pop_back();
    const int room = r.xml ? 80 : r.access_room;
    // Every user of the list is selected, also those past the cut of the
    // field, which then ends in "...": accepting it keeps them all.
    std::string shown;
    bool cut = false;
    for (const std::string& name : words_of(old_list, ", ")) {
        const int i = find_user_or_login(p.users, name);
        if (i >= 0)
            select_user(p.users, user_at(p.users, i), 1);
        if (cut)
            continue;
        // The field shows up to 49 characters of names: 42 shown, a blank and a name of 6 still
        // fit, a name of 7 does not. From there on names are only selected, not shown.
        if (shown.size() + 1 + name.size() > 49) {
            shown += " ...";
            cut = true;
            continue;
        }
        shown += (shown.empty() ? "" : " ") + name;
    }
    mail_settings& m = p.mail;
    copy_text(m.users, shown);
    // Subject and text are set before the dialog and are what mail_granted_users sends afterwards.
    std::snprintf(m.subject, sizeof m.subject, "%s %s", message_text(PM_REPORT_WORD), e->name.c_str());
    copy_text(m.text[0], r.title);
    copy_text(m.text[1], message_text(PM_GRANTED_TEXT));
    m.text[2][0] = m.text[3][0] = m.text[4][0] = 0;
    int result = -1;
    if (ask_grant_access() != -1) {
        const std::string new_list = access_list_of_chosen(room);
        if (write_access_list(new_list, room) == 1) {
            mail_granted_users(new_list, old_list);
            result = 0;
        }
    }
    // write_access_list closes the spool file, so the report is opened again here, whatever the
    // outcome.
    open_report(e->name, false, false);
    clear_message_line();
    free_user_directory(p.users);
    p.users = nullptr;
    return result;
}

}  // namespace quo
