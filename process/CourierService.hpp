#pragma once

#include <memory>
#include <string>
#include <vector>

#include "process/Service.hpp"

namespace quelm::process {

/// A Courier IMAP/POP3 daemon: installed when Courier's imapd configuration
/// is a regular file.
class BaseCourierService : public Service {
public:
    explicit BaseCourierService(std::string name);

protected:
    void detectInstalled(Info& info) override;
};

/// Courier IMAP/POP3 as one service: its queries are those of
/// "courier-imapd", its actions reach all four daemons.
class CourierService : public BaseCourierService {
public:
    CourierService();
    ~CourierService() override;

    /// Each action runs on every daemon in turn, also after one failed, and
    /// succeeds when all did.
    bool enable() override;
    bool disable() override;
    bool start() override;
    bool stop() override;
    bool restart() override;
    bool reload() override;

private:
    bool onEachChild(bool (Service::*action)());

    std::vector<std::unique_ptr<Service>> children_;
};

class CourierImapdService : public BaseCourierService {
public:
    CourierImapdService() : BaseCourierService("courier-imapd") {}
};

class CourierImapsService : public BaseCourierService {
public:
    CourierImapsService() : BaseCourierService("courier-imaps") {}
};

class CourierPop3dService : public BaseCourierService {
public:
    CourierPop3dService() : BaseCourierService("courier-pop3d") {}
};

class CourierPop3sService : public BaseCourierService {
public:
    CourierPop3sService() : BaseCourierService("courier-pop3s") {}
};

} // namespace quelm::process
