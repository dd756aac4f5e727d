/*
 * Turns an open lock file into a phrase naming the process that holds it. The descriptor gives a
 * device and inode, /proc/locks gives the process number for these, and that number leads to the
 * command line and user under /proc. A lookup that finds nothing shortens the phrase or leaves it
 * empty.
 */
#include "tools/ledger/lock_holder.h"
#include "tools/base/language.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace zibname::tool {

namespace {

// The process holding an flock on device and inode, or 0.
long HolderPid(dev_t device, ino_t inode) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:56789 0 EOF"; a waiter's line
        // has "->" after the number.
        std::istringstream fields(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        if (!(fields >> number >> kind) || kind == "->" || kind != "FLOCK") continue;
        if (!(fields >> mode >> access >> pid >> where)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long node = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3) continue;
        // In 08:01:56789 the device numbers are hexadecimal and the inode decimal: major 8, minor
        // 1, inode 56789. All three must match, since inode numbers repeat across file systems.
        if (major == major(device) && minor == minor(device) && node == inode) return pid;
    }
    return 0;
}

std::string Program(long pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(file, arg, '\0');)
        args.push_back(arg);
    if (args.empty()) return "";
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string program = args[0].substr(args[0].rfind('/') + 1);
    // One of ours: its command says what it does (store, watch, undo).
    if (program.rfind("zibname", 0) == 0)
        for (size_t i = 1; i < args.size(); ++i)
            if (!args[i].empty() && args[i][0] != '-') return program + " " + args[i];
    return program;
}

// The real user of a process, or -1.
long Owner(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) != 0) continue;
        // The first number after "Uid:" is the real user; the effective one follows it.
        std::istringstream ids(line.substr(4));
        long uid = -1;
        ids >> uid;
        return uid;
    }
    return -1;
}

} // namespace

std::string LockHolder(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return "";
    long pid = HolderPid(st.st_dev, st.st_ino);
    if (pid <= 0) return "";
    std::string who = Program(pid);
    who += Say(who.empty() ? Tr("process {1}") : Tr(", process {1}"), {std::to_string(pid)});
    long uid = Owner(pid);
    // The user is added only when it differs from ours; one without a passwd entry shows as its
    // number.
    if (uid >= 0 && static_cast<uid_t>(uid) != getuid()) {
        struct passwd *user = getpwuid(static_cast<uid_t>(uid));
        who += Say(Tr(", user {1}"), {user != nullptr ? std::string(user->pw_name) : std::to_string(uid)});
    }
    return who;
}

} // namespace zibname::tool
