#include "base/login.h"

#include "base/fatal.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/settings.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/filesys.h"
#include "platform/user.h"

#include <cstdio>
#include <string_view>

namespace quo {

namespace {

login_state the_login;

// The registration file is read through a buffer of this size; a longer
// line is read in pieces.
constexpr size_t reg_line_size = 512;

// The operating system's name of the operator, lower-cased; "unknown" when
// there is none or it does not fit the 64-byte name buffer.
std::string os_login_name()
{
    std::string name = platform::os_user_name().value_or("");
    if (name.empty() || name.size() > login_name_max) return "unknown";
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

void split_fields(std::string_view line, user_reg& reg)
{
    for (std::string& f : reg.fields) f.clear();
    for (size_t i = 0; i < reg.fields.size(); ++i) {
        const size_t colon = line.find(':');
        reg.fields[i].assign(line.substr(0, colon));
        if (colon == std::string_view::npos) break;
        line.remove_prefix(colon + 1);
    }
}

bool in_batch_mode() { return hooks().batch_mode && hooks().batch_mode(); }

}  // namespace

login_state& login() { return the_login; }

void reset_login() { the_login = login_state(); }

void register_login()
{
    const std::string name = os_login_name();
    user_reg reg;
    if (read_user_reg(name, reg) != 0) {
        hook_message("%s - %s", message_text(MSG_USER_NOT_REGISTERED), name.c_str());
        hook_terminate(-1);
    }
    apply_user_reg(reg);
    the_login.login_name = name;
}

int read_user_reg(const std::string& name, user_reg& reg)
{
    const std::string path = found_roots().shared_lib + "quouser";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        hook_message("Can't access user registration file: %s", path.c_str());
        return -1;
    }
    const std::string_view wanted = std::string_view(name).substr(0, login_name_max);
    char buf[reg_line_size];
    int found = -1;
    while (std::fgets(buf, sizeof buf, f)) {
        std::string_view line(buf);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a line ended the DOS way
        const std::string_view first = line.substr(0, line.find(':'));
        if (first.substr(0, login_name_max) == wanted) {
            split_fields(line, reg);
            found = 0;
            break;
        }
    }
    std::fclose(f);
    return found;
}

void apply_user_reg(const user_reg& reg)
{
    const long level = decimal_value(reg.fields[REG_LEVEL]);
    the_login.security_level = static_cast<int16_t>(level < 0 || level > 9 ? 0 : level);

    const char cls = reg.fields[REG_CLASS].empty() ? ' ' : reg.fields[REG_CLASS][0];
    the_login.class_letter = cls >= 'a' && cls <= 'z' ? char(cls - 'a' + 'A') : (cls >= 'A' && cls <= 'Z' ? cls : ' ');

    the_login.entry_mode = !reg.fields[REG_MODE].empty() && reg.fields[REG_MODE][0] == 'E' && !in_batch_mode();

    if (!reg.fields[REG_DESCRIPTION].empty())
        the_login.description = reg.fields[REG_DESCRIPTION].substr(0, description_max);

    long flags = decimal_value(reg.fields[REG_FLAGS]);
    if (reg.fields[REG_FLAGS].empty() && the_login.security_level > 7) flags = 3;
    the_login.user_flags = static_cast<uint16_t>(flags);
    // Flag 0x8 restricts the operator: level 6 at most, and of the other
    // flags only 0x2 stays.
    if (the_login.user_flags & 0x8) {
        if (the_login.security_level > 6) the_login.security_level = 6;
        the_login.user_flags &= 0x2 | 0x8;
    }

    the_login.kept_text = reg.fields[REG_KEPT_TEXT];
}

const char* get_login_name()
{
    if (the_login.login_name.empty()) {
        the_login.os_name = os_login_name();
        return the_login.os_name.c_str();
    }
    return the_login.login_name.c_str();
}

bool has_mail()
{
    std::string dir = "/var/spool/mail/";
    if (platform::path_exists("/usr/mail")) dir = "/usr/mail/";
    else if (platform::path_exists("/usr/spool/mail")) dir = "/usr/spool/mail/";
    return platform::file_size(dir + get_login_name()) > 0;
}

const char* privileged_login()
{
    const char* name = platform::get_env("QUOCMPLOGIN");
    return name ? name : "jqv";
}

}  // namespace quo
