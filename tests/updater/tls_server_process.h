// The throw-away HTTPS server of tls_server.py for one test: started by the constructor as a Linux
// child process through Wine (python3 and openssl, a certificate made for 127.0.0.1 for the run),
// told to stop by the destructor. What it answers can be changed while it runs; what it was asked
// is read back from the files it writes.
#pragma once

#include <string>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"

namespace testsupport {

class TlsServerProcess {
 public:
  TlsServerProcess();
  ~TlsServerProcess();
  TlsServerProcess(const TlsServerProcess&) = delete;
  TlsServerProcess& operator=(const TlsServerProcess&) = delete;

  // 0 when the server did not start.
  int Port() const { return port_; }
  // "127.0.0.1:<port>", as the update host setting.
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // "https://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string& path) const { return "https://" + HostAndPort() + path; }

  // The body of every later POST (the update check's answer) and of every later GET.
  void SetCheckAnswer(const std::string& json) const;
  void SetFileBody(const std::string& bytes) const;

  // Request lines and headers of the requests read so far.
  std::string Requests() const;
  // Connections accepted so far, whether or not their TLS handshake went through.
  int Connections() const;

 private:
  void Replace(const wchar_t* name, const std::string& bytes) const;

  TempDir dir_;
  win::UniqueHandle process_;
  int port_ = 0;
};

}  // namespace testsupport
