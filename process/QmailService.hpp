#pragma once

#include "process/Service.hpp"

namespace quelm::process {

/// qmail: installed when its start program is a regular file.
class QmailService : public Service {
public:
    QmailService();

protected:
    void detectInstalled(Info& info) override;
};

} // namespace quelm::process
