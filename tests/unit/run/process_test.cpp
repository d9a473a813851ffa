// Other programs: their output, their end and their limits.
#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): <csignal> has no sigprocmask

#include <cstdlib>
#include <system_error>

#include "outcome.h"

using namespace run;

namespace {

Ended runShell(const std::string& text, std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  return runProgram(
      {.words = {"sh", "-c", text}, .directory = "/", .programs = "", .limit = limit});
}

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
  const auto begin = Clock::now();
  const Ended ended = runShell("sleep 60 & echo begun; wait", std::chrono::milliseconds(300));
  EXPECT_TRUE(ended.isTimeUp);
  EXPECT_EQ(ended.output, "begun\n");
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(30));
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
    runProgram({.words = {"/nonexistent/program"},
                .directory = "/",
                .programs = "",
                .limit = std::chrono::minutes(1)});
    FAIL() << "started";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENOENT);
  }
}
