// Batch output: without a front end, every text that would be shown goes to
// standard output, or to the file named by QUOBATCHLOG, at its absolute row
// and column. A change of row writes exactly one newline, so blank rows
// vanish and a page reads as the lines that were written, in order; a text
// left of the current column starts a new line too.
#include <cstring>
#include <string>

#include "base/textwin/frontend.h"
#include "base/textwin/screen.h"
#include "platform/charset.h"
#include "platform/env.h"

namespace quo {

namespace {
batch_output the_output;

bool open_output()
{
    std::string name = platform::env_or_empty("QUOBATCHLOG");
    if (name.size() > 79)
        name.resize(79);
    if (name.empty()) {
        the_output.file = stdout;
        return true;
    }
    the_output.file = std::fopen(name.c_str(), "a");
    if (the_output.file)
        return true;
    char text[200];
    std::snprintf(text, sizeof text, "Can't open/create batch output file: %s", name.c_str());
    if (front_end* fe = installed_front_end())
        fe->message_box("QUOLAN Batch", text);
    else
        std::fprintf(stderr, "%s\n", text);
    messages_state().quiet_mode = true;
    return false;
}
}  // namespace

batch_output& batch_state() { return the_output; }

int batch_write(screen_obj* object, const char* text)
{
    if (messages_state().quiet_mode || !object || !text || !*text)
        return -1;
    if (!the_output.file && !open_output())
        return -1;
    int row = object->row;
    int column = object->column;
    if (const win_rec* w = object->window) {
        row += w->row;
        column += w->column;
    }
    std::FILE* f = the_output.file;
    if (row != the_output.line || column < the_output.column) {
        if (!the_output.line_ended)
            std::fputc('\n', f);
        std::fflush(f);
        the_output.column = 0;
        the_output.line = row;
    }
    the_output.line_ended = false;
    for (; the_output.column < column; ++the_output.column)
        std::fputc(' ', f);
    const size_t n = std::strlen(text);
    platform::write_text(f, std::string_view(text, n));
    the_output.column += static_cast<int>(n);
    return 0;
}

void batch_end_line()
{
    if (!the_output.file || messages_state().quiet_mode || the_output.line_ended)
        return;
    std::fputc('\n', the_output.file);
    std::fflush(the_output.file);
    the_output.column = 0;
    the_output.line_ended = true;
}

void batch_close()
{
    if (the_output.file && !messages_state().quiet_mode) {
        if (!the_output.line_ended)
            std::fputc('\n', the_output.file);
        std::fflush(the_output.file);
        if (the_output.file != stdout)
            std::fclose(the_output.file);
        the_output = batch_output{};
    }
}

void reset_batch_output()
{
    if (the_output.file && the_output.file != stdout)
        std::fclose(the_output.file);
    else if (the_output.file)
        std::fflush(the_output.file);
    the_output = batch_output{};
}

}  // namespace quo
