// Parts servers that do not answer, proxies that cannot be used, and what is said of them.
#include "bring.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

using namespace run;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

TEST(Bring, PasswordOfAProxyIsNotShown) {
  Settings settings;
  settings.url = "http://parts.example.com";
  settings.retryPause = std::chrono::milliseconds(0);
  const Deadline deadline(std::chrono::minutes(1));
  for (const char* proxy : {"http://me:secret@::::::", "none://me:sec@ret@127.0.0.1:1/",
                            "me:secret@bad proxy:99999", "me:sec://ret@::::"}) {
    setenv("http_proxy", proxy, 1);
    try {
      Bringer(settings, deadline).bring("1234wpk.txt");
      ADD_FAILURE() << proxy;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status(), Status::notReached);
      EXPECT_THAT(failure.what(), HasSubstr("proxy")) << proxy;
      EXPECT_THAT(failure.what(), Not(ContainsRegex("me:|sec|ret"))) << proxy;
    }
  }
  unsetenv("http_proxy");
}

TEST(Bring, AServerThatStallsIsGivenUpAtTheDeadline) {
  const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 1), 0);
  ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size), 0);
  for (const std::string scheme : {"http", "ftp"}) {
    Settings settings;
    settings.url = scheme + "://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const Deadline deadline(std::chrono::milliseconds(2000));
    Bringer bringer(settings, deadline);
    try {
      bringer.bring("1234wpk.txt");
      ADD_FAILURE() << scheme;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status(), Status::notReached);
      // The time that was left, not the longest time of a transfer.
      EXPECT_THAT(failure.what(), ContainsRegex("timed out after [0-9]{1,4} milliseconds"));
      EXPECT_THAT(failure.what(), Not(ContainsRegex("tries")));
    }
  }
  close(listening);
}
