/*
 * Serves the canned reply declared in the header: the constructor binds a loopback socket to a
 * port the system picks and starts one thread, which accepts one connection at a time, records its
 * request and sends the reply before closing it. Requests() copies the record under the same mutex
 * Answer takes, so tests may read it while the thread runs. The destructor sets stop_ and joins
 * the thread, which notices within one 20 ms wait, then closes the socket and releases Winsock.
 */
#include "tests/updater/local_http_server.h"

#include <ws2tcpip.h>

#include <algorithm>

#include <cctype>

namespace testsupport {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Strips spaces and tabs on both ends and a CR at the end, e.g. " text\r" becomes "text"; an
// all-blank string gives an empty one.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Sends at most 64 KiB per call and stops silently on the first error or closed connection,
// leaving the client with a short reply.
void send_all(SOCKET s, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    int chunk = static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 16));
    int n = send(s, data.data() + sent, chunk, 0);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

// Linear search comparing lower-cased names, so the first header of that name wins.
std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (lower(k) == lower(name)) return v;
  }
  return {};
}

bool RecordedRequest::HasHeader(const std::string& name) const {
  for (const auto& h : headers) {
    if (lower(h.first) == lower(name)) return true;
  }
  return false;
}

LocalHttpServer::LocalHttpServer(CannedReply reply) : reply_(std::move(reply)) {
  WSADATA data;
  wsa_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  if (!wsa_) return;
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener_ == INVALID_SOCKET) return;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname then reads back which one it chose.
  addr.sin_port = 0;
  int len = sizeof(addr);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    closesocket(listener_);
    listener_ = INVALID_SOCKET;
    return;
  }
  port_ = ntohs(addr.sin_port);
  // The thread starts only when every step above succeeded; otherwise Listening() is false and
  // Port() stays 0.
  thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  if (wsa_) WSACleanup();
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://" + HostAndPort() + path;
}

std::string LocalHttpServer::HostAndPort() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LocalHttpServer::Serve() {
  while (!stop_) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener_, &set);
    // A 20 ms wait lets the loop see stop_ soon after the destructor sets it; each connection is
    // answered in full before the next is accepted.
    timeval wait = {0, 20000};
    if (select(0, &set, nullptr, nullptr, &wait) <= 0) continue;
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    Answer(client);
    closesocket(client);
  }
}

void LocalHttpServer::Answer(SOCKET client) {
  std::string data;
  char buf[4096];
  size_t header_end = std::string::npos;
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    int n = recv(client, buf, sizeof(buf), 0);
    // Gives up without recording anything when the peer closes before the blank line or the
    // headers grow past 1 MiB.
    if (n <= 0 || data.size() > (1 << 20)) return;
    data.append(buf, static_cast<size_t>(n));
  }
  RecordedRequest request;
  std::string head = data.substr(0, header_end);
  size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  size_t sp1 = first.find(' ');
  // For "GET /files/setup.exe HTTP/1.1" sp1 is 3 and sp2 is 20, so the path is the 16 characters
  // between them.
  size_t sp2 = first.find(' ', sp1 + 1);
  request.method = first.substr(0, sp1);
  request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t next = head.find("\r\n", pos);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(pos, next - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    pos = next + 2;
  }
  // A missing or non-numeric Content-Length gives 0, so only bytes already received past the
  // headers are kept.
  size_t want = static_cast<size_t>(std::atoll(request.Header("Content-Length").c_str()));
  request.body = data.substr(header_end + 4);
  // Reads the rest of the body up to its announced length, but never past 16 MiB.
  while (request.body.size() < want && request.body.size() < (16u << 20)) {
    int n = recv(client, buf, sizeof(buf), 0);
    if (n <= 0) break;
    request.body.append(buf, static_cast<size_t>(n));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  std::string reply = "HTTP/1.1 " + std::to_string(reply_.status) + " " + reason(reply_.status) +
                      "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
  if (reply_.send_content_length) {
    reply += "Content-Length: " + std::to_string(reply_.body.size()) + "\r\n";
  }
  reply += "\r\n";
  send_all(client, reply);
  // cut_body_at defaults to SIZE_MAX, so the whole body goes out unless a test set a cut.
  send_all(client, reply_.body.substr(0, std::min(reply_.cut_body_at, reply_.body.size())));
  // Ending the send direction marks the end of the reply for a client reading without
  // Content-Length.
  shutdown(client, SD_SEND);
}

}  // namespace testsupport
