#include "gavrel/modules/ConfigFileModule.hpp"

#include <utility>

#include "process/Service.hpp"

ConfigFileModule::ConfigFileModule(std::shared_ptr<quelm::process::Service> service, ConfigFile file)
    : service_(std::move(service)), file_(std::move(file)) {}

bool ConfigFileModule::isInstalled() { return service_->isInstalled(); }

std::shared_ptr<quelm::process::Service> ConfigFileModule::getService() { return service_; }

void ConfigFileModule::queue(std::string key, std::string value) {
    directives_.push_back(Directive{std::move(key), std::move(value)});
}

bool ConfigFileModule::commit() {
    if (directives_.empty()) return false;
    // The queue is empty from here on, also when the edit fails: a failed
    // write is reported once, not retried by a later reload.
    std::vector<Directive> directives = std::move(directives_);
    directives_.clear();
    return updateConfigFile(file_, directives);
}
