/// Runs inside the test sandbox over a private /dev: listens where the system
/// logger would, logs through a Syslog device and prints each datagram that
/// arrived, one a line. Never run it where /dev/log is the host's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <boost/log/sources/logger.hpp>

#include "log/Logger.hpp"
#include "log/Syslog.hpp"
#include "log/testing/DevLog.hpp"

using namespace quelm::log;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: syslog_driver FACILITY\n";
        return 64;
    }
    const int listener = quelm::test::listenAtDevLog();
    if (listener < 0) {
        std::perror("syslog_driver: /dev/log");
        return 1;
    }
    std::cout << ::getpid() << ' ' << ::gettid() << '\n';
    {
        Syslog syslog(std::atoi(argv[1]));
        BOOST_LOG_SEV(logger(), FATAL) << "before any level";
        DeviceInfo usual;
        usual.level = TRACE;
        syslog.setInfo(usual);
        for (SeverityLevel level : {TRACE, DEBUG, INFO, WARNING, ERROR, FATAL})
            BOOST_LOG_SEV(logger(), level) << toString(level);
        boost::log::sources::logger plain;
        BOOST_LOG(plain) << "no severity";
        DeviceInfo all;
        all.level = TRACE;
        all.headers.fill(true);
        syslog.setInfo(all);
        BOOST_LOG_SEV(logger(), WARNING) << "headers";
        syslog.setLevel(UNKNOWN);
        BOOST_LOG_SEV(logger(), FATAL) << "switched off";
    }
    quelm::test::printDatagrams(listener);
    return 0;
}
