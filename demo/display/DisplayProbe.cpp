#include "DisplayProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace demo {
namespace {

// Connects to a Unix socket (an abstract one when the path starts with '\0')
// and closes it again. Unknown when the path does not fit sockaddr_un.
DisplayState ConnectUnix(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return DisplayState::Unknown;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return DisplayState::Unknown;
    // An abstract name's length is the address length; a path ends at its NUL.
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] ? 1 : 0));
    const bool bConnected = connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    close(fd);
    return bConnected ? DisplayState::Present : DisplayState::Absent;
}

DisplayState ConnectTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return DisplayState::Absent;
    DisplayState state = DisplayState::Absent;
    for (const addrinfo* a = list; a && state == DisplayState::Absent; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) state = DisplayState::Present;
        close(fd);
    }
    freeaddrinfo(list);
    return state;
}

DisplayState Either(DisplayState a, DisplayState b) {
    if (a == DisplayState::Present || b == DisplayState::Present) return DisplayState::Present;
    if (a == DisplayState::Unknown || b == DisplayState::Unknown) return DisplayState::Unknown;
    return DisplayState::Absent;
}

}  // namespace

DisplayState ProbeX11(const char* display) {
    if (!display || !*display) return DisplayState::Absent;
    std::string s = display;
    // The connection library's "protocol/" prefix.
    std::string protocol;
    if (const size_t slash = s.find('/'); s[0] != '/' && slash != std::string::npos) {
        protocol = s.substr(0, slash);
        s.erase(0, slash + 1);
        if (protocol != "unix" && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return DisplayState::Unknown;
    }
    const size_t colon = s.rfind(':');
    if (colon == std::string::npos) return DisplayState::Unknown;
    if (s[0] == '/') {
        // A socket path with the display number after it (as launchd sets it).
        return Either(ConnectUnix(s), ConnectUnix(s.substr(0, colon)));
    }
    const std::string host = s.substr(0, colon);
    if (!host.empty() && host.back() == ':') return DisplayState::Unknown;  // DECnet
    const char* number = s.c_str() + colon + 1;
    char* end = nullptr;
    const long n = std::strtol(number, &end, 10);
    if (end == number || (*end && *end != '.') || n < 0 || n > 999999) return DisplayState::Unknown;
    // Above 59535 the TCP port would pass 65535: only a local socket can serve it.
    const bool bTcp = n <= 59535;
    const bool bLocal = protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"));
    if (bLocal) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        DisplayState state = Either(ConnectUnix(std::string(1, '\0') + path), ConnectUnix(path));
        // As the connection library does, ":N" falls back to TCP on this machine.
        if (state != DisplayState::Present && protocol.empty() && host.empty() && bTcp) {
            state = Either(state, ConnectTcp("localhost", 6000 + static_cast<int>(n)));
        }
        return state;
    }
    if (!bTcp) return DisplayState::Absent;
    return ConnectTcp(host.empty() ? "localhost" : host, 6000 + static_cast<int>(n));
}

std::string X11Refusal(const char* display) {
    if (!display || !*display) return "no display (DISPLAY is not set)";
    if (ProbeX11(display) == DisplayState::Absent) return std::string("no display (DISPLAY=") + display + " cannot be opened)";
    return std::string();
}

DisplayState ProbeWayland(const char* waylandDisplay, const char* runtimeDir, const char* waylandSocket) {
    if (waylandSocket && *waylandSocket) return DisplayState::Unknown;
    const std::string name = waylandDisplay && *waylandDisplay ? waylandDisplay : "wayland-0";
    if (name[0] == '/') return ConnectUnix(name);
    // Without a runtime folder there is no socket to find (the Wayland library
    // would only print that XDG_RUNTIME_DIR is not set).
    if (!runtimeDir || runtimeDir[0] != '/') return DisplayState::Absent;
    return ConnectUnix(std::string(runtimeDir) + "/" + name);
}

CStderrCapture::CStderrCapture() {
    std::fflush(stderr);
    std::FILE* f = std::tmpfile();
    if (!f) return;
    m_iFile = fcntl(fileno(f), F_DUPFD_CLOEXEC, 3);
    std::fclose(f);
    if (m_iFile < 0) return;
    m_iSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (m_iSaved < 0 || dup2(m_iFile, STDERR_FILENO) < 0) {
        if (m_iSaved >= 0) close(m_iSaved);
        close(m_iFile);
        m_iSaved = m_iFile = -1;
    }
}

CStderrCapture::~CStderrCapture() { Restore(); }

std::string CStderrCapture::Restore() {
    std::string text;
    if (m_iSaved < 0) return text;
    std::fflush(stderr);
    dup2(m_iSaved, STDERR_FILENO);
    close(m_iSaved);
    m_iSaved = -1;
    char buf[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(m_iFile, buf, sizeof buf, at)) > 0) {
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    close(m_iFile);
    m_iFile = -1;
    return text;
}

}  // namespace demo
