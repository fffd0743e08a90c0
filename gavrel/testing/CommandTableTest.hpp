#pragma once

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/algorithm/string/join.hpp>
#include <gtest/gtest.h>

#include "app/testing/ApplicationDouble.hpp"
#include "gavrel/OptionParser.hpp"
#include "log/testing/LogCapture.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

namespace quelm::test {

/// A module that writes what reaches it into a shared journal.
class JournalModule : public Module {
public:
    JournalModule(std::string name, std::vector<std::string>& journal, bool installed)
        : name_(std::move(name)), journal_(journal), installed_(installed) {}

    bool fails = false;
    /// The last certificate file handed over, and its mode then.
    std::string certificatePath;
    unsigned certificateMode = 0;

    const std::string& name() const { return name_; }

    bool isInstalled() override { return installed_; }
    bool onSetProtocol(const Protocol& protocol) override {
        if (fails) throw std::runtime_error("refused");
        journal_.push_back(name_ + " set " + boost::algorithm::join(protocol.protocols, " ") + " / " +
                           boost::algorithm::join(protocol.ciphers, ":"));
        queued_ = true;
        return false;
    }
    bool onSetTlsCompression(bool enabled) override {
        journal_.push_back(name_ + " compression " + (enabled ? "on" : "off"));
        return false;
    }
    bool onSetDhParam(unsigned size) override {
        journal_.push_back(name_ + " dh " + std::to_string(size));
        return true;
    }
    /// Journals the certificate's content, or "default" without one.
    bool onSetCertificate(const quelm::files::TempFilePtr& certificate) override {
        if (!certificate) {
            journal_.push_back(name_ + " certificate default");
            return true;
        }
        std::ifstream in(*certificate, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        journal_.push_back(name_ + " certificate " + content.str());
        certificatePath = *certificate;
        struct stat st {};
        certificateMode = ::stat(certificate->c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
        return true;
    }
    bool commit() override {
        journal_.push_back(name_ + " commit");
        const bool changed = queued_;
        queued_ = false;
        return changed;
    }

private:
    std::string name_;
    std::vector<std::string>& journal_;
    bool installed_;
    bool queued_ = false;
};

/// The tool's command table over three test services, "t-alpha" and
/// "t-beta" installed and "t-gone" not, with the stand-in application and a
/// continue test that stops at the first failure, as the real one does.
class CommandTableTest : public ::testing::Test {
protected:
    CommandTableTest() {
        for (JournalModule* module : {&alpha, &beta, &gone})
            moduleRegistry()[module->name()] = [module]() -> Module& { return *module; };
        table.setDefaultCommand(table.config.set);
        table.setCommandLineSeparator("--").resetExternalSeparator();
        table.setContinueCallback([] { return quelm::test::exitCode() == 0; });
        changedServices().clear();
    }
    ~CommandTableTest() override {
        for (JournalModule* module : {&alpha, &beta, &gone}) moduleRegistry().erase(module->name());
        changedServices().clear();
    }

    /// Parses a command line; the text of the error that ended it, or "".
    std::string run(std::vector<std::string> args) {
        args.insert(args.begin(), "gavrel");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(&arg[0]);
        std::ostringstream out;
        std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
        std::string error;
        try {
            table.parse(static_cast<int>(argv.size()), argv.data());
        } catch (const std::exception& e) {
            error = e.what();
        }
        std::cout.rdbuf(saved);
        output = out.str();
        return error;
    }

    std::vector<std::string> journal;
    JournalModule alpha{"t-alpha", journal, true};
    JournalModule beta{"t-beta", journal, true};
    JournalModule gone{"t-gone", journal, false};
    quelm::test::ApplicationDouble app;
    OptionParser table;
    LogCapture log;
    std::string output; ///< what the last run printed
};

} // namespace quelm::test
