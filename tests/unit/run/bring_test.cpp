// Requests to parts servers, further tries, and reports about them. The servers give fixed answers.
#include "bring.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "failure.h"

using namespace run;
using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

using Texts = std::vector<std::string>;

// Gives each connection the next answer, after its request or, as FTP servers do, before. A
// connection after the last answer waits.
class Server {
 public:
  explicit Server(std::string scheme, Texts answers = {})
      : scheme_(std::move(scheme)),
        answers_(std::move(answers)),
        listening_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listening_, reinterpret_cast<const sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(listening_, 5), 0);
    EXPECT_EQ(getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    url_ = scheme_ + "://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    setenv("no_proxy", "127.0.0.1", 1);
    thread_ = std::thread([this] { serve(); });
  }
  ~Server() {
    stop();
    close(listening_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  Server(Server&&) = delete;
  Server& operator=(Server&&) = delete;

  const std::string& url() const { return url_; }
  // How far it has come. It answers no more.
  const Texts& requests() {
    stop();
    return requests_;
  }

 private:
  void serve() {
    for (const std::string& answer : answers_) {
      const int client = accept(listening_, nullptr, nullptr);
      if (client < 0) {
        return;
      }
      requests_.push_back(scheme_ == "ftp" ? "" : readRequest(client));
      EXPECT_EQ(send(client, answer.data(), answer.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(answer.size()));
      shutdown(client, SHUT_WR);
      requests_.back() += readRequest(client);
      close(client);
    }
  }
  // Up to an empty line, or the end.
  static std::string readRequest(int client) {
    std::string text;
    char byte = 0;
    while (!text.ends_with("\r\n\r\n") && read(client, &byte, 1) == 1) {
      text += byte;
    }
    return text;
  }
  void stop() {
    if (thread_.joinable()) {
      shutdown(listening_, SHUT_RDWR);
      thread_.join();
    }
  }

  std::string scheme_;
  Texts answers_;
  int listening_;
  std::string url_;
  Texts requests_;
  std::thread thread_;
};

std::string reply(const std::string& status, const std::string& headers = "",
                  const std::string& body = "text\n") {
  return "HTTP/1.1 " + status +
         "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         headers + "\r\n" + body;
}

Settings settingsFor(const std::string& url) {
  Settings settings;
  settings.url.text = url;
  settings.retryPause = std::chrono::milliseconds(0);
  return settings;
}

Brought bringFrom(const Settings& settings, const std::optional<Version>& known = std::nullopt,
                  std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  const Deadline deadline(limit);
  return Bringer(settings, deadline).bring("1234wpk.txt", known);
}

Words fetchFailure(const Settings& settings,
                   std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  return failureOf([&] { bringFrom(settings, std::nullopt, limit); });
}

// How often a server is asked that gives this answer each time.
std::size_t triesFor(const std::string& scheme, const std::string& answer) {
  Server server(scheme, Texts(4, answer));
  EXPECT_EQ(fetchFailure(settingsFor(server.url())).first, Status::notReached);
  return server.requests().size();
}

}  // namespace

TEST(Bring, AddressIsShownWithoutPasswordQueryAndFragment) {
  const Settings settings = settingsFor("http://me:secret@parts.example.com/fru?token=x#part");
  const Deadline deadline(std::chrono::minutes(1));
  EXPECT_EQ(Bringer(settings, deadline).addressOf("1234wpk.txt"),
            "http://me@parts.example.com/fru/1234wpk.txt");
}

TEST(Bring, PlaceMustBeAHostOrAUrl) {
  Settings settings;
  settings.ftpServer.name = "MORVIK_SERVER";
  for (const char* value : {"a b", "a;b", "ftp.example.com 123456", " "}) {
    settings.ftpServer.text = value;
    EXPECT_EQ(
        fetchFailure(settings),
        std::pair(Status::badUse, "MORVIK_SERVER: '" + std::string(value) +
                                      "' is not a host name, perhaps with a blank and a port"));
  }
  settings.url = {"//", "--url"};
  EXPECT_EQ(fetchFailure(settings).second,
            "--url is not a URL, such as https://parts.example.com/fru");
  settings.url.text = "gopher://127.0.0.1/";
  EXPECT_EQ(fetchFailure(settings).second,
            "--url: 'gopher' is not one of https, http, ftps, ftp and file");
}

TEST(Bring, QueryIsSentAndFragmentIsNot) {
  Server server("http", {reply("200 OK")});
  EXPECT_EQ(bringFrom(settingsFor(server.url() + "/fru?token=x#part")).text, "text\n");
  EXPECT_THAT(server.requests().at(0), HasSubstr("GET /fru/1234wpk.txt?token=x HTTP/1.1\r\n"));
  EXPECT_THAT(server.requests().at(0), HasSubstr("\r\nUser-Agent: morvik-run/"));
}

TEST(Bring, KnownVersionIsAskedForByTagAndByTime) {
  Server server("http", {reply("304 Not Modified", "", "")});
  EXPECT_TRUE(bringFrom(settingsFor(server.url()), Version{"\"tag\"", "a date"}).isUnchanged);
  EXPECT_THAT(server.requests().at(0), HasSubstr("\r\nIf-None-Match: \"tag\"\r\n"));
  EXPECT_THAT(server.requests().at(0), HasSubstr("\r\nIf-Modified-Since: a date\r\n"));
}

TEST(Bring, VersionIsThatOfTheLastAnswer) {
  Server server("http", {reply("302 Found", "ETag: \"a\"\r\nLocation: /b\r\n"),
                         reply("200 OK", "Last-Modified: a date\r\n")});
  const Version version = bringFrom(settingsFor(server.url())).version;
  EXPECT_EQ(version.etag, "");
  EXPECT_EQ(version.lastModified, "a date");
}

TEST(Bring, LongTagIsNotRemembered) {
  Server server("http", {reply("200 OK", "ETag: \"" + std::string(198, 'x') + "\"\r\n"),
                         reply("200 OK", "ETag: \"" + std::string(199, 'x') + "\"\r\n")});
  EXPECT_EQ(bringFrom(settingsFor(server.url())).version.etag.size(), 200U);
  EXPECT_EQ(bringFrom(settingsFor(server.url())).version.etag, "");
}

TEST(Bring, TemporaryFailuresAreTriedThreeTimes) {
  for (const char* status :
       {"408 Request Timeout", "425 Too Early", "429 Too Many Requests", "500 x", "503 x"}) {
    EXPECT_EQ(triesFor("http", reply(status)), 3U) << status;
  }
  EXPECT_EQ(triesFor("http", ""), 3U);
  EXPECT_EQ(triesFor("http", reply("200 OK", "", std::string(100, 'x')).substr(0, 100)), 3U);
  EXPECT_EQ(triesFor("ftp", "421 too many users\r\n"), 3U);
  EXPECT_EQ(triesFor("ftp", "220 ready\r\n331 password\r\n430 busy\r\n"), 3U);
  for (const char* status : {"204 No Content", "206 Partial Content", "304 Not Modified",
                             "400 Bad Request", "401 Unauthorized", "403 Forbidden"}) {
    EXPECT_EQ(triesFor("http", reply(status, "", "")), 1U) << status;
  }
  EXPECT_EQ(triesFor("ftp", "220 ready\r\n331 password\r\n530 no\r\n"), 1U);
}

TEST(Bring, FtpUserIsAnonymousUnlessTheUrlHasOne) {
  const std::string answer = "220 ready\r\n331 password\r\n530 no\r\n";
  Server server("ftp", {answer, answer});
  fetchFailure(settingsFor(server.url()));
  std::string url = server.url();
  fetchFailure(settingsFor(url.insert(url.find("127."), "me:secret@")));
  EXPECT_THAT(server.requests(),
              ElementsAre("USER anonymous\r\nPASS anonymous\r\n", "USER me\r\nPASS secret\r\n"));
}

TEST(Bring, FtpDirectoryIsOneCommand) {
  Server server("ftp", {"220 ready\r\n331 password\r\n230 in\r\n257 \"/\"\r\n550 no\r\n"});
  fetchFailure(settingsFor(server.url() + "/pc/parts"));
  EXPECT_THAT(server.requests().at(0), HasSubstr("\r\nCWD pc/parts\r\n"));
}

TEST(Bring, PausesOfManyMachinesDiffer) {
  using std::chrono::milliseconds;
  milliseconds shortest{1000};
  milliseconds longest{1000};
  for (int i = 0; i < 100; ++i) {
    shortest = std::min(shortest, withJitter(milliseconds(1000)));
    longest = std::max(longest, withJitter(milliseconds(1000)));
  }
  EXPECT_GE(shortest, milliseconds(500));
  EXPECT_LT(shortest, milliseconds(750));
  EXPECT_GT(longest, milliseconds(1250));
  EXPECT_LE(longest, milliseconds(1500));
}

TEST(Bring, PauseGrowsFourfold) {
  Server server("http", Texts(3, reply("503 x")));
  Settings settings = settingsFor(server.url());
  settings.retryPause = std::chrono::milliseconds(200);
  const auto begin = Clock::now();
  fetchFailure(settings);
  // Each is at least half of what it is on average.
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(100 + 400));
}

