// Prints a help like that of `gavrel --help`, with Boost.Program_options
// alone: the floor that the tool's start-up is measured against.
#include <iostream>
#include <string>

#include <boost/program_options.hpp>

namespace po = boost::program_options;

int main(int argc, char** argv) {
    // Three groups, as the tool's help lists them; each one prints under its own caption.
    po::options_description general("General options");
    // The value of verbose is optional: given bare, as -v, it stores "ERROR".
    general.add_options()("help,h",
                          "Display this help and exit.")("verbose,v", po::value<std::string>()->implicit_value("ERROR"),
                                                         "Increase verbosity (can be repeated multiple times).");
    po::options_description show("Show commands");
    show.add_options()("show-custom,l", "Show customized services list.");
    po::options_description configure("Configure commands (can be specified together)");
    configure.add_options()("set,a", "Set protocols and ciphers.")("disable-tls-compression,T",
                                                                   "Disable TLS compression ([CRIME]).")(
        "certificate,t", "Do actions with SSL certificate for the service.")("strong-dh,D",
                                                                             "Secure Diffie-Hellman ([Logjam]).");
    // A union without a caption, so one parse accepts the options of all three groups while the
    // help still prints each group apart.
    po::options_description all;
    all.add(general).add(show).add(configure);

    po::variables_map vm;
    // An unknown option or a malformed value throws from the parse or the store; nothing here
    // catches it.
    po::store(po::parse_command_line(argc, argv, all), vm);
    po::notify(vm);
    // Only --help prints anything; every other accepted option is parsed and then dropped, and a
    // run that parses returns 0.
    if (vm.count("help"))
        std::cout << "\nUsage: po_minimal --<COMMAND> [OPTIONS]...\n\n"
                  << general << '\n'
                  << show << '\n'
                  << configure << '\n'
                  << "If a command is not specified, the default command '--set' will be "
                     "executed. To\nsee the help, add '--set --help' to the command line.\n\n";
    return 0;
}
