#pragma once

#include <functional>

#include "fileops/FileJob.h"
#include "net/FtpCopyFileThread.h"

namespace pellmora {

// Makes the FTP workers of the file-operations list.
class TFtpJobs : public TFtpJobMaker {
public:
    // security: read for each new job, so a changed setting counts from the next one.
    TFtpJobs(TFtpPasswordAsker& passwords, std::function<TFtpSecurity()> security = {})
        : passwords_(passwords), security_(std::move(security)) {}
    std::unique_ptr<TFileJob> MakeFtpJob(const TFtpJobRequest& request) override;
    // Seconds without a byte after which a transfer fails.
    int StallSeconds = 60;

private:
    TFtpPasswordAsker& passwords_;
    std::function<TFtpSecurity()> security_;
};

}  // namespace pellmora