TEST(Bring, ServerMayAskForALongerPauseOfUpToAMinute) {
  Server soon("http", {reply("503 x", "Retry-After: 1\r\n"), reply("200 OK")});
  const auto begin = Clock::now();
  EXPECT_EQ(bringFrom(settingsFor(soon.url())).text, "text\n");
  EXPECT_GE(Clock::now() - begin, std::chrono::seconds(1));
  Server late("http", {reply("503 x", "Retry-After: 61\r\n"), reply("200 OK")});
  EXPECT_THAT(fetchFailure(settingsFor(late.url())).second,
              HasSubstr("answered: HTTP/1.1 503 x; it asks to wait 61 seconds"));
}

TEST(Bring, MissingFileIsNotARefusal) {
  for (const char* status : {"404 Not Found", "410 Gone"}) {
    Server server("http", {reply(status)});
    const auto [result, words] = fetchFailure(settingsFor(server.url()));
    EXPECT_EQ(result, Status::noFile);
    EXPECT_EQ(words,
              server.url() + "/1234wpk.txt: the server answered: HTTP/1.1 " + std::string(status));
  }
}

TEST(Bring, OneMebibyteIsTheLimit) {
  Server server("http", {reply("200 OK", "", std::string(1048576, 'x')),
                         reply("200 OK", "", std::string(1048577, 'x'))});
  EXPECT_EQ(bringFrom(settingsFor(server.url())).text.size(), 1048576U);
  EXPECT_EQ(fetchFailure(settingsFor(server.url())).first, Status::refused);
}

