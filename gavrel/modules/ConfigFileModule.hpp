#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gavrel/modules/Module.hpp"
#include "gavrel/settings/ConfigFile.hpp"

/// A module that queues directives for one configuration file and reloads
/// one service. Handlers queue; `commit` writes the queue through the line
/// editor.
class ConfigFileModule : public Module {
public:
    bool isInstalled() override;
    std::shared_ptr<quelm::process::Service> getService() override;
    bool commit() override;

protected:
    ConfigFileModule(std::shared_ptr<quelm::process::Service> service, ConfigFile file);

    void queue(std::string key, std::string value);
    quelm::process::Service& service() { return *service_; }

private:
    std::shared_ptr<quelm::process::Service> service_;
    std::vector<Directive> directives_;
    ConfigFile file_;
};
