// A tiny HTTP/1.1 server on 127.0.0.1 for the updater's tests: one thread answers every
// connection with the same canned reply and records what each request carried.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct CannedReply {
  int status = 200;
  std::string body;
  bool send_content_length = true;
  // When set, the connection closes after this many body bytes although Content-Length
  // announced the whole body.
  size_t cut_body_at = SIZE_MAX;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The value of the first header of that name (ignoring case); empty when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

class LocalHttpServer {
 public:
  explicit LocalHttpServer(CannedReply reply);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  bool Listening() const { return listener_ != INVALID_SOCKET; }
  uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string& path) const;
  // "127.0.0.1:<port>", as the update host setting.
  std::string HostAndPort() const;
  std::vector<RecordedRequest> Requests() const;

 private:
  void Serve();
  void Answer(SOCKET client);

  CannedReply reply_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
  bool wsa_ = false;
};

}  // namespace testsupport
