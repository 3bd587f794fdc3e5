/*
 * Pins down the request rules with literal inputs, pairing accepted forms with near misses that a
 * looser comparison would let through. The rules are free functions without state, so the tests
 * need no fixture or running server and do not depend on each other's order.
 */
#include "dev-server/request_rules.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DevServerRules, OnlyLoopbackHostsAreServed) {
  for (const char* host : {"127.0.0.1", "127.0.0.1:1431", "localhost", "localhost:1430", "LOCALHOST:1",
                           "[::1]", "[::1]:1431"}) {
    EXPECT_TRUE(devserver::is_loopback_host(host)) << host;
  }
  // Names are compared whole, so "127.0.0.1.evil.example" fails despite its loopback start. "[::1"
  // fails for its missing bracket, "[::1]x" because only a colon may follow the bracket, and
  // "localhost:12a" because its port is not all digits.
  for (const char* host : {"", "evil.example", "evil.example:1431", "127.0.0.1.evil.example", "localhost.evil",
                           "127.0.0.2:1431", "0.0.0.0", "[::1", "[::1]x", "localhost:", "localhost:12a",
                           "192.168.1.2:1431", "[::ffff:127.0.0.1]"}) {
    EXPECT_FALSE(devserver::is_loopback_host(host)) << host;
  }
}

TEST(DevServerRules, EveryHostTheRequestNamesMustBeLoopback) {
  using Hosts = std::vector<std::string_view>;
  EXPECT_TRUE(devserver::is_loopback_request(Hosts{"127.0.0.1:1431"}, "127.0.0.1"));
  EXPECT_TRUE(devserver::is_loopback_request(Hosts{"localhost"}, "localhost"));
  // The same address is written with brackets in the header and without them in the target.
  EXPECT_TRUE(devserver::is_loopback_request(Hosts{"[::1]:1431"}, "::1"));
  struct Case {
    Hosts hosts;
    std::string_view target_host;
  };
  const Case refused[] = {
      {Hosts{}, "127.0.0.1"},                                    // no Host header
      {Hosts{"127.0.0.1", "evil.example"}, "127.0.0.1"},         // a second Host header
      {Hosts{"127.0.0.1", "127.0.0.1"}, "127.0.0.1"},            // even a repeated one
      {Hosts{"127.0.0.1:1431"}, "evil.example"},                 // GET http://evil.example/ HTTP/1.1
      {Hosts{"localhost"}, "::ffff:127.0.0.1"},
      {Hosts{"localhost"}, ""},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(devserver::is_loopback_request(c.hosts, c.target_host)) << c.target_host;
  }
}

TEST(DevServerRules, BodiesAreReadOnlyWithinTheLimit) {
  using devserver::BodyVerdict;
  EXPECT_EQ(devserver::body_verdict(0, false), BodyVerdict::kRead);
  // The limit is inclusive: 33554432 bytes are read, one more is too large.
  EXPECT_EQ(devserver::body_verdict(devserver::kMaxRequestBody, false), BodyVerdict::kRead);
  EXPECT_EQ(devserver::body_verdict(devserver::kMaxRequestBody + 1, false), BodyVerdict::kTooLarge);
  EXPECT_EQ(devserver::body_verdict(100ull << 20, false), BodyVerdict::kTooLarge);
  EXPECT_EQ(devserver::body_verdict(std::nullopt, true), BodyVerdict::kLengthRequired);
  EXPECT_EQ(devserver::body_verdict(std::nullopt, false), BodyVerdict::kRead);  // no body at all
}

TEST(DevServerRules, CommandsNeedAJsonBody) {
  for (const char* type : {"application/json", "application/json; charset=utf-8", "Application/JSON"}) {
    EXPECT_TRUE(devserver::is_json_content_type(type)) << type;
  }
  // "application/jsonp" guards against matching by prefix alone.
  for (const char* type : {"", "text/plain", "application/x-www-form-urlencoded", "multipart/form-data",
                           "application/jsonp", "text/json"}) {
    EXPECT_FALSE(devserver::is_json_content_type(type)) << type;
  }
}

TEST(DevServerRules, CommandPaths) {
  EXPECT_EQ(devserver::api_command_of("/api/app_info"), "app_info");
  // An empty name and a nested path both yield nothing, while "/apix/app_info" fails earlier, at
  // the prefix, whose trailing slash it lacks.
  EXPECT_EQ(devserver::api_command_of("/api/"), std::nullopt);
  EXPECT_EQ(devserver::api_command_of("/api/a/b"), std::nullopt);
  EXPECT_EQ(devserver::api_command_of("/apix/app_info"), std::nullopt);
  EXPECT_EQ(devserver::api_command_of("/index.html"), std::nullopt);
}

}  // namespace
