/*
 * Performs one blocking HTTPS GET with libcurl and collects the body in memory up to a limit.
 * While the transfer runs, curl calls back into the body writer and the shutdown check, and either
 * can stop it. Failures are reported in the response, not thrown.
 */
#include "shared/model/HttpsGet.h"

#include <mutex>

#include <curl/curl.h>

#include "platform/base/background_work.h"

namespace corvane::http {

namespace {

struct Sink {
    std::string* body;
    std::size_t limit;
    bool overflow = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    // Checked before appending, so the body never passes the limit; exactly reaching it is
    // allowed.
    if (sink->body->size() + bytes > sink->limit) {
        sink->overflow = true;
        return 0;  // aborts the transfer
    }
    sink->body->append(data, bytes);
    return bytes;
}

// At the end of the process a transfer gives up within a second or so.
int abortAtProcessEnd(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return platform::backgroundWorkCancelled() ? 1 : 0;
}

}  // namespace

GetResponse get(const GetRequest& request) {
    static std::once_flag globalInit;
    // Global setup must run once before any handle exists, even when several threads call first.
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    GetResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "curl_easy_init failed";
        return response;
    }
    Sink sink{&response.body, request.maximumBodyBytes};
    curl_slist* headers = nullptr;
    // curl does not copy this list, so it must live until the transfer ends.
    for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // curl calls the progress function only when this option is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortAtProcessEnd);

    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        // Means that an HTTP answer arrived, so a 404 counts too; callers must check `status`.
        response.transportOk = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    } else {
        response.error = sink.overflow ? "response body too large" : curl_easy_strerror(code);
        // Drops a partly received body, so a failure never looks like data.
        response.body.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

}  // namespace corvane::http
