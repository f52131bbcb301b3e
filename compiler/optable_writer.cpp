// The op emitter and the writer of .op6 files.
#include "compiler/optable_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/helpers.h"
#include "compiler/language_files.h"
#include "compiler/run.h"
#include "compiler/state.h"
#include "data/dictionary.h"
#include "platform/clock.h"
#include "platform/env.h"

namespace quo {

namespace {

// The header sits at offset 0 of the code area, and field is the byte place in it that receives
// the 24-bit value save_string returns for the text.
void save_text_field(uint32_t field, const std::string& text)
{
    set_u24(code_at(0), field, save_string(text.c_str()));
}

// A write may take fewer bytes than asked, so the loop moves on by what was taken: of 10000 bytes
// with 4096 written, 5904 remain. A false result leaves the reason in errno for the caller's
// message; n of 0 succeeds without a write.
bool write_all(int fd, const uint8_t* bytes, uint32_t n)
{
    while (n > 0) {
        ssize_t done = ::write(fd, bytes, n);
        if (done <= 0) {
            if (done < 0 && errno == EINTR)
                continue;
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += done;
        n -= static_cast<uint32_t>(done);
    }
    return true;
}

std::string replace_extension(const std::string& name, const char* ext)
{
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    // A dot counts as the start of an extension when no slash follows it: "out.d/prog.op6" becomes
    // "out.d/prog.tmp", while "out.d/prog" has its dot in the directory part and gets the
    // extension appended.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name.substr(0, dot) + ext;
    return name + ext;
}

}  // namespace

uint32_t emit_op(int opcode)
{
    compiler_state& cs = compiler();
    if (opcode >= 0 && opcode < 255)
        ++cs.opcode_counts[opcode];
    expr_level& lvl = current_level();
    if (opcode == op_placeholder && lvl.first_op)
        return 0;
    // The length depends on the debug setting as well as the opcode, so expr().debug has to be
    // settled before the first op of a program is emitted.
    uint32_t op = alloc_code(static_cast<uint32_t>(op_length(static_cast<unsigned>(opcode), expr().debug)));
    code_at(op)[op_record::opcode] = static_cast<uint8_t>(opcode);
    // Ops are linked by offset: the previous op's next field takes the new one, and the first op
    // of a level becomes the head of its chain.
    if (lvl.last_op)
        set_u24(code_at(lvl.last_op), op_record::next, op);
    else
        lvl.first_op = op;
    lvl.last_op = op;
    return op;
}

void max_opt_ver(int n)
{
    // A number of 8 or more is reported and leaves the minor version as it was. Otherwise the
    // version can rise but not fall: from 3, a call with 5 gives 5 and a call with 2 changes
    // nothing.
    if (n >= 8) {
        comp_warning("Internal compiler error in max_opt_ver", "");
        return;
    }
    compiler_state& cs = compiler();
    if (n > cs.minor_version)
        cs.minor_version = static_cast<uint16_t>(n);
}

// The order matters: the texts and the text item table are saved first, then the areas are padded
// and measured, and the code area with the finished header at its start is written last. Anything
// added to an area after the sizes are taken would not reach the file.
void write_op_table()
{
    compiler_state& cs = compiler();
    const char* prog = cs.program_name.c_str();
    uint8_t* header = code_at(0);

    // An installation without an official build site is never an official
    // release, except for a table compiled without dictionaries.
    uint16_t flags = u16_at(header, op_table_header::flags) | op_table_header::flag_on_error_lists |
                     op_table_header::flag_always | op_table_header::flag_release_known;
    if (!cs.opt.use_dictionary)
        flags |= op_table_header::flag_official;
    if (cs.opt.debug)
        flags |= op_table_header::flag_debug;
    set_u16(header, op_table_header::flags, flags);

    // The dictionaries the program was compiled against, shown with its version.
    static const int locations[] = {op_table_header::dict_location_0, op_table_header::dict_location_1,
                                    op_table_header::dict_location_2};
    static const int versions[] = {op_table_header::dict_version_0, op_table_header::dict_version_1,
                                   op_table_header::dict_version_2};
    const dictionary_state& dicts = dictionaries();
    for (int i = 0; i < dicts.count && i < max_dictionaries; ++i) {
        save_text_field(locations[i], dicts.dicts[i].location);
        if (!dicts.dicts[i].version.empty())
            save_text_field(versions[i], dicts.dicts[i].version);
    }
    for (int i = 0; i < 4; ++i)
        header[op_table_header::magic + i] = op_table_header::magic_bytes[i];
    set_u16(header, op_table_header::version, cs.minor_version);

    std::time_t now = platform::current_time();
    std::tm local = platform::local_time(now);
    char date[32];
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local);
    char what[600];
    std::snprintf(what, sizeof what, "@(#) %s compiled on %s\n", cs.source_name.c_str(), date);
    save_text_field(op_table_header::what_string, what);
    set_u32(header, op_table_header::compile_stamp, static_cast<uint32_t>(now));
    // No header field records where this text is saved; it can be found by its "@(#)" mark, which
    // the what command searches for.
    std::snprintf(what, sizeof what, "@(#) Operations table version %d", cs.minor_version);
    save_string(what);
    save_text_field(op_table_header::system_name, cs.opt.system_name);