TEST(Bring, ServerCannotSendCommandsToATerminal) {
  Server server("http", {reply("403 \x1b]0;owned\x07\xC2\x9B" + std::string(5000, 'x'))});
  const std::string words = fetchFailure(settingsFor(server.url())).second;
  EXPECT_THAT(words, HasSubstr("403 \uFFFD]0;owned\uFFFD\uFFFDxxx"));
  EXPECT_LT(words.size(), 1000U);
}

TEST(Bring, WordsOfABusyFtpServerAreShownAlone) {
  Server server("ftp", Texts(3, "421 too many users\r\n"));
  EXPECT_EQ(fetchFailure(settingsFor(server.url())).second,
            "cannot fetch " + server.url() +
                "/1234wpk.txt: the server answered: 421 too many users (3 tries)");
}

TEST(Bring, PasswordOfAProxyIsNotShown) {
  for (const char* proxy : {"http://me:secret@::::::", "none://me:sec@ret@127.0.0.1:1/",
                            "me:secret@bad proxy:99999", "me:sec://ret@::::"}) {
    setenv("http_proxy", proxy, 1);
    const auto [result, words] = fetchFailure(settingsFor("http://parts.example.com"));
    EXPECT_EQ(result, Status::notReached);
    EXPECT_THAT(words, HasSubstr("proxy")) << proxy;
    EXPECT_THAT(words, Not(ContainsRegex("me:|sec|ret"))) << proxy;
  }
  unsetenv("http_proxy");
}

TEST(Bring, ServerThatStallsIsGivenUpAtTheDeadline) {
  for (const std::string scheme : {"http", "ftp"}) {
    Server server(scheme);
    Settings settings = settingsFor(server.url());
    settings.retryPause = std::chrono::milliseconds(100);  // more than the clocks may differ by
    const auto [result, words] = fetchFailure(settings, std::chrono::milliseconds(1000));
    EXPECT_EQ(result, Status::notReached);
    // The time that was left, not the longest time of a transfer.
    EXPECT_THAT(words, ContainsRegex("timed out after [0-9]{1,4} milliseconds"));
    EXPECT_THAT(words, Not(ContainsRegex("tries")));
  }
}
