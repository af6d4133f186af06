#pragma once
// The database engine's own seam: its file layer lets a caller replace the
// system calls it makes ("open", "pwrite64", "unlink", ...). The tests fail
// or stop the engine there, as a full disk or a crash would.
#include <cerrno>
#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/types.h>

namespace acctest {

// The file layer of the engine the database driver loaded; nullptr when
// there is none whose calls can be replaced.
inline sqlite3_vfs* engineFiles() {
    void* lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return nullptr;
    auto find = reinterpret_cast<sqlite3_vfs* (*)(const char*)>(dlsym(lib, "sqlite3_vfs_find"));
    sqlite3_vfs* vfs = find ? find("unix") : nullptr;
    return vfs && vfs->iVersion >= 3 ? vfs : nullptr;
}

// For as long as it lives every write of the engine finds the disk full, as
// the system says it (ENOSPC): the engine answers with its own "full" code,
// where a limit on the file size makes it report an I/O error.
class EngineDiskFull {
public:
    EngineDiskFull() {
        if (!vfs_)
            return;
        const sqlite3_syscall_ptr hooks[3] = {reinterpret_cast<sqlite3_syscall_ptr>(&write),
                                              reinterpret_cast<sqlite3_syscall_ptr>(&pwrite),
                                              reinterpret_cast<sqlite3_syscall_ptr>(&pwrite64)};
        for (int i = 0; i < 3; ++i)
            if (vfs_->xGetSystemCall(vfs_, kCalls[i]) && vfs_->xSetSystemCall(vfs_, kCalls[i], hooks[i]) == SQLITE_OK)
                armed_ = true;
    }
    ~EngineDiskFull() {
        if (vfs_)
            for (const char* name : kCalls)
                vfs_->xSetSystemCall(vfs_, name, nullptr); // the engine's own call again
    }
    EngineDiskFull(const EngineDiskFull&) = delete;
    EngineDiskFull& operator=(const EngineDiskFull&) = delete;
    bool armed() const { return armed_; }

private:
    static ssize_t write(int, const void*, size_t) { return noRoom(); }
    static ssize_t pwrite(int, const void*, size_t, off_t) { return noRoom(); }
    static ssize_t pwrite64(int, const void*, size_t, off64_t) { return noRoom(); }
    static ssize_t noRoom() {
        errno = ENOSPC;
        return -1;
    }
    static constexpr const char* kCalls[3] = {"write", "pwrite", "pwrite64"};
    sqlite3_vfs* vfs_ = engineFiles();
    bool armed_ = false;
};

} // namespace acctest
