// One libcurl transfer that a flag can end at once, for the two modules
// that download (the server's exchange and the pictures). Header only: the
// program itself does not link libcurl, only those modules do.
//
// A progress callback alone does not do it: while a server that accepted
// the connection sends nothing, libcurl's own wait lasts up to a second
// between two calls, so a window closed then waited that long. Driven
// through a multi handle, the transfer waits at most kCancelCheck between
// two looks at the flag.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>

namespace kesto {

inline constexpr std::chrono::milliseconds kCancelCheck{50};

// curl_easy_perform's result, or CURLE_ABORTED_BY_CALLBACK once `cancel`
// is set (checked at least every kCancelCheck). Without a flag, the plain
// perform.
inline CURLcode perform_cancellable(CURL* easy, const std::atomic<bool>* cancel) {
  if (cancel == nullptr) return curl_easy_perform(easy);
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_OUT_OF_MEMORY;
  }
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int left = 0;
      const CURLMsg* done = curl_multi_info_read(multi, &left);
      result = done != nullptr && done->msg == CURLMSG_DONE ? done->data.result : CURLE_RECV_ERROR;
      break;
    }
    if (cancel->load()) break;
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(kCancelCheck.count()), nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace kesto
