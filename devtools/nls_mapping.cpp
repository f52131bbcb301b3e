/*
 * Turns the text items of compiled operations tables into message files of translations.
 * map_nls_main opens the language files once and hands the named tables to map_program_texts in
 * turn. That function reads a table whole, offers its items to the language files and builds the
 * message file in memory: header, index, then the translated texts. Writing comes last, so a table
 * that fails its checks leaves an existing message file as it was.
 */
#include "devtools/nls_mapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_helpers.h"
#include "base/login.h"
#include "base/nls_file.h"
#include "base/optable/optable.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "compiler/language_files.h"
#include "platform/env.h"
#include "platform/files.h"

namespace quo {

namespace {

constexpr size_t max_item_text = 80;

// The table read whole; false after a message (the table is skipped).
bool load_op_table(const std::string& path, std::string& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::printf("Can't open '%s' (errno=%d)\n", path.c_str(), errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        std::printf("Can't fstat '%s' (errno=%d)\n", path.c_str(), errno);
        ::close(fd);
        return false;
    }
    bytes.assign(size_t(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 means the file ended before the size fstat gave; read sets no errno then,
        // so EIO is reported.
        if (n <= 0) {
            std::printf("Error reading '%s' (errno=%d)\n", path.c_str(), n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    ::close(fd);
    const auto* h = reinterpret_cast<const uint8_t*>(bytes.data());
    // The size is tested first because the other two tests read inside the header.
    if (bytes.size() < op_table_header::size ||
        std::memcmp(h + op_table_header::magic, op_table_header::magic_bytes, 4) != 0 ||
        u32_at(h, op_table_header::code_size) <= op_table_header::size) {
        std::printf("Not the correct operation table format - '%s'\n", path.c_str());
        return false;
    }
    uint16_t version = u16_at(h, op_table_header::version);
    if (version < op_table_header::min_version || version > op_table_header::max_version) {
        std::printf("Operations table version incorrect - '%s'\n", path.c_str());
        return false;
    }
    return true;
}

// A text of the table at an offset, at most n bytes, cut at its NUL and at
// the end of the file.
std::string table_text(const std::string& bytes, uint32_t offset, size_t n)
{
    // Offset 0 stands for no text. The test against the size also keeps substr from throwing on an
    // offset past the end.
    if (offset == 0 || offset >= bytes.size())
        return "";
    std::string s = bytes.substr(offset, n);
    return s.substr(0, s.find('\0'));
}

}  // namespace

int map_program_texts(const std::string& name, int listing_level)
{
    std::string path = name.substr(0, 259);
    replace_ext(path, ".op6");
    std::string bytes;
    if (!load_op_table(path, bytes))
        return -1;
    const auto* h = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint16_t n = u16_at(h, op_table_header::text_item_count);
    const uint32_t items = u24_at(h, op_table_header::text_items);

    // The message file: its header, the index of n + 1 entries, the texts.
    std::vector<uint8_t> out(nls_header_size + nls_index_entry_size * (size_t(n) + 1), 0);
    put_nls_header(out.data(), u32_at(h, op_table_header::compile_stamp), nls_header_size, n);

    std::string system = table_text(bytes, u24_at(h, op_table_header::system_name), 260);
    lang_prog_entry(system.c_str(), path.c_str());
    // Item 0 is not visited. With n = 3 the loop takes 2 and 1; with n = 0 or 1 it starts at 0 and
    // ends at once, so the unsigned k cannot wrap.
    for (unsigned k = n > 0 ? n - 1u : 0u; k >= 1; --k) {
        size_t at = size_t(items) + size_t(k) * text_item_entry::size;
        if (items == 0 || at + text_item_entry::size > bytes.size())
            continue;
        char kind = char(h[at + text_item_entry::kind]);
        size_t length = h[at + text_item_entry::length];
        if (length == 0 || length > max_item_text)
            length = max_item_text;
        std::string text = table_text(bytes, u24_at(h + at, text_item_entry::text), length);
        const char* mapped = lang_add_text(text.c_str(), -1, kind);
        // The pointers are compared, not the words: the passed pointer coming back means no
        // translation, so a translation spelled like its source still counts.
        bool translated = mapped != text.c_str();
        if (translated) {
            // The offset is the size before the append, which is where the text will begin. If the
            // index ends at byte 100 and item 2 maps to "Ja", item 2 gets 100 and the next
            // translated item 103.
            put_nls_text_offset(out.data(), k, uint32_t(out.size()));
            out.insert(out.end(), mapped, mapped + std::strlen(mapped) + 1);
        }
        if ((listing_level == 1 && translated) || listing_level == -1) {
            std::printf("%5u:%c '%s'\n", k, kind, text.c_str());
            if (translated)
                std::printf("        '%s'\n", mapped);
        }
    }

    std::string nls = path;
    strip_ext(nls);
    nls += "_" + platform::env_or_empty("QUOLANGUAGE") + ".nls";
    // A new file renamed over the old one: an engine that maps the old file
    // keeps it whole.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // The mode is what a plain create would give: with a umask of 022, 0666 becomes 0644. The
    // umask can be read only by setting it, hence the two calls above.
    if (platform::replace_file(nls, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()),
                               int(0666 & ~mask)) != 0) {
        std::printf("Can't create '%s' (errno=%d)\n", nls.c_str(), errno);
        return 1;
    }
    return 0;
}

int map_nls_main(int argc, char** argv)
{
    messages_state().batch_mode = true;
    find_install_root();
    init_locale();
    register_login();
    if (open_lang_files() != 1) {
        std::printf("Language mapping not set up (correctly).\n");
        std::printf("Ensure the QUOLANGDIR and QUOLANGUAGE environments are set\n");
        return 1;
    }
    // Tested once the language files are open, so this exit has to close them.
    if (platform::env_or_empty("QUOLANGUAGE").empty()) {
        std::printf("QUOLANGUAGE environment must be set\n");
        close_lang_files();
        return 1;
    }
    int level = 0;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg)
        for (const char* c = argv[arg] + 1; *c; ++c) {
            // x wins over v in either order: "-vx" and "-xv" both give -1. Other letters are
            // ignored.
            if ((*c == 'v' || *c == 'V') && level != -1)
                level = 1;
            else if (*c == 'x' || *c == 'X')
                level = -1;
        }
    int status = 0;
    for (int i = arg; i < argc && status == 0; ++i) {
        if (level != 0 || argc - arg > 1)
            std::printf("%s:\n", argv[i]);
        // A skipped table gives -1 and the run goes on; only a message file that could not be
        // written ends the loop.
        if (map_program_texts(argv[i], level) > 0)
            status = 1;
    }
    close_lang_files();
    std::fflush(stdout);
    return status;
}

}  // namespace quo
