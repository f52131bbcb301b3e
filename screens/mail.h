// Mail from 4GL programs: mail_start, mail_add_line, mail_attach,
// mail_send, mail_cancel, mail_logon, mail_logoff, mail_read,
// mail_read_line and mail_at_end.
//
// A message is built per running program and sent as MIME through the
// system's sendmail (setting QUOSENDMAIL, "/usr/sbin/sendmail") with -oi
// and the recipients as arguments: its texts in UTF-8, attachments in
// base64, the subject in RFC 2047 form when it needs it; a message sent a
// second time goes to its new recipients as a copy (Cc:). A report
// attached is first converted to text or HTML by the print manager
// (quoprint -t [-h] -q report output). Mail is read from the operator's
// Maildir (setting QUOMAILDIR, "~/Maildir"): unread messages, oldest
// first, each removed once read.
#pragma once

#include <string>
#include <vector>

namespace quo {

struct mail_attachment {
    std::string path;      // at most 259 characters
    std::string display;   // the name the receiver sees
    bool temporary = false;
};

struct mail_message {
    std::string subject;
    std::string body;      // lines ended by CR LF
    bool sent_once = false;
    std::vector<mail_attachment> inline_files;
    std::vector<mail_attachment> attachments;
};

struct mail_reading {
    std::string subject;
    std::string text;
    bool left = false;     // the text is still to be read
};

struct mail_state {
    mail_message* message = nullptr;
    mail_reading* reading = nullptr;
    std::string failure;   // why the last send_mail sent nothing ("" when it sent)
    std::vector<void*> set_aside;  // the callers' messages while their children run
};
mail_state& mail();
void reset_mail_state();

int start_mail(const std::string& subject);
int add_mail_text(const std::string& text);
int convert_report_file(const std::string& file, const std::string& display, int inline_text, int conversion,
                        int remove_source);
int send_mail(const std::string& recipients, int drop, int receipt);
void free_mail();
int mail_logon(const std::string& name, const std::string& password);
int mail_logoff();
int read_next_mail();
std::string get_mail_text();
int mail_text_done();
// The message of another program run in this process: the caller's is set
// aside and given back.
void* swap_mail_context(void* message);
// Around a child program run in this process: the caller's message set
// aside before it, and back afterwards (what the child left unsent is
// dropped).
void set_mail_aside();
void take_mail_back();

// The MIME form of a message for its recipients (To: or, sent before, Cc:).
std::string build_mime_message(const mail_message& m, const std::vector<std::string>& recipients, bool receipt);

// Puts the mail functions into their built-in rows.
void register_mail_builtins();

}  // namespace quo
