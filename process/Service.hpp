#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "process/ServiceError.hpp"

namespace quelm::process {

/// A local service known by the name under which the panel's tools know it.
/// Queries (installed, enabled, running, version) are detected on first use,
/// cached and never throw; actions run the panel's service-control tool
/// (quelmrc) or service-registration tool (jolvar) and report success.
/// A plain Service counts as installed and has no version.
class Service {
public:
    explicit Service(std::string name);
    virtual ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    const std::string& name() const;

    bool isInstalled();
    bool isEnabled();
    bool isRunning();
    /// Major, minor and patch, or empty when unknown.
    const std::vector<int>& version();
    /// The version joined by dots; "<unknown>" until a detection ran.
    const std::string& versionString();

    /// Throws ServiceError when the service is not installed; detects the
    /// installation and the run state first when they are not known.
    void ensureInstalled();

    virtual bool enable();
    virtual bool disable();
    virtual bool start();
    virtual bool stop();
    virtual bool restart();
    virtual bool reload();

protected:
    /// What is known about the service.
    struct Info {
        explicit Info(std::string name);

        std::string name;
        bool installedKnown = false;
        bool installed = false;
        bool stateKnown = false;
        bool running = false;
        bool enabled = false;
        bool versionKnown = false;
        std::vector<int> version;
        std::string versionString = "<unknown>";

        /// Runs the control tool with the name and action; returns its exit
        /// status (-1 when it never started). Throws when it cannot run.
        int runQuelmrc(const std::string& action) const;
        /// Runs the registration tool with "--" + action and the name.
        int runJolvar(const std::string& action) const;
    };

    virtual void detectInstalled(Info& info);
    virtual void detectState(Info& info);
    virtual void detectVersion(Info& info);

    void updateInstalled();
    void updateState();
    void updateVersion();
    void tryUpdateInstalled() noexcept;
    void tryUpdateState() noexcept;
    void tryUpdateVersion() noexcept;

    static void resetState(Info& info);
    /// An installation test: installed when file is a regular file (symbolic
    /// links followed). A failing status query other than a missing path
    /// raises boost::filesystem::filesystem_error and leaves it unknown.
    static void detectRegularFile(Info& info, const boost::filesystem::path& file);

private:
    std::unique_ptr<Info> info_;
};

} // namespace quelm::process
