#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <string>

namespace quelm::test {

/// Binds a datagram socket where the system logger listens, for test
/// programs run over a private /dev; never where /dev/log is the host's.
/// Returns the socket, or -1 with errno set.
inline int listenAtDevLog() {
    const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const char path[] = "/dev/log";
    std::copy(path, path + sizeof path, address.sun_path);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(listener);
        errno = error;
        return -1;
    }
    return listener;
}

/// Prints each datagram that has arrived at `listener`, one a line.
inline void printDatagrams(int listener) {
    char datagram[4096];
    for (ssize_t n; (n = ::recv(listener, datagram, sizeof datagram, MSG_DONTWAIT)) > 0;)
        std::cout << std::string(datagram, static_cast<std::size_t>(n)) << '\n';
}

} // namespace quelm::test
