#include "change_watch.h"

#include <array>

namespace pellomar {

bool local_file_system_type(qint64 type) {
    // The magic numbers statfs gives for file systems whose files another machine, or a daemon
    // of this one, changes without the kernel seeing each change.
    constexpr std::array<quint32, 17> REMOTE = {
        0x00006969, // NFS
        0x0000517B, // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x65735546, // FUSE: sshfs, ntfs-3g, virtiofs, rclone and the rest
        0x73757245, // Coda
        0x5346414F, // AFS
        0x6B414653, // kAFS
        0x01021997, // 9P: virtual machine shares, WSL's Windows drives
        0x00C36400, // Ceph
        0x7461636F, // OCFS2
        0x01161970, // GFS2
        0x0BD00BD0, // Lustre
        0x786F4256, // VirtualBox shared folders
        0x0000564C, // NCP
        0x20030528, // OrangeFS
        0x47504653, // GPFS
    };
    for (const quint32 remote : REMOTE) {
        if (quint32(type) == remote)
            return false;
    }
    return true;
}

} // namespace pellomar
