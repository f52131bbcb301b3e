/*
 * Checks how network file systems are recognised, by magic number and by type name, how the mount
 * that holds a path is found in mountinfo text, and how file sizes are reported.
 */
#include "platform/filesys.h"

#include <gtest/gtest.h>

using namespace quo;

TEST(NetworkFileSystems, MagicNumbersAndTypeNames)
{
    EXPECT_TRUE(platform::is_network_fs_magic(0x6969));      // NFS
    EXPECT_TRUE(platform::is_network_fs_magic(0xFF534D42));  // CIFS
    EXPECT_TRUE(platform::is_network_fs_magic(0xFE534D42));  // SMB2
    EXPECT_FALSE(platform::is_network_fs_magic(0xEF53));     // ext4
    EXPECT_FALSE(platform::is_network_fs_magic(0x01021994)); // tmpfs
    EXPECT_FALSE(platform::is_network_fs_magic(0x65735546)); // FUSE alone says nothing

    for (const char* name : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p"})
        EXPECT_TRUE(platform::is_network_fs_name(name)) << name;
    // Plain "fuse" and an unlisted subtype are not taken for network mounts.
    for (const char* name : {"ext4", "tmpfs", "overlay", "fuse", "fuse.bindfs", ""})
        EXPECT_FALSE(platform::is_network_fs_name(name)) << name;
}

TEST(NetworkFileSystems, MountOfAPathFromMountinfo)
{
    // Mountinfo writes a blank in a path as the octal escape \040, which has to be decoded before
    // paths are compared.
    const char* mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:40 / /home/me/remote rw,nosuid - fuse.sshfs me@host:/srv rw,user_id=1000\n"
        "31 22 0:41 / /mnt/with\\040blank rw - nfs4 server:/export rw\n"
        "32 22 0:42 / /mnt/data rw - ext4 /dev/sdb1 rw\n"
        "33 32 0:43 / /mnt/data rw - cifs //srv/share rw\n";  // mounted over the one before
    struct row {
        const char* path;
        const char* type;
    };
    const row rows[] = {
        {"/home/me/remote/x/y", "fuse.sshfs"},
        {"/home/me/remote", "fuse.sshfs"},
        {"/home/me/remoteX", "ext4"},  // a prefix only at a separator
        {"/mnt/with blank/f", "nfs4"},
        {"/mnt/data/f", "cifs"},
        {"/etc", "ext4"},
    };
    // The deepest mount holding the path wins, and of two at the same place the later: /mnt/data/f
    // gives cifs, not ext4.
    for (const row& r : rows) EXPECT_EQ(platform::mount_fs_type(mountinfo, r.path), r.type) << r.path;
    EXPECT_EQ(platform::mount_fs_type("", "/etc"), "");
}

TEST(FileSystems, FileSize)
{
    EXPECT_EQ(platform::file_size("/no/such/path/here"), -1);
    // The running program's own file is sure to exist and to have content.
    EXPECT_GT(platform::file_size(platform::program_file_name()), 0);
}
