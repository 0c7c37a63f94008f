// The registry file: where it is, what is accepted as one, the parse cache, and
// changes.
//
// Readers take no lock: the file is only ever replaced whole by rename, so an
// open sees either the old or the new content. A parse is kept for as long as
// the file's identity, size and times stay the same. A change holds a lock file
// beside the registry file (flock on the registry file itself would lock the
// inode that the rename replaces) and a mutex within the process from its
// first step to its end, applies every step to one copy, and writes once:
// a temporary file in the same folder with the original's mode and owner,
// fsync, rename, fsync of the folder. A symbolic link is followed, and its
// target is what is written. A writer killed between its temporary file and
// the rename leaves that file behind; the next writer removes it under the lock.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "RegistryStore.h"

namespace registry {

namespace {

constexpr int kMaxLinks = 40;
constexpr LSTATUS kAbandoned = 1223L;  // ERROR_CANCELLED

std::string ErrnoText(const char* pszWhat, const std::string& path, int nErr) {
    return std::string(pszWhat) + " " + path + ": " + std::strerror(nErr);
}

std::string Folder(const std::string& path) {
    const size_t i = path.rfind('/');
    if (i == std::string::npos) return ".";
    return i == 0 ? "/" : path.substr(0, i);
}

// The file a path names once symbolic links are followed (the last one's
// target may not exist yet: it is where the file will be made).
LSTATUS FollowLinks(const std::string& path, std::string& resolved, std::string* pstrError) {
    resolved = path;
    for (int nHop = 0;; ++nHop) {
        struct stat st;
        if (lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return ERROR_SUCCESS;
        if (nHop == kMaxLinks) {
            *pstrError = path + ": too many levels of symbolic links";
            return ERROR_CANTREAD;
        }
        std::string target(4096, '\0');
        const ssize_t n = readlink(resolved.c_str(), &target[0], target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            *pstrError = ErrnoText("cannot follow the link", resolved, n < 0 ? errno : ENAMETOOLONG);
            return ERROR_CANTREAD;
        }
        target.resize(static_cast<size_t>(n));
        resolved = target[0] == '/' ? target : Folder(resolved) + "/" + target;
    }
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// What the file is: missing (*pbExists false), or a regular file of a sane
// size. A path that cannot be looked up fails as a read, or with bWrite as a write.
LSTATUS Inspect(const std::string& path, struct stat& st, bool* pbExists, std::string* pstrError, bool bWrite = false) {
    *pbExists = false;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return ERROR_SUCCESS;
        *pstrError = ErrnoText(bWrite ? "cannot write" : "cannot open", path, errno);
        return bWrite ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
    if (!S_ISREG(st.st_mode)) {
        *pstrError = path + " is " + KindOf(st.st_mode) + ", not a registry file; refused";
        return ERROR_CANTREAD;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
        *pstrError = path + " is larger than " + std::to_string(kMaxFileSize >> 20) + " MB (" + std::to_string(st.st_size) +
                     " bytes); refused";
        return ERROR_CANTREAD;
    }
    *pbExists = true;
    return ERROR_SUCCESS;
}

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtim = {0, 0};
    struct timespec ctim = {0, 0};

    static Stamp Of(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtim.tv_sec == o.mtim.tv_sec && mtim.tv_nsec == o.mtim.tv_nsec &&
               ctim.tv_sec == o.ctim.tv_sec && ctim.tv_nsec == o.ctim.tv_nsec;
    }
};

// Reads and parses the file; a missing or empty file is an empty registry.
// Throws std::bad_alloc.
LSTATUS Load(const std::string& path, std::shared_ptr<Document>& pDoc, Stamp* pStamp, std::string* pstrError) {
    struct stat st;
    bool bExists = false;
    LSTATUS status = Inspect(path, st, &bExists, pstrError);
    if (status != ERROR_SUCCESS) return status;
    std::string text;
    *pStamp = Stamp();
    if (bExists) {
        // Not blocking, in case a FIFO took the file's place since it was looked at.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) {
                *pstrError = ErrnoText("cannot open", path, errno);
                return ERROR_CANTREAD;
            }
        } else {
            struct FdCloser {
                int fd;
                ~FdCloser() { close(fd); }
            } closer{fd};
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                *pstrError = path + " is not a regular file; refused";
                return ERROR_CANTREAD;
            }
            *pStamp = Stamp::Of(st);
            text.reserve(static_cast<size_t>(st.st_size));
            char buf[65536];
            for (;;) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n == 0) break;
                if (n < 0) {
                    if (errno == EINTR) continue;
                    *pstrError = ErrnoText("cannot read", path, errno);
                    return ERROR_CANTREAD;
                }
                text.append(buf, static_cast<size_t>(n));
                if (text.size() > kMaxFileSize) {
                    *pstrError = path + " is larger than " + std::to_string(kMaxFileSize >> 20) + " MB; refused";
                    return ERROR_CANTREAD;
                }
            }
        }
    }
    auto pNew = std::make_shared<Document>();
    size_t nLine = 0;
    if (!Parse(std::move(text), *pNew, &nLine)) {
        *pstrError = path + " line " + std::to_string(nLine) + ": not a registry file (REGEDIT4); left as it is";
        return ERROR_REGISTRY_CORRUPT;
    }
    pDoc = std::move(pNew);
    return ERROR_SUCCESS;
}

