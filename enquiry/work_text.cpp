// Texts the screens check or take apart with the enquiry reader: written to
// a work file of the process's private directory and read from there, the
// reader's own state kept aside meanwhile.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/messages.h"
#include "base/paths_temp.h"
#include "base/textwin/screen.h"
#include "enquiry/generator.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"
#include "platform/files.h"

namespace quo {

int read_work_text(const std::string& text, const std::function<int()>& read)
{
    enquiry_record& e = enquiry();
    const std::string& dir = private_temp_dir();
    char name[512];
    if (dir.empty() || create_temp_file(dir.c_str(), name, sizeof name, "", 1, "B") < 0) {
        show_message_fmt("%s %d", message_text(ENQ_CANT_WRITE_TEMP), errno);
        return -1;
    }
    generator().clause_file = name;
    const int out = ::open(name, O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool written = out >= 0 && platform::write_fully(out, text + "//\n") == 0;
    const int error = errno;
    if (out >= 0)
        ::close(out);
    if (!written) {
        ::unlink(name);
        show_message_fmt("%s %d", message_text(ENQ_CANT_WRITE_TEMP), error);
        return -1;
    }
    // What the read allocates is released and its error flag dropped.
    const int first_block = int(e.reg.blocks.size());
    const int16_t error_before = e.error_line;
    e.error_line = 0;
    enq_reader_state saved = reader();
    saved.fd = -1;
    int result = 0;
    if (open_enquiry_input(name) < 0) {
        show_message_fmt("%s %d", message_text(ENQ_CANT_OPEN_TEMP), errno);
    } else {
        reader().stop_mask = query_words;
        reader().check_mode = true;
        result = read();
        close_enquiry_input();
    }
    reader() = saved;
    release_blocks_from(first_block);
    e.error_line = error_before;
    ::unlink(name);
    generator().clause_file.clear();
    return result;
}

}  // namespace quo
