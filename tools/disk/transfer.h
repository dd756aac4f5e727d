// Moving and copying a file between folders opened once: every step is
// relative to a folder handle, no link is followed, and no existing file
// is ever replaced.
#pragma once

#include <string>

#include "tools/disk/disk.h"
#include "tools/disk/files.h"

namespace zibname::tool {

// A file named relative to a folder handle; shown is its path in messages.
struct Place {
    int folder = kHere;
    std::string name;
    std::string shown;
};

// The entry itself (a link is not followed); false when it names nothing.
bool IdentifyAt(Disk &disk, const Place &place, FileIdentity &identity);

// Moves from to to, atomically on one file system. Across file systems the
// file is copied as CopyAt does, synced and given its name (made is told
// its identity before the rename), and only then is the source removed; when
// the source cannot be removed the copy is taken back, so that a page is
// never in both places once this returns. Fails with EEXIST when to is
// taken.
bool MoveAt(Disk &disk, const Place &from, const Place &to, const Place &temp, const MadeHook &made,
            FileFailure &failure);

// Copies from into a file without a name in to's folder and links it as to,
// never replacing a file; where the file system has no unnamed files, into
// temp (created exclusively), renamed to to. made is told the copy's
// identity before it takes its name. On failure nothing new is left behind.
bool CopyAt(Disk &disk, const Place &from, const Place &to, const Place &temp, const MadeHook &made,
            FileFailure &failure, CopyWay way = {});

// True when the file at temp holds nothing but the first bytes of source.
bool IsPartialCopyAt(Disk &disk, const Place &temp, const Place &source);

// A name for a file's temporary copy in the same folder: ".NAME.zibname-part",
// shortened with a hash of NAME when that would not fit in a folder entry.
std::string PartName(const std::string &name);

} // namespace zibname::tool