// ---- the parse cache ----

struct Cache {
    std::mutex mx;
    std::string strPath;
    Stamp stamp;
    std::shared_ptr<Document> pDoc;
};

// Never destroyed: readers on other threads may still use it at exit.
Cache& TheCache() {
    static Cache* pCache = new Cache;
    return *pCache;
}

// The cached parse of path when its stamp matches; with bTake, only when no
// reader holds it, and it then leaves the cache. Throws std::bad_alloc.
std::shared_ptr<Document> FromCache(const std::string& path, const Stamp& stamp, bool bTake) {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.mx);
    if (!c.pDoc || c.strPath != path || !(c.stamp == stamp)) return nullptr;
    if (!bTake) return c.pDoc;
    if (c.pDoc.use_count() != 1) return nullptr;
    return std::move(c.pDoc);
}

void ToCache(const std::string& path, const Stamp& stamp, std::shared_ptr<Document> pDoc) noexcept {
    if (stamp.size < 0) return;  // a file that does not exist has nothing to compare with
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.mx);
    try {
        c.strPath = path;
        c.stamp = stamp;
        c.pDoc = std::move(pDoc);
    } catch (const std::bad_alloc&) {
        c.pDoc.reset();
    }
}

// Loads through the cache. Throws std::bad_alloc.
LSTATUS LoadCached(const std::string& path, bool bTake, std::shared_ptr<Document>& pDoc, Stamp* pStamp, std::string* pstrError) {
    struct stat st;
    bool bExists = false;
    const LSTATUS status = Inspect(path, st, &bExists, pstrError);
    if (status != ERROR_SUCCESS) return status;
    if (bExists) {
        *pStamp = Stamp::Of(st);
        if ((pDoc = FromCache(path, *pStamp, bTake))) return ERROR_SUCCESS;
    }
    const LSTATUS st2 = Load(path, pDoc, pStamp, pstrError);
    if (st2 == ERROR_SUCCESS && !bTake) ToCache(path, *pStamp, pDoc);
    return st2;
}

