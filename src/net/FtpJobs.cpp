/*
 * Builds one FTP worker from a request. It copies the request's wiring and gives every job the
 * same password asker, so remembered passwords carry over between jobs. It takes the stall limit,
 * and when set, a fresh security setting.
 */
#include "net/FtpJobs.h"

namespace pellmora {

std::unique_ptr<TFileJob> TFtpJobs::MakeFtpJob(const TFtpJobRequest& r) {
    auto w = std::make_unique<TFTPCopyFileThread>(r.upload, r.destination, r.source, r.id);
    w->UiContext = r.uiContext;
    w->prompter = r.prompter;
    w->overwriteAsker = r.overwriteAsker;
    w->passwordAsker = &passwords_;
    w->StallSeconds = StallSeconds;
    if (security_) w->security = security_();
    if (r.freeSpace) w->FreeSpace = r.freeSpace;
    if (r.onProgress) {
        const auto report = r.onProgress;
        w->OnProgress = [report](TFTPCopyFileThread& t) { report(t); };
    }
    return w;
}

}  // namespace pellmora
