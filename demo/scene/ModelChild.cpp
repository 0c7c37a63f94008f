// A reader run in a process of its own (vantor-model-reader, started with
// posix_spawn): whatever a file makes it do (crash, abort, loop, allocate
// without end) ends that process, not the viewer. It limits its own address
// space and processor time; the parent keeps a wall-clock watchdog. A fresh
// program rather than a fork: a fork of a process with threads inherits locks
// that other threads hold. The model comes back on file descriptor 3 as records
//   'P' progress: double fraction, uint64 triangles, the phase's name
//   'E' error: one line
//   'R' result: the RawModel's counts, then its arrays
// each as a one-byte kind, a uint64 length and that many bytes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>
#include <new>
#include <sys/stat.h>

#include "scene/ModelInternal.h"

namespace refhost {
namespace {

double Seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// ---- the child's side ----

bool WriteAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n) {
        const ssize_t k = write(fd, c, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        c += k, n -= static_cast<size_t>(k);
    }
    return true;
}

bool Record(int fd, char kind, const void* p, uint64_t n) {
    return WriteAll(fd, &kind, 1) && WriteAll(fd, &n, sizeof n) && WriteAll(fd, p, n);
}

struct Counts {
    uint64_t nVertexFloats, nIndices, nColors, nNonTriangles, nFormat;
    char cUp, cTurnedByReader;
    char szUnits[8];  // RawModel::units, NUL-padded
};

bool SendModel(int fd, const RawModel& raw) {
    Counts c;
    std::memset(&c, 0, sizeof c);  // the padding too: all of it goes down the pipe
    c.nVertexFloats = raw.vertices.size(), c.nIndices = raw.indices.size(), c.nColors = raw.colors.size();
    c.nNonTriangles = raw.nNonTriangles, c.nFormat = raw.format.size(), c.cUp = raw.cUp, c.cTurnedByReader = raw.cTurnedByReader;
    raw.units.copy(c.szUnits, sizeof c.szUnits - 1);
    const uint64_t n = sizeof c + c.nFormat + 4 * (c.nVertexFloats + c.nIndices + c.nColors);
    const char kind = 'R';
    static_assert(sizeof(float) == 4 && sizeof(uint32_t) == 4 && sizeof(COLORREF) == 4, "four-byte elements");
    return WriteAll(fd, &kind, 1) && WriteAll(fd, &n, sizeof n) && WriteAll(fd, &c, sizeof c) &&
           WriteAll(fd, raw.format.data(), c.nFormat) && WriteAll(fd, raw.vertices.data(), 4 * c.nVertexFloats) &&
           WriteAll(fd, raw.indices.data(), 4 * c.nIndices) && WriteAll(fd, raw.colors.data(), 4 * c.nColors);
}

// The address space the process has now, in bytes (the limit comes on top).
uint64_t AddressSpace() {
    std::ifstream in("/proc/self/statm");
    uint64_t pages = 0;
    in >> pages;
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

int ModelReaderMain(int argc, char** argv, ModelReader reader) {
    // FILE SECONDS CPU-SECONDS BYTES, the answer on descriptor 3.
    if (argc != 5) {
        std::fprintf(stderr, "vantor-model-reader: started by the demo's model loading only\n");
        return 2;
    }
    const int fd = 3;
    const std::string path = argv[1];
    ModelChildLimits limits;
    limits.dSeconds = std::atof(argv[2]);
    limits.dCpuSeconds = std::atof(argv[3]);
    limits.cbMemory = std::strtoull(argv[4], nullptr, 10);
    // Gone with the viewer; no core file. Its output goes nowhere (the parent
    // gave it /dev/null): the parent says what happened.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_IGN);
    const struct rlimit core = {0, 0};
    setrlimit(RLIMIT_CORE, &core);
    const rlim_t cpu = static_cast<rlim_t>(std::max(1.0, limits.dCpuSeconds));
    const struct rlimit rcpu = {cpu, cpu + 2};
    setrlimit(RLIMIT_CPU, &rcpu);
    const rlim_t as = static_cast<rlim_t>(AddressSpace() + limits.cbMemory);
    const struct rlimit ras = {as, as};
    setrlimit(RLIMIT_AS, &ras);

    ModelLoadOptions o;
    double tLast = 0.0;
    o.progress = [&](const char* phase, double f, uint64_t n) {
        const double t = Seconds();
        if (t - tLast < 0.05 && f < 1.0) return;
        tLast = t;
        char buf[64];
        const size_t nPhase = std::min<size_t>(std::strlen(phase), sizeof buf - 16);
        std::memcpy(buf, &f, 8);
        std::memcpy(buf + 8, &n, 8);
        std::memcpy(buf + 16, phase, nPhase);
        (void)Record(fd, 'P', buf, 16 + nPhase);
    };
    try {
        RawModel raw;
        std::string error;
        if (reader(path, o, &raw, &error)) return SendModel(fd, raw) ? 0 : 1;
        if (error.find("bad_alloc") != std::string::npos) return 3;  // a reader that caught the failed allocation itself
        return Record(fd, 'E', error.data(), error.size()) ? 0 : 1;
    } catch (const std::bad_alloc&) {
        return 3;  // the parent names the memory limit
    } catch (...) {
        return 4;
    }
}

namespace {

// ---- the parent's side ----

class CPipeReader {
public:
    CPipeReader(int fd, double dDeadline) : m_fd(fd), m_dDeadline(dDeadline) {}
    // False at the end of the pipe (*pbTimedOut false) or at the deadline (true).
    bool Read(void* p, uint64_t n, bool* pbTimedOut) {
        char* c = static_cast<char*>(p);
        *pbTimedOut = false;
        while (n) {
            const double left = m_dDeadline - Seconds();
            if (left <= 0) return *pbTimedOut = true, false;
            struct pollfd pfd = {m_fd, POLLIN, 0};
            const int r = poll(&pfd, 1, static_cast<int>(std::min(left * 1000.0 + 1.0, 1000.0)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0) continue;
            const ssize_t k = read(m_fd, c, static_cast<size_t>(std::min<uint64_t>(n, 1u << 30)));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) return false;
            c += k, n -= static_cast<uint64_t>(k);
        }
        return true;
    }

private:
    int m_fd;
    double m_dDeadline;
};

std::string SignalText(int sig) {
    switch (sig) {
    case SIGSEGV: return "crashed on it (SIGSEGV)";
    case SIGBUS: return "crashed on it (SIGBUS)";
    case SIGFPE: return "crashed on it (SIGFPE)";
    case SIGILL: return "crashed on it (SIGILL)";
    case SIGABRT: return "aborted on it (SIGABRT: a failed assertion or an exception it did not catch)";
    default: return std::string("was ended by signal ") + std::to_string(sig) + " (" + strsignal(sig) + ")";
    }
}

}  // namespace

ModelChildLimits ModelChildLimitsFor(uint64_t cbFile) {
    ModelChildLimits l;
    const double mb = double(cbFile) / double(1 << 20);
    l.dSeconds = 10.0 + mb;
    l.dCpuSeconds = l.dSeconds;
    // Readers build their own scene first: some tens of bytes for every byte of the file.
    const uint64_t cbPhysical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    l.cbMemory = std::min<uint64_t>(std::max<uint64_t>(cbPhysical / 2, 1ull << 30), (1ull << 30) + 48 * cbFile);
    return l;
}

bool ReadInChild(const std::vector<std::string>& command, const std::string& path, const ModelLoadOptions& options,
                 const ModelChildLimits& limits, const char* pszReader, RawModel* pRaw, std::string* pError) {
    const std::string who = std::string(pszReader) + "'s reader ";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *pError = "cannot start " + who + std::strerror(errno);
        return false;
    }
    (void)fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    char seconds[32], cpu[32], bytes[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", limits.dSeconds);
    std::snprintf(cpu, sizeof cpu, "%.3f", limits.dCpuSeconds);
    std::snprintf(bytes, sizeof bytes, "%llu", static_cast<unsigned long long>(limits.cbMemory));
    std::vector<std::string> args = command;
    args.insert(args.end(), {path, seconds, cpu, bytes});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // without close-on-exec there
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        close(fds[0]), close(fds[1]);
        *pError = "cannot start " + who + "(" + command[0] + "): " + std::strerror(rc);
        return false;
    }
    close(fds[1]);
    CPipeReader in(fds[0], Seconds() + limits.dSeconds);
    bool bTimedOut = false, bDone = false, bBroken = false;
    std::string childError;
    for (;;) {
        char kind = 0;
        uint64_t n = 0;
        if (!in.Read(&kind, 1, &bTimedOut) || !in.Read(&n, sizeof n, &bTimedOut)) break;
        if (kind == 'P' && n >= 16 && n < 64) {
            char buf[64];
            if (!in.Read(buf, n, &bTimedOut)) break;
            double f;
            uint64_t nTriangles;
            std::memcpy(&f, buf, 8);
            std::memcpy(&nTriangles, buf + 8, 8);
            const std::string phase(buf + 16, n - 16);
            if (options.progress) options.progress(phase.c_str(), f, nTriangles);
        } else if (kind == 'E' && n < 4096) {
            childError.resize(n);
            if (!in.Read(&childError[0], n, &bTimedOut)) break;
            bDone = true;
            break;
        } else if (kind == 'R' && n >= sizeof(Counts)) {
            Counts c;
            if (!in.Read(&c, sizeof c, &bTimedOut)) break;
            if (n != sizeof c + c.nFormat + 4 * (c.nVertexFloats + c.nIndices + c.nColors) || c.nFormat > 256 ||
                4 * (c.nVertexFloats + c.nIndices + c.nColors) > limits.cbMemory) {
                bBroken = true;
                break;
            }
            pRaw->format.resize(c.nFormat);
            pRaw->vertices.resize(c.nVertexFloats);
            pRaw->indices.resize(c.nIndices);
            pRaw->colors.resize(c.nColors);
            if (!in.Read(&pRaw->format[0], c.nFormat, &bTimedOut) || !in.Read(pRaw->vertices.data(), 4 * c.nVertexFloats, &bTimedOut) ||
                !in.Read(pRaw->indices.data(), 4 * c.nIndices, &bTimedOut) || !in.Read(pRaw->colors.data(), 4 * c.nColors, &bTimedOut))
                break;
            pRaw->nNonTriangles = c.nNonTriangles;
            pRaw->cUp = c.cUp;
            pRaw->cTurnedByReader = c.cTurnedByReader;
            pRaw->units.assign(c.szUnits, strnlen(c.szUnits, sizeof c.szUnits));
            bDone = true;
            break;
        } else {
            bBroken = true;
            break;
        }
    }
    close(fds[0]);
    // The answer is in (or it never will be): the child has nothing more to do.
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (bDone && childError.empty()) return true;
    *pRaw = RawModel();
    char line[200];
    if (bDone) {
        *pError = childError;
    } else if (bTimedOut) {
        std::snprintf(line, sizeof line, "did not finish within %.0f s; given up", limits.dSeconds);
        *pError = who + line;
    } else if (bBroken) {
        *pError = who + "gave back a malformed answer";
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        std::snprintf(line, sizeof line, "used more than %.0f s of processor time on it; given up", limits.dCpuSeconds);
        *pError = who + line;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        std::snprintf(line, sizeof line, "needs more than %.0f MB of memory for it; given up", double(limits.cbMemory) / double(1 << 20));
        *pError = who + line;
    } else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
        *pError = who + SignalText(WTERMSIG(status));
    } else {
        *pError = who + "ended without an answer (out of memory or processor time)";
    }
    return false;
}

bool ReadWithAssimpInChild(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError) {
    struct stat st;
    const uint64_t cb = stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    return ReadInChild({VANTOR_MODEL_READER_PATH}, path, options, ModelChildLimitsFor(cb), "Assimp", pRaw, pError);
}

}  // namespace refhost