// ---- writing ----

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeParents(const std::string& path) {
    for (size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1)) {
        const std::string dir = path.substr(0, i);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Whether the file may be replaced by this process: a file marked read-only,
// one the user cannot write, and one owned by another user (whose ownership a
// replacement would take away) are refused.
LSTATUS CheckWritable(const std::string& path, const struct stat& st, std::string* pstrError) {
    char szMode[8];
    std::snprintf(szMode, sizeof szMode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if ((st.st_mode & 0222) == 0) {
        *pstrError = path + " is read-only (mode " + szMode + "); it is not replaced";
        return ERROR_CANTWRITE;
    }
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        *pstrError = ErrnoText("cannot write", path, errno) + " (mode " + szMode + "); it is not replaced";
        return ERROR_CANTWRITE;
    }
    if (geteuid() != 0 && st.st_uid != geteuid()) {
        *pstrError = path + " belongs to user " + std::to_string(st.st_uid) + "; replacing it would change its owner, so it is not replaced";
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::atomic<unsigned> g_nTemporary{0};

// The name of a temporary file of ours for the file base: ".BASE.tmp-PID-N".
std::string TemporaryName(const std::string& base, long nPid, unsigned n) {
    return "." + base + ".tmp-" + std::to_string(nPid) + "-" + std::to_string(n);
}

bool IsTemporaryName(const std::string& name, const std::string& base) {
    const std::string prefix = "." + base + ".tmp-";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    size_t i = prefix.size();
    auto digits = [&] {
        const size_t start = i;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
        return i > start && i - start <= 20;
    };
    if (!digits() || i >= name.size() || name[i++] != '-' || !digits()) return false;
    return i == name.size();
}

// Removes the temporary files an interrupted writer of path left beside it:
// only names of the writer's own pattern, only regular files this user owns
// (never what a link points to). The caller holds the lock.
void RemoveLeftTemporaries(const std::string& path) noexcept {
    try {
        const std::string folder = Folder(path);
        const std::string base = path.substr(path.rfind('/') + 1);
        const std::unique_ptr<DIR, int (*)(DIR*)> pDir(opendir(folder.c_str()), &closedir);
        if (!pDir) return;
        const int fdDir = dirfd(pDir.get());
        std::vector<std::string> stale;
        while (const struct dirent* pEntry = readdir(pDir.get())) {
            const std::string name = pEntry->d_name;
            if (!IsTemporaryName(name, base)) continue;
            struct stat st;
            if (fstatat(fdDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) stale.push_back(name);
        }
        for (const std::string& name : stale) (void)unlinkat(fdDir, name.c_str(), 0);
    } catch (const std::bad_alloc&) {
        // Left for the next writer.
    }
}

// Writes text to path through a temporary file renamed into place, with the
// mode and owner of the file it replaces (pOriginal, null for a new file).
LSTATUS Save(const std::string& path, const std::string& text, const struct stat* pOriginal, std::string* pstrError) {
    const std::string folder = Folder(path);
    const std::string base = path.substr(path.rfind('/') + 1);
    std::string tmp;
    int fd = -1;
    for (int nTry = 0; fd < 0 && nTry < 100; ++nTry) {
        tmp = folder + "/" + TemporaryName(base, static_cast<long>(getpid()), g_nTemporary++);
        // A file the user keeps private is never readable by others, not even empty.
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, pOriginal ? 0600 : 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *pstrError = ErrnoText("cannot write a temporary file in", folder, errno);
        return ERROR_CANTWRITE;
    }
    std::string failure;
    struct stat stTmp;
    if (pOriginal) {
        if (fstat(fd, &stTmp) != 0 || ((stTmp.st_uid != pOriginal->st_uid || stTmp.st_gid != pOriginal->st_gid) &&
                                       fchown(fd, pOriginal->st_uid, pOriginal->st_gid) != 0))
            failure = ErrnoText("cannot give the new file the owner and group of", path, errno);
        else if (fchmod(fd, pOriginal->st_mode & 07777) != 0)
            failure = ErrnoText("cannot give the new file the mode of", path, errno);
    }
    if (failure.empty() && !(WriteAll(fd, text) && fsync(fd) == 0)) failure = ErrnoText("cannot write", path, errno);
    if (close(fd) != 0 && failure.empty()) failure = ErrnoText("cannot write", path, errno);
    if (failure.empty() && rename(tmp.c_str(), path.c_str()) != 0) failure = ErrnoText("cannot replace", path, errno);
    if (!failure.empty()) {
        unlink(tmp.c_str());
        *pstrError = failure;
        return ERROR_CANTWRITE;
    }
    // The rename is made durable. It has happened whatever this reports, so a
    // file system that cannot sync folders is not a failure.
    const int fdFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder >= 0) {
        (void)fsync(fdFolder);
        close(fdFolder);
    }
    return ERROR_SUCCESS;
}

// ---- changes ----

std::mutex g_mxWrite;

// One change of the registry file: the lock, the copy, and the first failure.
class CChange {
public:
    CChange() = default;
    CChange(const CChange&) = delete;
    CChange& operator=(const CChange&) = delete;
    ~CChange() { Release(); }

    bool Active() const { return m_nDepth > 0; }
    int Depth() const { return m_nDepth; }

    // Takes the lock and reads the file. A failure here fails the whole change.
    LSTATUS Begin() noexcept {
        if (m_nDepth++ > 0) return m_status;
        try {
            return Fail(Open(), m_strFirstError);
        } catch (const std::bad_alloc&) {
            return Fail(ERROR_OUTOFMEMORY, "out of memory");
        }
    }

    LSTATUS Apply(const std::function<LSTATUS(Key& top)>& fn, std::string* pstrError) noexcept {
        if (m_status != ERROR_SUCCESS) return Report(pstrError);
        LSTATUS status;
        try {
            status = fn(m_pDoc->top);
        } catch (const std::bad_alloc&) {
            status = ERROR_OUTOFMEMORY;
        }
        if (status != ERROR_SUCCESS) {
            // The copy may be half changed: the change can no longer be written.
            Fail(status, status == ERROR_OUTOFMEMORY ? "out of memory" : "");
            return Report(pstrError);
        }
        return ERROR_SUCCESS;
    }

    // Writes the copy when bCommit and nothing failed, and lets go of the lock.
    LSTATUS End(bool bCommit, std::string* pstrError) noexcept {
        if (m_nDepth == 0) return ERROR_SUCCESS;
        // An inner step that gives up makes the whole change give up.
        if (!bCommit && m_nDepth > 1) Fail(kAbandoned, "a step of the change was abandoned");
        if (--m_nDepth > 0) return m_status;
        if (bCommit && m_status == ERROR_SUCCESS) {
            try {
                Layout layout;
                std::string text = Serialize(*m_pDoc, &layout);
                if (text != m_pDoc->strText) {
                    m_status = Save(m_strPath, text, m_bExists ? &m_stFile : nullptr, &m_strFirstError);
                    // What was written is what the next read would parse: it is kept as that parse.
                    struct stat st;
                    if (m_status == ERROR_SUCCESS && stat(m_strPath.c_str(), &st) == 0 &&
                        static_cast<size_t>(st.st_size) == text.size()) {
                        try {
                            Rebase(*m_pDoc, std::move(text), layout);
                            ToCache(m_strPath, Stamp::Of(st), std::move(m_pDoc));
                        } catch (const std::bad_alloc&) {
                            // Not kept: the next read parses the file.
                        }
                    }
                } else {
                    ToCache(m_strPath, m_stamp, std::move(m_pDoc));
                }
            } catch (const std::bad_alloc&) {
                m_status = ERROR_OUTOFMEMORY;
                m_strFirstError = "out of memory";
            }
        }
        const LSTATUS status = Report(pstrError);
        Release();
        return status;
    }

    // The copy, for reads inside the change (null after a failure).
    std::shared_ptr<const registry::Document> Copy() const { return m_status == ERROR_SUCCESS ? m_pDoc : nullptr; }
    LSTATUS Status(std::string* pstrError) const { return Report(pstrError); }

    // Keeps the text of the first failure.
    void NoteError(const std::string& strError) noexcept {
        if (!m_strFirstError.empty() || strError.empty()) return;
        try {
            m_strFirstError = strError;
        } catch (const std::bad_alloc&) {
        }
    }
    const std::string& FirstError() const { return m_strFirstError; }

private:
    LSTATUS Open() {
        const std::string path = FilePath();
        if (path.empty()) {
            m_strFirstError = "no registry file: neither VANTOR_REGISTRY nor a home folder is set";
            return ERROR_CANTWRITE;
        }
        LSTATUS status = FollowLinks(path, m_strPath, &m_strFirstError);
        if (status != ERROR_SUCCESS) return status;
        // The checks come before the lock, so a file that cannot be used blocks no one.
        status = Inspect(m_strPath, m_stFile, &m_bExists, &m_strFirstError, true);
        if (status == ERROR_SUCCESS && m_bExists) status = CheckWritable(m_strPath, m_stFile, &m_strFirstError);
        if (status != ERROR_SUCCESS) return status;
        // A link names where the file is to be: a folder missing there is a
        // mistake in the link, not a folder to make.
        if (!m_bExists && m_strPath != path && !IsFolder(Folder(m_strPath))) {
            m_strFirstError = path + " is a symbolic link to " + m_strPath + ", whose folder does not exist; refused";
            return ERROR_CANTWRITE;
        }
        if (!m_bExists && !MakeParents(m_strPath)) {
            m_strFirstError = ErrnoText("cannot make the folder of", m_strPath, errno);
            return ERROR_CANTWRITE;
        }
        m_lock = std::unique_lock<std::mutex>(g_mxWrite);
        const std::string lockPath = m_strPath + ".lock";
        m_fdLock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_fdLock < 0 && errno == EACCES) m_fdLock = open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fdLock < 0) {
            m_strFirstError = ErrnoText("cannot open", lockPath, errno);
            return ERROR_CANTWRITE;
        }
        while (flock(m_fdLock, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_strFirstError = ErrnoText("cannot lock", lockPath, errno);
                return ERROR_CANTWRITE;
            }
        }
        // Under the lock no writer is alive to own a temporary file: what is
        // there was left by one that was killed.
        RemoveLeftTemporaries(m_strPath);
        // Under the lock: the file as it is now.
        status = Inspect(m_strPath, m_stFile, &m_bExists, &m_strFirstError);
        if (status == ERROR_SUCCESS && m_bExists) status = CheckWritable(m_strPath, m_stFile, &m_strFirstError);
        if (status != ERROR_SUCCESS) return status;
        std::shared_ptr<registry::Document> pDoc;
        status = LoadCached(m_strPath, true, pDoc, &m_stamp, &m_strFirstError);
        if (status != ERROR_SUCCESS) return status;
        m_pDoc = std::move(pDoc);
        return ERROR_SUCCESS;
    }

    LSTATUS Fail(LSTATUS status, const std::string& strError) noexcept {
        if (status == ERROR_SUCCESS || m_status != ERROR_SUCCESS) return m_status;
        m_status = status;
        NoteError(strError);
        return m_status;
    }

    LSTATUS Report(std::string* pstrError) const noexcept {
        if (pstrError && m_status != ERROR_SUCCESS) {
            try {
                *pstrError = m_strFirstError;
            } catch (const std::bad_alloc&) {
                pstrError->clear();
            }
        }
        return m_status;
    }

    void Release() noexcept {
        m_pDoc.reset();
        if (m_fdLock >= 0) close(m_fdLock);  // closing releases the lock
        m_fdLock = -1;
        if (m_lock.owns_lock()) m_lock.unlock();
        m_lock = std::unique_lock<std::mutex>();
        m_nDepth = 0;
        m_status = ERROR_SUCCESS;
        m_strFirstError.clear();
        m_bExists = false;
    }

    int m_nDepth = 0;
    LSTATUS m_status = ERROR_SUCCESS;
    std::string m_strFirstError;
    std::string m_strPath;
    struct stat m_stFile = {};
    bool m_bExists = false;
    Stamp m_stamp;
    std::shared_ptr<registry::Document> m_pDoc;
    std::unique_lock<std::mutex> m_lock;
    int m_fdLock = -1;
};

thread_local CChange t_change;
thread_local std::string t_strError;

}  // namespace

