/*
 * Implements the cached service model. Each query fills its part of Info on first use through a
 * virtual detect step, swallowing any error so the cache stays unknown and the next call retries.
 * Actions call ensureInstalled, which detects installation and run state, lets errors through and
 * throws ServiceError when not installed; they then run quelmrc or jolvar and set the cached flags
 * from the exit status. Subclasses replace detectInstalled or detectVersion.
 */
#include "process/Service.hpp"

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "process/Run.hpp"

namespace bp = boost::process;

namespace quelm::process {

namespace {

/// A panel tool's path below the installation root.
std::string panelTool(const char* relPath) { return (boost::filesystem::path("/usr/local/qlm") / relPath).string(); }

/// The panel's tools see nothing of the tool but the standard input; their
/// output is not read.
int runTool(const std::vector<std::string>& argv) {
    std::string name;
    // Output and errors are dropped and NotTrusted closes inherited descriptors; the exit status
    // is returned unchecked, so callers decide what non-zero means.
    return detail::launchAndWait(name, argv, bp::std_out > bp::null, bp::std_err > bp::null, detail::NotTrusted());
}

} // namespace

Service::Info::Info(std::string name) : name(std::move(name)) {}

int Service::Info::runQuelmrc(const std::string& action) const {
    static const std::string tool = panelTool("admin/sbin/quelmrc");
    return runTool({tool, name, action});
}

int Service::Info::runJolvar(const std::string& action) const {
    static const std::string tool = panelTool("admin/sbin/jolvar");
    // The action goes first as an option, e.g. jolvar --enable nginx.
    return runTool({tool, "--" + action, name});
}

Service::Service(std::string name) : info_(std::make_unique<Info>(std::move(name))) {}

Service::~Service() = default;

const std::string& Service::name() const { return info_->name; }

bool Service::isInstalled() {
    if (!info_->installedKnown) tryUpdateInstalled();
    return info_->installed;
}

bool Service::isEnabled() {
    if (!info_->stateKnown) tryUpdateState();
    return info_->enabled;
}

bool Service::isRunning() {
    if (!info_->stateKnown) tryUpdateState();
    return info_->running;
}

const std::vector<int>& Service::version() {
    if (!info_->versionKnown) tryUpdateVersion();
    return info_->version;
}

const std::string& Service::versionString() {
    if (!info_->versionKnown) tryUpdateVersion();
    return info_->versionString;
}

void Service::ensureInstalled() {
    // Unlike the queries' try variants, these let detection errors escape.
    if (!info_->installedKnown) updateInstalled();
    if (!info_->stateKnown) updateState();
    if (!info_->installed) throw ServiceError((boost::format("Service '%1%' is not installed.") % info_->name).str());
}

bool Service::enable() {
    ensureInstalled();
    Info& info = *info_;
    // ensureInstalled has just made the state known, so an enabled service returns true without
    // running jolvar.
    if (info.enabled) return info.stateKnown;
    // A failed jolvar marks the state unknown for redetection, while enabled is set regardless.
    info.stateKnown = info.runJolvar("enable") == 0;
    info.enabled = true;
    return info.stateKnown;
}

bool Service::disable() {
    ensureInstalled();
    Info& info = *info_;
    if (!info.enabled) return info.stateKnown;
    info.stateKnown = info.runJolvar("disable") == 0;
    info.enabled = false;
    return info.stateKnown;
}

bool Service::start() {
    ensureInstalled();
    Info& info = *info_;
    // A failed start leaves running false and stateKnown as it was.
    if (info.running) return true;
    info.running = info.runQuelmrc("start") == 0;
    return info.running;
}

bool Service::stop() {
    ensureInstalled();
    Info& info = *info_;
    if (!info.running) return info.stateKnown;
    // running is cleared before the tool runs, so a failed stop still leaves it false.
    info.running = false;
    info.stateKnown = info.runQuelmrc("stop") == 0;
    return info.stateKnown;
}

bool Service::restart() {
    ensureInstalled();
    Info& info = *info_;
    // Always runs the tool; running is assumed afterwards and only stateKnown records a failure.
    info.stateKnown = info.runQuelmrc("restart") == 0;
    info.running = true;
    return info.stateKnown;
}

bool Service::reload() {
    ensureInstalled();
    Info& info = *info_;
    // A stopped service is not reloaded, which counts as failure.
    if (!info.running) return false;
    info.stateKnown = info.runQuelmrc("reload") == 0;
    return info.stateKnown && info.running;
}

void Service::detectInstalled(Info& info) {
    resetState(info);
    info.installed = true;
    info.installedKnown = true;
}

void Service::detectState(Info& info) {
    resetState(info);
    // A throw from either run leaves stateKnown false, as resetState set it.
    info.enabled = info.runQuelmrc("exists") == 0;
    info.running = info.runQuelmrc("status") == 0;
    info.stateKnown = true;
}

// Only marks the version known, leaving an empty list and '<unknown>'.
void Service::detectVersion(Info& info) { info.versionKnown = true; }

void Service::updateInstalled() { detectInstalled(*info_); }

void Service::updateState() {
    // Installation comes first because the installation tests shown reset the run state; the
    // reverse order would discard the state just found.
    detectInstalled(*info_);
    detectState(*info_);
}

void Service::updateVersion() { detectVersion(*info_); }

// A failed detection leaves its cache unknown, so the next query retries.
void Service::tryUpdateInstalled() noexcept {
    try {
        updateInstalled();
    } catch (...) {}
}

void Service::tryUpdateState() noexcept {
    try {
        updateState();
    } catch (...) {}
}

void Service::tryUpdateVersion() noexcept {
    try {
        updateVersion();
    } catch (...) {}
}

void Service::detectRegularFile(Info& info, const boost::filesystem::path& file) {
    resetState(info);
    // status follows links and throws filesystem_error on failures other than a missing path,
    // leaving installedKnown false.
    info.installed = boost::filesystem::is_regular_file(boost::filesystem::status(file));
    info.installedKnown = true;
}

void Service::resetState(Info& info) {
    info.stateKnown = false;
    info.enabled = false;
    info.running = false;
}

} // namespace quelm::process
