// Other programs: their output, their end and their limits.
#include "process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): <csignal> has no sigprocmask
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "outcome.h"

using namespace run;
using ::testing::HasSubstr;

namespace {

Ended runShell(const std::string& text, std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  return runProgram({.words = {"sh", "-c", text}, .directory = "/", .limit = limit});
}

// A pipe of which programs inherit one end.
class Lifeline {
 public:
  Lifeline() {
    if (pipe2(ends_.data(), O_CLOEXEC) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe");
    }
  }
  ~Lifeline() {
    close(ends_[0]);
    close(ends_[1]);
  }
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;
  Lifeline(Lifeline&&) = delete;
  Lifeline& operator=(Lifeline&&) = delete;

  int end() const { return ends_[1]; }
  // Whether all programs that have it end before they would by themselves.
  bool isReleased() {
    close(ends_[1]);
    ends_[1] = -1;
    pollfd end{ends_[0], POLLIN, 0};
    return poll(&end, 1, 15'000) == 1;
  }

 private:
  std::array<int, 2> ends_{};
};

}  // namespace

TEST(Process, OutputAndStatusAreReturned) {
  const Ended ended = runShell("echo out; echo err >&2; exit 3");
  EXPECT_EQ(ended.status, 3);
  EXPECT_EQ(ended.output, "out\n");
  EXPECT_EQ(ended.errors, "err\n");
  EXPECT_FALSE(ended.isTimeUp);
  EXPECT_EQ(runShell("kill -KILL $$").status, 128 + SIGKILL);
}

TEST(Process, InputIsEmptyAndTheDirectoryIsAsked) {
  EXPECT_EQ(runShell("cat; pwd").output, "/\n");
}

TEST(Process, OutputIsBounded) {
  const Ended ended = runShell("head -c 1000000 /dev/zero; exit 4");
  EXPECT_EQ(ended.output.size(), 65536U);
  EXPECT_EQ(ended.status, 4);
}

TEST(Process, ProgramIsKilledWithItsChildrenWhenTheTimeIsUp) {
  Lifeline lifeline;
  const Ended ended = runProgram({.words = {"sh", "-c", "sleep 20 & echo begun; wait"},
                                  .directory = "/",
                                  .limit = std::chrono::milliseconds(300),
                                  .inherited = lifeline.end()});
  EXPECT_TRUE(ended.isTimeUp);
  EXPECT_EQ(ended.output, "begun\n");
  EXPECT_TRUE(lifeline.isReleased());
}

TEST(Process, ProgramEndsSoonAfterItsLimitIfNobodyIsLeftToEndIt) {
  Lifeline lifeline;
  const pid_t runner = fork();
  if (runner == 0) {
    runProgram({.words = {"sh", "-c", "kill -KILL $PPID; exec sleep 20"},
                .directory = "/",
                .limit = std::chrono::milliseconds(100),
                .inherited = lifeline.end()});
    _exit(0);
  }
  waitpid(runner, nullptr, 0);
  EXPECT_TRUE(lifeline.isReleased());
}

TEST(Process, ProgramsAreFoundWithoutPath) {
  const std::string before = std::getenv("PATH");
  unsetenv("PATH");
  const Ended ended = runProgram({.words = {"/usr/bin/env"},
                                  .directory = "/",
                                  .programs = "/own",
                                  .limit = std::chrono::minutes(1)});
  setenv("PATH", before.c_str(), 1);
  EXPECT_THAT(ended.output, HasSubstr("PATH=/own:/usr/sbin:/usr/bin:/sbin:/bin\n"));
}

TEST(Process, SettingsAreNotInherited) {
  setenv("MORVIK_URL", "https://me:secret@parts.example.com", 1);
  EXPECT_EQ(runShell("echo \"$MORVIK_URL\"").output, "\n");
  unsetenv("MORVIK_URL");
}

TEST(Process, SignalsAreNotHeldInTheProgram) {
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigprocmask(SIG_BLOCK, &held, &before);
  EXPECT_EQ(runShell("kill -TERM $$; sleep 1").status, 128 + SIGTERM);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

TEST(Process, MissingProgramIsReported) {
  try {
    runProgram(
        {.words = {"/nonexistent/program"}, .directory = "/", .limit = std::chrono::minutes(1)});
    FAIL() << "started";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENOENT);
  }
}
