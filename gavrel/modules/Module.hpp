#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "gavrel/settings/Protocol.hpp"
#include "files/TempFile.hpp"

namespace quelm::process {
class Service;
}

/// One service's module. The handlers (onSet...) only check and queue a
/// setting; `commit` writes the queue. Each returns true when the service must
/// be reloaded even if the commit changes nothing (a file it installs may
/// have changed under an unchanged configuration line).
///
/// Commands call the noexcept set-wrappers, which record the service in the
/// change list; after a successful pass `reload` commits and reloads it.
class Module {
public:
    virtual ~Module();

    /// Whether the service, or the file the module configures, is present.
    virtual bool isInstalled() = 0;
    virtual bool onSetProtocol(const Protocol& protocol);
    virtual bool onSetTlsCompression(bool enabled);
    virtual bool onSetDhParam(unsigned size);
    virtual bool onSetCertificate(const quelm::files::TempFilePtr& certificate);
    /// The service to reload; empty when there is none.
    virtual std::shared_ptr<quelm::process::Service> getService();
    /// Writes everything queued, empties the queue, and says whether a file
    /// or setting changed.
    virtual bool commit() = 0;

    /// Each calls its handler and records `service` in the change list; a
    /// failure is reported for `service` and leaves it unrecorded.
    void setProtocol(const std::string& service, const Protocol& protocol) noexcept;
    void setTlsCompression(const std::string& service, bool enabled) noexcept;
    void setDhParam(const std::string& service, unsigned size) noexcept;
    void setCertificate(const std::string& service, const quelm::files::TempFilePtr& certificate) noexcept;

    /// Commits the queue and reloads the service when something changed and
    /// it runs. False when it failed (the failure is then reported).
    bool reload(const std::string& service) noexcept;

protected:
    /// A handler asked for a reload whatever the commit finds.
    bool changed = false;

private:
    template <typename Handler>
    void record(const std::string& service, Handler&& handler) noexcept;
};

/// The services handed to the set-wrappers, in call order, with repeats.
std::vector<std::string>& changedServices();

/// Logs that `service` could not be configured (at DEBUG; at ERROR for a
/// quelm::files::RefusedFile and for a program that could not be run) and sets
/// exit code 1.
void reportFailure(const std::string& service, const std::exception& error);
