#include "platform/filesys.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quo::platform {

namespace {

std::string fixed_program_file;

// statfs magic numbers of network file systems (linux/magic.h and the
// file systems' own headers).
constexpr std::array<unsigned long, 10> network_magics = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x564C,      // NCP
    0x73757245,  // Coda
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x01021997,  // 9P
    0x00C36400,  // Ceph
};
constexpr unsigned long fuse_magic = 0x65735546;

constexpr std::array<std::string_view, 20> network_fs_names = {
    "nfs",         "nfs4",        "cifs",          "smb3",       "smbfs",
    "ncpfs",       "afs",         "coda",          "9p",         "ceph",
    "glusterfs",   "lustre",      "davfs",         "fuse.sshfs", "fuse.smbnetfs",
    "fuse.s3fs",   "fuse.rclone", "fuse.curlftpfs", "fuse.glusterfs", "fuse.ceph",
};

// mountinfo writes blanks, tabs, newlines and backslashes of mount points as
// three octal digits after a backslash.
std::string unescape_mount_point(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += char((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// True when mount point m holds path p: equal, "/" or a prefix that ends at
// a separator of p.
bool mount_holds(std::string_view m, std::string_view p)
{
    if (m == "/") return !p.empty() && p[0] == '/';
    if (p.substr(0, m.size()) != m) return false;
    return p.size() == m.size() || p[m.size()] == '/';
}

}  // namespace

long long file_size(const std::string& path)
{
    struct stat st{};
    if (path.empty() || stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

std::string program_file_name()
{
    if (!fixed_program_file.empty()) return fixed_program_file;
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return std::string(buf, static_cast<size_t>(n));
}

void set_fixed_program_file(const std::string& path) { fixed_program_file = path; }

bool is_network_fs_magic(unsigned long magic)
{
    magic &= 0xFFFFFFFFul;
    for (unsigned long m : network_magics)
        if (m == magic) return true;
    return false;
}

bool is_network_fs_name(std::string_view fs_type)
{
    for (std::string_view n : network_fs_names)
        if (n == fs_type) return true;
    return false;
}

std::string mount_fs_type(std::string_view mountinfo, std::string_view path)
{
    // Each line: id parent major:minor root mount-point options [tags] - type source super-options.
    // Later lines are mounted over earlier ones, so among the longest
    // matching mount points the last one wins.
    std::string best_type;
    size_t best_len = 0;
    bool found = false;
    size_t pos = 0;
    while (pos < mountinfo.size()) {
        size_t eol = mountinfo.find('\n', pos);
        if (eol == std::string_view::npos) eol = mountinfo.size();
        const std::string_view line = mountinfo.substr(pos, eol - pos);
        pos = eol + 1;

        std::istringstream in{std::string(line)};
        std::string field, mount_point;
        for (int i = 0; i < 5 && in >> field; ++i)
            if (i == 4) mount_point = unescape_mount_point(field);
        if (mount_point.empty()) continue;
        while (in >> field && field != "-") {}
        std::string type;
        if (!(in >> type)) continue;

        if (mount_holds(mount_point, path) && (!found || mount_point.size() >= best_len)) {
            found = true;
            best_len = mount_point.size();
            best_type = type;
        }
    }
    return best_type;
}

bool is_network_location(const std::string& path)
{
    struct statfs fs{};
    if (path.empty() || statfs(path.c_str(), &fs) != 0) return false;
    const auto magic = static_cast<unsigned long>(fs.f_type);
    if (magic != fuse_magic) return is_network_fs_magic(magic);

    // Every FUSE file system reports the same magic; its mount's type name
    // tells a remote one (fuse.sshfs) from a local one.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return false;
    const std::string resolved = real;
    std::free(real);
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return is_network_fs_name(mount_fs_type(text.str(), resolved));
}

}  // namespace quo::platform