std::string FilePath() {
    const char* pszExplicit = std::getenv("VANTOR_REGISTRY");
    if (pszExplicit && *pszExplicit) return pszExplicit;
    const char* pszData = std::getenv("XDG_DATA_HOME");
    if (pszData && pszData[0] == '/') return std::string(pszData) + "/vantor/registry.reg";
    std::string home;
    if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome) {
        home = pszHome;
    } else {
        struct passwd pw;
        struct passwd* pResult = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &pResult) == 0 && pResult && pResult->pw_dir) home = pResult->pw_dir;
    }
    if (home.empty()) return std::string();
    return home + "/.local/share/vantor/registry.reg";
}

LSTATUS Snapshot(std::shared_ptr<const Document>& pDoc, std::string* pstrError) {
    try {
        if (t_change.Active()) {
            pDoc = t_change.Copy();
            return t_change.Status(pstrError);
        }
        const std::string path = FilePath();
        if (path.empty()) {
            *pstrError = "no registry file: neither VANTOR_REGISTRY nor a home folder is set";
            return ERROR_CANTREAD;
        }
        std::string resolved;
        LSTATUS status = FollowLinks(path, resolved, pstrError);
        if (status != ERROR_SUCCESS) return status;
        std::shared_ptr<Document> pLoaded;
        Stamp stamp;
        status = LoadCached(resolved, false, pLoaded, &stamp, pstrError);
        if (status == ERROR_SUCCESS) pDoc = std::move(pLoaded);
        return status;
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

LSTATUS Modify(const std::function<LSTATUS(Key& top)>& fn, std::string* pstrError) {
    if (t_change.Active()) return t_change.Apply(fn, pstrError);
    t_change.Begin();
    t_change.Apply(fn, pstrError);
    return t_change.End(true, pstrError);
}

LSTATUS BeginChange() noexcept { return t_change.Begin(); }

LSTATUS EndChange(bool bCommit, std::string* pstrError) noexcept { return t_change.End(bCommit, pstrError); }

HRESULT ResultOf(LSTATUS st) {
    switch (st) {
    case ERROR_SUCCESS: return S_OK;
    case ERROR_OUTOFMEMORY: return E_OUTOFMEMORY;
    case ERROR_CANTREAD:
    case ERROR_REGISTRY_CORRUPT: return REGDB_E_READREGDB;
    case ERROR_CANTWRITE: return REGDB_E_WRITEREGDB;
    default: return HRESULT_FROM_WIN32(st);
    }
}

void SetError(const std::string& strError) noexcept {
    if (t_change.Active()) {
        // Inside a change the first failure's text is the one that stays.
        t_change.NoteError(strError);
        if (!t_strError.empty()) return;
        if (strError.empty()) return;
    }
    try {
        t_strError = strError;
    } catch (...) {
        t_strError.clear();
    }
}

DWORD CopyOut(const std::string& str, char* pszBuffer, DWORD cchBuffer) noexcept {
    if (!pszBuffer || cchBuffer == 0) return 0;
    if (str.size() >= cchBuffer) {
        std::memcpy(pszBuffer, str.data(), cchBuffer - 1);
        pszBuffer[cchBuffer - 1] = '\0';
        return cchBuffer;
    }
    std::memcpy(pszBuffer, str.data(), str.size() + 1);
    return static_cast<DWORD>(str.size());
}

DWORD GetError(char* pszBuffer, DWORD cchBuffer) noexcept { return CopyOut(t_strError, pszBuffer, cchBuffer); }

}  // namespace registry