    std::string tmp_name = replace_extension(cs.op6_name, ".tmp");
    // A temporary file left by an earlier run would make the exclusive open below fail. Finding
    // none is the normal case, hence the test for ENOENT.
    if (::unlink(tmp_name.c_str()) != 0 && errno != ENOENT)
        msg_and_exit("%s: can't remove '%s' (errno=%d)", prog, tmp_name.c_str(), errno);
    int fd = ::open(tmp_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        msg_and_exit("%s: can't create '%s' (errno=%d)", prog, tmp_name.c_str(), errno);

    area_state& a = areas();
    if (a.text_item_count) {
        // Both the count and the saved bytes cover one entry more than text_item_count: with 3
        // items, 4 entries are written. Without items both header fields are left alone.
        set_u16(header, op_table_header::text_item_count, static_cast<int>(a.text_item_count + 1));
        set_u24(header, op_table_header::text_items,
                save_bytes(a.text_items, (a.text_item_count + 1) * text_item_entry::size));
    }
    pad_area_breaks();
    uint32_t data_size = a.data_break;
    uint32_t code_size = a.code_break;
    set_u32(header, op_table_header::data_size, data_size);
    set_u32(header, op_table_header::code_size, code_size);

    auto fail = [&](const char* format) {
        // The error is kept before close and unlink can change errno, and an errno of 0 is
        // reported as a full disk.
        int err = errno ? errno : ENOSPC;
        ::close(fd);
        ::unlink(tmp_name.c_str());
        msg_and_exit(format, prog, err);
    };
    errno = 0;
    if (!write_all(fd, a.code, code_size))
        fail("%s: error writing out operations table (errno=%d)");
    // The data area follows the code area directly, so in the file it begins at byte code_size.
    if (data_size && !write_all(fd, a.data, data_size))
        fail("%s: error writing data area to op. table (errno=%d)");
    cs.table_total = code_size + data_size;
    // The table takes the permissions of an ordinary new file once complete.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 the file gets 0644 in place of the 0600 it was created with. The flush
    // comes before the rename so that the final name does not come to stand for contents still
    // unwritten.
    if (::fchmod(fd, 0666 & ~mask) != 0 || ::fsync(fd) != 0)
        fail("%s: error writing out operations table (errno=%d)");
    ::close(fd);
    if (::rename(tmp_name.c_str(), cs.op6_name.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp_name.c_str());
        msg_and_exit("%s: can't link '%s' to '%s' (errno=%d)", prog, tmp_name.c_str(), cs.op6_name.c_str(), err);
    }
    run_nls_step();
}

int run_nls_step()
{
    compiler_state& cs = compiler();
    std::string language = platform::env_or_empty("QUOLANGUAGE");
    std::string langdir = platform::env_or_empty("QUOLANGDIR");
    // Both variables must be set for the step to run; with either one missing it counts as done.
    if (language.empty() || langdir.empty())
        return 0;
    std::string tool = install_bin_dir() + "quocmpnls";
    // The mapping tool works on the language files itself: the compiler's
    // changes are written and its lock released while it runs.
    bool held = lang_files_open();
    if (held)
        close_lang_files();
    int status = run_program({tool, cs.op6_name});
    if (held)
        open_lang_files();
    // The language files are open again by now, so a failed run leaves them in the same state as a
    // good one.
    if (status != 0) {
        std::printf("Errors during NLS processing\n");
        return -1;
    }
    return 0;
}

}  // namespace quo
