/*
 * Alternates between moving the transfer on, asking whether to stop, and waiting briefly, all on
 * the calling thread.
 */
#include "shared/model/CurlTransfer.h"

#include <memory>

namespace corvane::http {

CURLcode performUnlessCancelled(CURL* easy, const std::function<bool()>& cancelled) {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
    // Stands when the loop is left by cancellation; the other exits overwrite it.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            const CURLMsg* message = curl_multi_info_read(multi.get(), &left);
            result = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_GOT_NOTHING;
            break;
        }
        // Asked after the end-of-transfer check, so a finished transfer keeps its own result.
        if (cancelled && cancelled()) break;
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(kCancelCheck.count()), nullptr);
    }
    // Detaches the caller's handle before the multi handle is cleaned up on return.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

}  // namespace corvane::http
