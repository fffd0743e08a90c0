/*
 * Holds the behaviour every module shares: default handlers that log a setting as unsupported and
 * change nothing, set-wrappers that run a handler and record the service, and reload. A handler
 * returning true sets the changed flag, which reload clears once it gets past its no-change
 * return. Reload commits the queue, then reloads the controlled service only if it is running.
 * Every failure becomes a report instead of an exception.
 */
#include "gavrel/modules/Module.hpp"

#include "log/Logger.hpp"
#include "process/Service.hpp"

using quelm::log::logger;

Module::~Module() = default;

bool Module::onSetProtocol(const Protocol&) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG)
        << "===> at the moment, protocols and ciphers management is not supported.";
    // The default handler changes nothing, so it never forces a reload.
    return false;
}

bool Module::onSetTlsCompression(bool) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> at the moment, TLS compression management is not supported.";
    return false;
}

bool Module::onSetDhParam(unsigned) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> at the moment, DH param size management is not supported.";
    return false;
}

bool Module::onSetCertificate(const quelm::files::TempFilePtr&) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> at the moment, SSL certificate management is not supported.";
    return false;
}

std::shared_ptr<quelm::process::Service> Module::getService() { return nullptr; }

template <typename Handler>
void Module::record(const std::string& service, Handler&& handler) noexcept {
    try {
        const bool reloadAnyway = handler();
        // The service is recorded only when the handler returned without throwing.
        changedServices().push_back(service);
        // The flag is only ever set here, so one forcing handler is enough for the next reload.
        if (reloadAnyway) changed = true;
    } catch (const std::exception& e) {
        reportFailure(service, e);
    }
}

void Module::setProtocol(const std::string& service, const Protocol& protocol) noexcept {
    record(service, [&] { return onSetProtocol(protocol); });
}

void Module::setTlsCompression(const std::string& service, bool enabled) noexcept {
    record(service, [&] { return onSetTlsCompression(enabled); });
}

void Module::setDhParam(const std::string& service, unsigned size) noexcept {
    record(service, [&] { return onSetDhParam(size); });
}

void Module::setCertificate(const std::string& service, const quelm::files::TempFilePtr& certificate) noexcept {
    record(service, [&] { return onSetCertificate(certificate); });
}

bool Module::reload(const std::string& service) noexcept {
    try {
        // commit always runs first: when it returns false and no handler forced a reload, nothing
        // else happens.
        if (!commit() && !changed) {
            BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> no changes.";
            return true;
        }
        // The flag is cleared before the service calls, so a forced reload is asked for once, even
        // if one of those calls throws.
        changed = false;
        const std::shared_ptr<quelm::process::Service> controlled = getService();
        // A module with no service to reload still counts as success.
        if (!controlled) {
            BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> no service to reload.";
            return true;
        }
        // Learn the run state with its errors: a control tool that cannot be
        // run must not read as "stopped", or the new configuration would stay
        // unapplied while the run reports success.
        controlled->ensureInstalled();
        // A stopped service is left stopped and the call still succeeds.
        if (!controlled->isRunning()) {
            BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> service is stopped, no reload.";
            return true;
        }
        // A failed reload is only a warning; it does not fail the call.
        if (!controlled->reload()) BOOST_LOG_SEV(logger(), quelm::log::WARNING) << "===> error on service reload.";
        return true;
    } catch (const std::exception& e) {
        // Any exception from the commit or the service calls is reported and turns into false.
        reportFailure(service, e);
        return false;
    }
}

std::vector<std::string>& changedServices() {
    // There is one list for the whole process, shared by every module.
    static std::vector<std::string> services;
    return services;
}
