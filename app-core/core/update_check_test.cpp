/*
 * Tests version comparison directly, and the update check against a small HTTP server on the
 * loopback address. A test gives LoopbackServer a handler that chooses the answer to each request;
 * the server's own thread records the request and sends that answer. check_with runs the check
 * against a server and returns the reply as JSON text for comparison. The last test goes through
 * dispatch_command instead, with the server's address set in update_site.
 */
#include "core/update_check.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/core_test_support.hpp"
#include "core/dispatcher.hpp"
#include "records/json_write.hpp"

namespace app_core {
namespace {

using namespace app_core::testing;

TEST(VersionIsNewer, AgainstTheRunningVersion) {
  struct Case {
    const char* candidate;
    bool newer;
  };
  // "1.0.0-beta" reads as 1, 0, 0, 0 and so equals 1.0.0, while "1.0.0-2" has a fourth part of 2.
  // In "1.0.0+5" the piece "0+5" is no number and counts as 0. A capital V is not removed, so
  // "V1.1" reads as 0, 1. Twenty nines overflow to 0. The no-break and ideographic spaces around
  // 2.0 are trimmed like plain ones.
  const Case cases[] = {
      {"1.0.1", true},      {"1.0.0", false},     {"1.0", false},         {"1.0.0.0", false},
      {"1.0.0.1", true},    {"v1.1", true},       {"V1.1", false},        {" 2.0 ", true},
      {"1.0.0-beta", false}, {"1.0.0-2", true},   {"1.0.0+5", false},     {"1..1", true},
      {"+2", true},         {"0.9.9", false},     {"99999999999999999999", false},
      {"vv2", true},        {"\xC2\xA0" "2.0\xE3\x80\x80", true}, {"", false}, {"2.", true},
      {"++2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(version_is_newer(c.candidate, "1.0.0"), c.newer) << c.candidate;
  EXPECT_EQ(version_parts("1..2"), (std::vector<std::uint64_t>{1, 0, 2}));
  EXPECT_EQ(version_parts(""), (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(version_parts("18446744073709551615"), (std::vector<std::uint64_t>{18446744073709551615ull}));
}

// A one-connection-at-a-time HTTP server on 127.0.0.1 for the client's tests.
class LoopbackServer {
 public:
  struct Answer {
    Answer(int status = 200, std::string body = {}, std::string extra_headers = {}, bool stall = false)
        : status(status), body(std::move(body)), extra_headers(std::move(extra_headers)), stall(stall) {}
    int status;
    std::string body;
    // Placed directly before the blank line that ends the headers, so each header given here must
    // end with its own \r\n.
    std::string extra_headers;
    bool stall;  // read the request and never answer
  };
  using Handler = std::function<Answer(const std::string& request)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    // The client must talk to this server directly, whatever proxy the machine names.
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      // This changes the environment of the whole process and is not undone when the server goes.
      unsetenv(proxy);
    }
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one, which getsockname then reads back
    // for site().
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Listening starts before the constructor returns, so a client can connect at once and wait in
    // the backlog until serve accepts it.
    listen(listener_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    {
      // Set under the lock, so a stalled serve cannot miss the change between testing stopping_
      // and going to sleep.
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    stopped_.notify_all();
    // On Linux this makes a blocked accept fail, which ends serve. The descriptor is closed only
    // after the join, since the thread may use it until then.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }

  std::string site() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }

 private:
  void serve() {
    for (;;) {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      // Reads up to the blank line that ends the headers. The whole text is searched each time
      // because that mark may be split between two reads.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
      }
      {
        std::lock_guard<std::mutex> hold(lock_);
        // Recorded before the answer is sent, so a client that has its answer will find its
        // request in requests().
        requests_.push_back(request);
      }
      Answer answer = handler_(request);
      if (answer.stall) {
        std::unique_lock<std::mutex> hold(lock_);
        // Holds the connection open without a reply until the destructor sets stopping_, leaving
        // the client to give up by itself.
        stopped_.wait(hold, [&] { return stopping_; });
      } else {
        std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                            std::to_string(answer.body.size()) + "\r\nConnection: close\r\n" +
                            answer.extra_headers + "\r\n" + answer.body;
        // write may take only part of the reply, so it is called again from the first unsent byte.
        for (size_t sent = 0; sent < reply.size();) {
          ssize_t wrote = write(connection, reply.data() + sent, reply.size() - sent);
          if (wrote <= 0) break;
          sent += static_cast<size_t>(wrote);
        }
      }
      close(connection);
    }
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  // Guards stopping_ and requests_, which the server's thread shares with the test's thread.
  std::mutex lock_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<std::string> requests_;
};

std::string check_with(const LoopbackServer& server) {
  return write_json(update_check(make_product_http_client(), server.site()));
}

TEST(UpdateCheck, ReadsTheManifest) {
  struct Case {
    std::string body;
    std::string reply;  // with SITE for the server's address
  };
  // A url that is missing, not a string or not HTTPS falls back to the site's address. A version
  // that is empty, a number or inside an array means no update. " v1.2 " is compared as 1.2 but
  // returned with its spaces.
  const Case cases[] = {
      {R"({"version":"1.2"})", R"({"available":true,"notes":"","url":"SITE","version":"1.2"})"},
      {R"({"version":" v1.2 ","url":5,"notes":"Faster."})", R"({"available":true,"notes":"Faster.","url":"SITE","version":" v1.2 "})"},
      {R"({"version":"2.0","url":"https://folvane.app/get"})", R"({"available":true,"notes":"","url":"https://folvane.app/get","version":"2.0"})"},
      // Only an HTTPS address goes on to the interface.
      {R"({"version":"2.0","url":"http://example.org/x"})", R"({"available":true,"notes":"","url":"SITE","version":"2.0"})"},
      {R"({"version":"2.0","url":"file:///etc/passwd"})", R"({"available":true,"notes":"","url":"SITE","version":"2.0"})"},
      {R"({"version":"2.0","url":""})", R"({"available":true,"notes":"","url":"SITE","version":"2.0"})"},
      {R"({"version":"1.0.0"})", R"({"available":false})"},
      {R"({"version":""})", R"({"available":false})"},
      {R"({"version":2})", R"({"available":false})"},
      {R"([{"version":"2.0"}])", R"({"available":false})"},
      {"", R"({"available":false})"},
      {"not json", R"({"available":false})"},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&](const std::string&) { return LoopbackServer::Answer{200, c.body}; });
    std::string expected = c.reply;
    // The port is known only once the server is up, so SITE is filled in for each case here.
    if (size_t at = expected.find("SITE"); at != std::string::npos) expected.replace(at, 4, server.site());
    EXPECT_EQ(check_with(server), expected) << c.body;
  }
}

TEST(UpdateCheck, AsksForLatestJsonWithTheProductUserAgent) {
  LoopbackServer server([](const std::string&) { return LoopbackServer::Answer{200, R"({"version":"0.1"})"}; });
  check_with(server);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET /latest.json HTTP/1.1\r\n", 0), 0u) << requests[0];
  EXPECT_NE(requests[0].find("\r\nUser-Agent: Folvane/1.0.0\r\n"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("\r\nAccept: */*\r\n"), std::string::npos) << requests[0];
}

TEST(UpdateCheck, UnsuccessfulAnswersMeanNoUpdate) {
  // The body offers 9.0, so only the status can be the cause of the refusal. The 301 carries no
  // Location to follow.
  for (int status : {404, 500, 301}) {
    LoopbackServer server([&](const std::string&) {
      return LoopbackServer::Answer{status, R"({"version":"9.0"})"};
    });
    EXPECT_EQ(check_with(server), R"({"available":false})") << status;
  }
}

TEST(UpdateCheck, RedirectsAreFollowedOnlyOntoHttps) {
  // The relative Location leads back to this server over plain HTTP. /moved.json would offer 9.0,
  // so following it would show in the reply, and the count of one request confirms it was not
  // asked for.
  LoopbackServer server([&](const std::string& request) {
    if (request.rfind("GET /latest.json", 0) == 0) {
      return LoopbackServer::Answer{302, "", "Location: /moved.json\r\n"};
    }
    return LoopbackServer::Answer{200, R"({"version":"9.0"})"};
  });
  EXPECT_EQ(check_with(server), R"({"available":false})");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(UpdateCheck, AManifestAboveOneMebibyteIsRefused) {
  // The JSON takes 17 bytes, so small is 1048573 bytes, 3 under the limit, and big is 1048593, 17
  // over it. Spaces after the object are valid JSON, so the size alone makes the difference.
  std::string small = R"({"version":"2.0"})" + std::string((1 << 20) - 20, ' ');
  std::string big = R"({"version":"2.0"})" + std::string(1 << 20, ' ');
  for (const auto& [body, available] : {std::pair{small, true}, std::pair{big, false}}) {
    LoopbackServer server([&](const std::string&) { return LoopbackServer::Answer{200, body}; });
    EXPECT_EQ(check_with(server).find("\"available\":true") != std::string::npos, available) << body.size();
  }
}

TEST(UpdateCheck, NoServerOrAStalledOneMeansNoUpdate) {
  auto core = new_app_core("/nowhere/libpdfium.so", "/tmp");
  {
    // The server ends with this block, which leaves an address where nothing listens any more.
    LoopbackServer gone([](const std::string&) { return LoopbackServer::Answer{}; });
    core->update_site = gone.site();
  }
  EXPECT_EQ(write_json(dispatch_command(*core, "update_check", JsonValue()).json_value()), R"({"available":false})");

  // This one waits out the client's 10-second time-out.
  LoopbackServer stalled([](const std::string&) { return LoopbackServer::Answer{200, "", "", true}; });
  core->update_site = stalled.site();
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(write_json(dispatch_command(*core, "update_check", JsonValue()).json_value()), R"({"available":false})");
  // A lower bound shows that the client really waited and did not fail early; 9 seconds leaves a
  // little slack below the time-out.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
}

}  // namespace
}  // namespace app_core
