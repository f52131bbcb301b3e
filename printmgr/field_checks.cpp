/*
 * Validates and normalises what the operator typed, in place in the field's own buffer, and fills
 * the settings that depend on it. Simple checks test the text and refuse through say; the printer
 * and form checks build on one another, with check_printer_name as the base that its wrappers
 * extend by their own handling of blanks and by a form lookup. They share pm(), where last_printer
 * and last_form hold the names to fall back on, and so depend on the dialog having remembered
 * these first. The form-type check also edits the records held in g_formtype, and the user checks
 * rebuild the directory's selection from the typed names.
 */
#include "printmgr/field_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/login.h"
#include "base/settings.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "platform/files.h"
#include "printmgr/forms.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/printer_lists.h"
#include "printmgr/spool_reader.h"
#include "printmgr/user_directory.h"
#include "screens/printers.h"

namespace quo {

namespace {

constexpr int accepted = 0;
constexpr int refused = -1;
constexpr int finish = 2;

// Outlives the single check, so a record added for a printer and the index of the current one
// remain for whoever calls formtype() afterwards.
formtype_edit g_formtype;

// With a size the text is cut to size - 1 characters, so a size of 10 keeps 9 and the closing
// zero. With size 0 nothing is cut and the caller must know that the value fits.
void put(char* text, const std::string& value, size_t size = 0)
{
    // The field buffers are at least as long as the texts put back here.
    const size_t n = size ? std::min(value.size(), size - 1) : value.size();
    std::memcpy(text, value.data(), n);
    text[n] = 0;
}

void upper(char* text)
{
    // The cast matters: toupper is undefined for negative values, which accented characters have
    // where char is signed.
    for (; *text; ++text)
        *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

bool one_of(const char* text, std::initializer_list<const char*> values)
{
    for (const char* v : values)
        if (std::strcmp(text, v) == 0)
            return true;
    return false;
}

// Always returns refused, so a check can show its message and end in one statement.
int say(int message)
{
    tell_user(message_text(message));
    return refused;
}

// "Must be in range from 0 to n inclusive".
void say_range(int high)
{
    tell_user_fmt("%s 0 %s %d %s", message_text(PM_RANGE_FROM), message_text(PM_TO), high,
                  message_text(PM_INCLUSIVE));
}

// Words are appended to the given vector, which the caller passes in empty. The closing zero is
// handled like a blank before the loop ends, so the last word is not lost: "  ann   bob " gives
// "ann bob" and two words.
std::string joined_words(const char* text, std::vector<std::string>& words)
{
    std::string out, word;
    for (const char* p = text;; ++p) {
        if (*p && *p != ' ') {
            word += *p;
            continue;
        }
        if (!word.empty()) {
            words.push_back(word);
            out += (out.empty() ? "" : " ") + word;
            word.clear();
        }
        if (!*p)
            break;
    }
    return out;
}

bool ends_shortened(const char* text)
{
    const size_t n = std::strlen(text);
    // The length test comes first, since text + n - 3 would point before the start of a shorter
    // text.
    return n >= 3 && std::strcmp(text + n - 3, "...") == 0;
}

// The form of a name for the request's printer (or any printer) into the
// print settings.
void take_form_for(const std::string& name, const char* printer)
{
    print_request& r = pm().request;
    if (const form_entry* f = find_default_form(name, printer)) {
        copy_text(r.form, f->name);
        copy_text(r.capability, f->capability);
        copy_text(r.preprinted, f->preprinted);
        copy_text(r.description, f->description);
    }
}

}  // namespace

formtype_edit& formtype() { return g_formtype; }

int accept_any(char*) { return accepted; }

int check_days(char* text) { return all_digits(text) ? accepted : say(PM_INVALID_DAYS); }

int check_form_type_name(char* text)
{
    // A blank field becomes the "no form" name; any other text is accepted here without a lookup.
    if (is_blank_text(text) && pm().no_form != text)
        put(text, pm().no_form);
    return accepted;
}

int check_form_name(char* text)
{
    check_form_type_name(text);
    pm_state& p = pm();
    print_request& r = p.request;
    // Printing without a form: details left from an earlier form must go, or they would still
    // apply to the request.
    if (p.no_form == text) {
        r.capability[0] = r.preprinted[0] = r.description[0] = 0;
        return accepted;
    }
    // The form defined for the request's printer wins; only without one is the form of that name
    // for any printer taken.
    const form_entry* f = find_default_form(text, r.printer);
    if (!f)
        f = find_default_form(text, nullptr);
    if (f) {
        copy_text(r.capability, f->capability);
        copy_text(r.preprinted, f->preprinted);
        copy_text(r.description, f->description);
        p.last_form = text;
        return accepted;
    }
    // The name the dialog opened with, or the last one found, stays acceptable without a
    // definition. The capability and the other details are then left as they are.
    if (p.last_form == text)
        return accepted;
    // The message quotes the refused name, so it must be shown before put overwrites the field
    // with the report's own form type, or the "no form" name if it has none.
    tell_user_fmt("%s '%s' %s", message_text(PM_FORM), text, message_text(PM_FORM_NOT_DEFINED));
    put(text, open_report_state_of().form_type.empty() ? p.no_form : open_report_state_of().form_type,
        sizeof r.form);
    return refused;
}

int check_printer_name(char* text)
{
    pm_state& p = pm();
    if (is_blank_text(text)) {
        tell_user(message_text(PM_PRINTER_MANDATORY));
        put(text, p.last_printer, sizeof p.request.printer);
        return refused;
    }
    // Lower case before the comparisons below, and the field keeps that spelling.
    for (char* c = text; *c; ++c)
        *c = char(std::tolower(static_cast<unsigned char>(*c)));
    // The slave printer is accepted without being looked up in the printer list; the operator only
    // gets a warning on the message line.
    if (std::strcmp(text, message_text(PM_SLAVE)) == 0) {
        set_message_fmt("%s", message_text(PM_SLAVE_WARNING));
        p.last_printer = text;
        return accepted;
    }
    // The entry is read with a copy, so the call cannot change the text in the field.
    char name[sizeof p.request.printer];
    copy_text(name, std::string(text));
    // With no printers listed there is nothing to check against and any name passes. Otherwise the
    // name must be known and its entry readable. Each accepted name becomes the one a later
    // refusal puts back.
    if (printer_count() == 0 || (is_known_printer(text) && read_printer_entry(name) == 0)) {
        p.last_printer = text;
        return accepted;
    }
    tell_user_fmt("%s '%s' %s", message_text(PM_PRINTER), text, message_text(PM_PRINTER_NOT_DEFINED));
    put(text, p.last_printer, sizeof p.request.printer);
    return refused;
}

int check_default_printer(char* text)
{
    // Blank means no default printer, so it is accepted here, while check_printer_name would
    // refuse it. Blanks are reduced to an empty text.
    if (is_blank_text(text)) {
        text[0] = 0;
        return accepted;
    }
    return check_printer_name(text);
}

int check_review_printer(char* text)
{
    if (is_blank_text(text)) {
        text[0] = 0;
        return accepted;
    }
    if (check_printer_name(text) != accepted)
        return refused;
    // Emptied first because take_form_for writes nothing when the form is not defined for this
    // printer; the description for the previous printer would otherwise stay.
    pm().request.description[0] = 0;
    take_form_for(pm().request.form, text);
    return accepted;
}

int check_print_printer(char* text)
{
    // Blank stands for the operator's default printer. If that is blank too, check_printer_name
    // refuses it and puts the last printer back.
    if (is_blank_text(text))
        put(text, pm().defaults.printer);
    if (check_printer_name(text) != accepted)
        return refused;
    pm().request.description[0] = 0;
    take_form_for(pm().request.form, text);
    return accepted;
}

std::string printer_form_key(const std::string& printer)
{
    char name[64];
    copy_text(name, printer);
    // Reading the entry fills the state that printers() returns, so it must succeed before the
    // system name or device is looked at. The result is empty when the entry cannot be read or has
    // neither.
    if (read_printer_entry(name) != 0)
        return "";
    const printer_table_state& t = printers();
    if (!t.sysname.empty())
        return t.sysname;
    return t.process_entry.dev ? t.process_entry.dev : "";
}

int check_formtype_printer(char* text)
{
    pm_state& p = pm();
    if (is_blank_text(text))
        put(text, p.defaults.printer);
    if (check_printer_name(text) != accepted)
        return refused;
    // check_printer_name accepts the slave printer, but no form type can be recorded for it, so it
    // is refused here and the default printer is put in the field.
    if (std::strcmp(text, message_text(PM_SLAVE)) == 0) {
        tell_user(message_text(PM_SLAVE_NO_FORM));
        put(text, p.defaults.printer);
        return refused;
    }
    formtype_edit& f = g_formtype;
    f.key = printer_form_key(text).substr(0, 30);
    f.index = -1;
    // A record is 80 bytes without separators: 30 for the key and 50 for the form, each filled up
    // with zero bytes.
    constexpr size_t record = 80;
    std::string key = f.key;
    // Filled to the full 30 bytes so that the whole key is compared: "lp1" does not match a record
    // for "lp10".
    key.resize(30, '\0');
    for (size_t at = 0; at + record <= f.data.size(); at += record)
        if (f.data.compare(at, 30, key) == 0) {
            f.index = int(at / record);
            break;
        }
    // A printer without a record gets one with the "no form" name. An incomplete record at the end
    // is dropped first to keep the 80-byte steps: 170 bytes become 160, the new record makes 240,
    // and its index is 240 / 80 - 1 = 2.
    if (f.index < 0) {
        std::string form = p.no_form;
        form.resize(50, '\0');
        f.data.resize(f.data.size() - f.data.size() % record);
        f.data += key + form;
        f.index = int(f.data.size() / record) - 1;
    }
    // For index 2 the form starts at 2 * 80 + 30 = 190. At most 29 characters are read, so a form
    // without a closing zero cannot run on.
    const char* form = f.data.c_str() + size_t(f.index) * record + 30;
    put(p.request.form, std::string(form, strnlen(form, 29)), sizeof p.request.form);
    return accepted;
}

int check_system_form_name(char* text)
{
    // Compared without regard to case, so the "no form" name cannot be given to a system form in
    // another spelling. A refused name is removed from the field.
    if (!is_blank_text(text) && lower_text(text) != lower_text(pm().no_form))
        return accepted;
    text[0] = 0;
    return say(PM_FORM_NAME_MANDATORY);
}

int check_system_form_printer(char* text)
{
    if (is_blank_text(text)) {
        tell_user(message_text(PM_PRINTER_MANDATORY));
        put(text, pm().last_printer, sizeof pm().request.printer);
        return refused;
    }
    return check_printer_name(text);
}

int check_preprinted_form(char* text)
{
    if (is_blank_text(text)) {
        text[0] = 0;
        return accepted;
    }
    // Done before the file is looked for, and the field keeps the forward slashes.
    std::replace(text, text + std::strlen(text), '\\', '/');
    if (std::strchr(text, ' '))
        return say(PM_NO_SPACES);
    if (!platform::path_exists(text)) {
        tell_user_fmt("%s '%s' %s", message_text(PM_PREPRINTED_FORM), text, message_text(PM_DOES_NOT_EXIST_WORD));
        return refused;
    }
    return accepted;
}

int check_from_page(char* text)
{
    if (!all_digits(text))
        return say(PM_FROM_NUMERIC);
    const int pages = open_report_state_of().page_count;
    // A page count of 0 sets no limit. In a report of 12 pages "15" is refused but replaced by
    // "12", so leaving the field again succeeds. The replacement may take 10 bytes, so buffers
    // using this check must have at least that.
    if (pages > 0 && std::atoi(text) > pages) {
        copy_text(text, 10, std::to_string(pages));
        say_range(pages);
        return refused;
    }
    return accepted;
}

int check_to_page(char* text)
{
    if (!all_digits(text))
        return say(PM_TO_NUMERIC);
    // An empty text passes the digits test and gives 0, so it is refused with the zero message.
    // With a from page of 5, "4" is refused and "5" is accepted.
    const int to = std::atoi(text);
    if (to == 0)
        return say(PM_TO_ZERO);
    if (to < std::atoi(pm().request.from_page))
        return say(PM_TO_BELOW_FROM);
    return accepted;
}

int check_copies(char* text)
{
    const int n = std::atoi(text);
    // The digits test is needed besides the range, because atoi reads "12a" as 12; the empty text
    // needs its own test because all_digits lets it pass.
    if (!*text || !all_digits(text) || n < 1 || n > 999)
        return say(PM_COPIES_RANGE);
    return accepted;
}

int check_skip(char* text)
{
    for (const char* c = text; *c; ++c)
        if (*c != '-' && (*c < '0' || *c > '9'))
            return say(PM_SKIP_NUMERIC);
    return accepted;
}

int check_hold(char* text)
{
    if (!all_digits(text))
        return say(PM_INVALID_START_LINE);
    // 0 to 20 is accepted. A larger number stays in the field for the operator to correct, unlike
    // in check_from_page.
    if (std::atoi(text) > 20) {
        say_range(20);
        return refused;
    }
    return accepted;
}

int check_new_file(char* text)
{
    if (is_blank_text(text))
        return say(PM_FILE_MANDATORY);
    if (!platform::path_exists(text))
        return accepted;
    // From security level 8 the operator may overwrite an existing file after answering Yes, which
    // is 0; below that an existing file is refused without a question.
    if (login().security_level >= 8) {
        return ask_yes_no(message_text(PM_TITLE), 1, message_text(PM_OVERWRITE_QUESTION)) == 0 ? accepted : refused;
    }
    tell_user_fmt("%s, %s '%s' %s", message_text(PM_SORRY), message_text(PM_FILE), text, message_text(PM_NO_OVERWRITE));
    return refused;
}

int check_pc_file(char* text)
{
    if (is_blank_text(text))
        return say(PM_PC_FILE_MANDATORY);
    if (std::strchr(text, ' '))
        return say(PM_PC_NO_SPACES);
    // Only the form of the name is tested; no file is looked up.
    std::replace(text, text + std::strlen(text), '\\', '/');
    return accepted;
}

namespace {

// The user names of the mail and grant dialogs joined again with single
// blanks, and the directory's users among them chosen (with skip_self the
// operator is not).
void choose_named_users(char* text, bool addresses_too, bool skip_self)
{
    user_directory* d = pm().users;
    // Starting from nothing keeps the selection in step with the text: a user whose name was
    // deleted from the field is no longer selected.
    clear_user_selection(d);
    std::vector<std::string> words;
    put(text, joined_words(text, words));
    const std::string& me = login().login_name;
    // Comparing at least 8 characters reaches past the end of a short login name, so for the
    // operator "ann" the word "anna" is not taken for the operator.
    const size_t n = std::max<size_t>(me.size(), 8);
    for (const std::string& w : words) {
        // Skipped words stay in the field and are only left out of the selection. The same goes
        // for names the directory does not know, which raise no message.
        if ((!addresses_too && is_mail_address(w)) || (skip_self && std::strncmp(w.c_str(), me.c_str(), n) == 0))
            continue;
        const int i = find_user_or_login(d, w);
        if (i >= 0)
            select_user(d, user_at(d, i), 1);
    }
}

}  // namespace

int check_mail_users(char* text)
{
    if (ends_shortened(text))
        return accepted;
    choose_named_users(text, false, false);
    // Tested after the words are joined, when a field of nothing but blanks has become empty.
    if (!*text)
        return say(PM_USER_MANDATORY);
    return accepted;
}

int check_access_users(char* text)
{
    if (ends_shortened(text))
        return accepted;
    choose_named_users(text, true, true);
    // No users left means no access to grant: subject and text are emptied so that nothing of the
    // message remains, and the screen is finished.
    if (!*text) {
        mail_settings& m = pm().mail;
        m.subject[0] = 0;
        for (auto& line : m.text)
            line[0] = 0;
        return finish;
    }
    return accepted;
}

int check_y_or_n(char* text)
{
    // Upper case first, since the accepted values are capitals; the field keeps the capital, so
    // later code need not test for "y".
    upper(text);
    return one_of(text, {"", "Y", "N"}) ? accepted : say(PM_Y_OR_N_ONLY);
}

int check_pc_format(char* text)
{
    upper(text);
    return one_of(text, {"", "X", "H", "T"}) ? accepted : say(PM_PC_FORMAT_ONLY);
}

int check_sort_by(char* text)
{
    upper(text);
    return one_of(text, {"", "U", "D"}) ? accepted : say(PM_USER_OR_DATE_ONLY);
}

int check_scale(char* text)
{
    if (!all_digits(text))
        return say(PM_SCALE_NUMERIC);
    // Both ends count: 50 and 100 pass, 49 and 101 do not. An empty text reads as 0 and is refused
    // by the range.
    const int n = std::atoi(text);
    return n >= 50 && n <= 100 ? accepted : say(PM_SCALE_RANGE);
}

int check_pcl_file(char* text)
{
    if (is_blank_text(text))
        return say(PM_FILE_MANDATORY);
    // The name is cut at the first blank but still refused, so the operator sees what is left: "my
    // form.pcl" becomes "my".
    if (char* blank = std::strchr(text, ' ')) {
        *blank = 0;
        return say(PM_NO_SPACES);
    }
    std::replace(text, text + std::strlen(text), '\\', '/');
    // Tested before existence, because a directory exists as a path too and would pass that test.
    if (platform::is_directory(text)) {
        tell_user_fmt("'%s' %s", text, message_text(PM_IS_A_DIRECTORY));
        text[0] = 0;
        return refused;
    }
    if (!platform::path_exists(text)) {
        tell_user_fmt("%s '%s' %s", message_text(PM_HP_PCL_FILE), text, message_text(PM_DOES_NOT_EXIST_WORD));
        return refused;
    }
    std::string name = text;
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // Only a dot after the last slash starts an extension: "a/logo.pcl" gives "a/logo.frm", while
    // "dir.v1/logo" gives "dir.v1/logo.frm". The derived name replaces whatever the form file
    // field held, each time this check accepts.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    copy_text(pm().convert.form_file, name + ".frm");
    return accepted;
}

int check_form_file(char* text)
{
    // The derived name can equal the PCL file's own: "logo.frm" gives "logo.frm" again. This comes
    // before check_new_file, which could otherwise offer to overwrite the PCL file.
    if (std::strcmp(text, pm().convert.pcl_file) == 0) {
        text[0] = 0;
        return say(PM_PCL_SAME_NAMES);
    }
    return check_new_file(text);
}

int check_normal_wide(char* text)
{
    upper(text);
    if (one_of(text, {"", "N", "W"}))
        return accepted;
    tell_user(message_text(PM_NORMAL_OR_WIDE_ONLY));
    // A refused entry is replaced by "N", so leaving the field again is accepted.
    text[0] = 'N';
    text[1] = 0;
    return refused;
}

int check_page_length(char* text)
{
    if (!*text || !all_digits(text))
        return say(PM_LENGTH_NUMERIC);
    return std::atoi(text) > 0 ? accepted : say(PM_LENGTH_ZERO);
}

}  // namespace quo
