#pragma once
// The shared progress window during one long transfer, when the window is
// shown: the bar follows the transfer's bytes and a cancel button ends it
// (the call's stop flag). The bar, its range and any cancel button of the
// window are as before once the watch ends. Without a shown window, or
// off its thread, the call is left as it is.
#include "KernovaExport.h"

#include <QMetaObject>

#include <atomic>
#include <memory>

struct HttpCall;
class ZYVProgressBar;

class KERNOVA_EXPORT TransferProgress
{
public:
    // Watches the call, which must outlive the watch.
    explicit TransferProgress(HttpCall &call);
    ~TransferProgress();
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;

private:
    std::shared_ptr<ZYVProgressBar> m_bar;
    std::atomic<bool> m_stop{false};
    QMetaObject::Connection m_cancel;
    bool m_addedButton = false;
    int m_maximum = 0;
    int m_value = 0;
};
