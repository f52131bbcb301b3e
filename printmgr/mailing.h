// Mailing reports, and the access lists of reports. Mail goes through the
// runtime's mail service (screens/mail.h): the report's text is the body
// (an XML report turned into text first). The access list names the users
// besides the owner who may see a report: a text spool file keeps it in the
// fifth line of its header, in place, an XML report in the first 80
// characters of its ".acl" companion; users newly granted access are told
// by mail. Granting needs the report's ownership or level 9.
#pragma once

#include <string>

#include "printmgr/printing.h"

namespace quo {

// 0 sent, -1 failed or left.
int mail_reports();
batch_counts mail_all_reports(bool batched_only);
int start_report_mail(const std::string& subject);
int add_report_to_mail();
// Sends the message to the names of the text (addresses as typed, plain
// names that are not registered as typed) and to the users chosen in the
// user directory; 0 sent, -1 failed. "..." is never a recipient.
int send_report_mail(const std::string& names, bool registered);
int grant_report_access();
int write_access_list(const std::string& list, int room);
int mail_granted_users(const std::string& new_list, const std::string& old_list);
// The new access list from the users chosen, cut before the first name
// that does not fit the room (the warning names it).
std::string access_list_of_chosen(int room);

}  // namespace quo
