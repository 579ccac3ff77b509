#pragma once
// A loopback port of the test's own for servers that never answer: listening,
// it takes connections into its queue and never serves them; not listening
// or closed, nothing is there and a connection is refused.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nv::test {

struct SilentPort {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;

    explicit SilentPort(bool listening = true)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), len) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        if (!listening || ::listen(fd, 4) != 0)
            close();
    }
    ~SilentPort() { close(); }
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    // Whether a connection came in since the last look.
    bool someoneConnected() const
    {
        const int c = fd < 0 ? -1 : ::accept(fd, nullptr, nullptr);
        if (c >= 0)
            ::close(c);
        return c >= 0;
    }
    void close()
    {
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
        fd = -1;
    }
};

} // namespace nv::test
