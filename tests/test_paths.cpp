// Where the game reads its data and keeps its files: the data folder a name
// like "data/x.bmp" is read from, the player's folder from the environment,
// and the installed program's start from a folder with or without "data".
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/Paths.h"

namespace {

std::string Data(const char* name) {
  char out[PATH_MAX];
  const char* p = Paths_Data(name, out, sizeof out);
  return p ? p : "(null)";
}

std::string Cwd() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? cwd : "";
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets (value non-null) or unsets an environment variable.
void Env(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

TEST(Paths, DataNamesFollowTheDataFolderOtherNamesStay) {
  Paths_SetDataDir(nullptr);
  EXPECT_EQ(Data("data/logo.bmp"), "data/logo.bmp");
  Paths_SetDataDir("/opt/dr/data");
  // clang-format off
  struct Case { const char* name; const char* path; } cases[] = {
      {"data/logo.bmp", "/opt/dr/data/logo.bmp"},
      {"data/level_00.txt", "/opt/dr/data/level_00.txt"},
      {"game.save", "game.save"},              // the player's files stay where the game runs
      {"shot.bmp", "shot.bmp"},
      {"database/x", "database/x"},            // only the folder "data" itself
      {"tests/data/x.bmp", "tests/data/x.bmp"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Data(c.name), c.path) << c.name;
  char small[8];
  EXPECT_EQ(Paths_Data("data/logo.bmp", small, sizeof small), nullptr);
  Paths_SetDataDir("");
  EXPECT_EQ(Data("data/logo.bmp"), "data/logo.bmp");
}

TEST(Paths, PlayersFolderFromTheEnvironment) {
  std::string xdg0 = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string home0 = getenv("HOME") ? getenv("HOME") : "";
  // Longer than the system's path limit, as a deep folder tree can be.
  const std::string deep = "/" + std::string(5506, 'x');
  const char* skip_xdg = "the folder XDG_DATA_HOME gives is 5518 characters long, more than the";
  const char* skip_home = "the folder HOME gives is 5531 characters long";
  // clang-format off
  struct Case { const char* xdg; const char* home; const char* dir; const char* said; } cases[] = {
      {"/x/share", "/home/p", "/x/share/dark-rooms", ""},
      {nullptr, "/home/p", "/home/p/.local/share/dark-rooms", ""},
      {"", "/home/p", "/home/p/.local/share/dark-rooms", ""},
      {"rel/share", "/home/p", "/home/p/.local/share/dark-rooms", ""},  // relative: ignored
      {"/x/share", nullptr, "/x/share/dark-rooms", ""},
      {nullptr, nullptr, nullptr, ""},
      {nullptr, "", nullptr, ""},
      {deep.c_str(), "/home/p", "/home/p/.local/share/dark-rooms", skip_xdg},
      {deep.c_str(), nullptr, nullptr, skip_xdg},
      {"/x/share", deep.c_str(), "/x/share/dark-rooms", ""},  // never needed, never named
      {nullptr, deep.c_str(), nullptr, skip_home},
  };
  // clang-format on
  for (const Case& c : cases) {
    Env("XDG_DATA_HOME", c.xdg);
    Env("HOME", c.home);
    char out[PATH_MAX];
    testing::internal::CaptureStdout();
    int ok = Paths_UserDir("dark-rooms", out, sizeof out);
    std::string said = testing::internal::GetCapturedStdout();
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)").substr(0, 20) + " " +
                 std::string(c.home ? c.home : "(unset)").substr(0, 20));
    EXPECT_EQ(ok, c.dir != nullptr);
    if (ok && c.dir) {
      EXPECT_EQ(std::string(out), c.dir);
    }
    if (c.said[0]) {
      EXPECT_EQ(said.rfind(std::string("Paths_UserDir: ") + c.said, 0), 0u) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
  Env("XDG_DATA_HOME", xdg0.empty() ? nullptr : xdg0.c_str());
  Env("HOME", home0.empty() ? nullptr : home0.c_str());
}

// A scratch folder to start the launcher in, and the environment it reads.
class Launch : public ::testing::Test {
 protected:
  std::string root, start, was;
  void SetUp() override {
    was = Cwd();
    char tmpl[] = "/tmp/test_paths.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    start = root + "/start";
    ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
    ASSERT_EQ(chdir(start.c_str()), 0);
    setenv("HOME", (root + "/home").c_str(), 1);  // does not exist yet
    unsetenv("XDG_DATA_HOME");
    unsetenv("TEST_PATHS_DATA");
    Paths_SetDataDir(nullptr);
  }
  void TearDown() override {
    Paths_SetDataDir(nullptr);
    unsetenv("TEST_PATHS_DATA");
    EXPECT_EQ(chdir(was.c_str()), 0);
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
  }
};

// The installed program started in a folder that happens to hold a "data":
// that folder is neither read nor written.
TEST_F(Launch, AFolderWithADataOfItsOwnChangesNothing) {
  ASSERT_EQ(mkdir("data", 0755), 0);
  ASSERT_EQ(mkdir("mydata", 0755), 0);
  std::string user = root + "/home/.local/share/dark-rooms";
  setenv("TEST_PATHS_DATA", (start + "/mydata").c_str(), 1);
  EXPECT_EQ(Paths_Launch("dark-rooms", "/nowhere", "TEST_PATHS_DATA"), 1);
  EXPECT_EQ(Cwd(), user);
  EXPECT_EQ(Data("data/logo.bmp"), start + "/mydata/logo.bmp");
  EXPECT_TRUE(IsDir(start + "/data"));
}

TEST_F(Launch, ElsewhereItMovesToThePlayersFolderAndReadsTheGivenData) {
  // The variable is relative to where the game was started, and must still
  // hold after the move.
  ASSERT_EQ(mkdir("mydata", 0755), 0);
  setenv("TEST_PATHS_DATA", "mydata", 1);
  EXPECT_EQ(Paths_Launch("dark-rooms", "/nowhere", "TEST_PATHS_DATA"), 1);
  std::string user = root + "/home/.local/share/dark-rooms";
  EXPECT_EQ(Cwd(), user);
  struct stat st;
  ASSERT_EQ(stat(user.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // made for the player alone
  EXPECT_EQ(Data("data/logo.bmp"), start + "/mydata/logo.bmp");
}

TEST_F(Launch, InstalledDataIsFoundFromTheProgramsOwnFolder) {
  // This test program lives in <build>/tests; "../tests" leads back to it.
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string dir(exe, (size_t)n);
  dir = dir.substr(0, dir.rfind('/'));
  EXPECT_EQ(Paths_Launch("dark-rooms", "../tests", "TEST_PATHS_DATA"), 1);
  EXPECT_EQ(Data("data/x.bmp"), dir + "/../tests/x.bmp");
}

TEST_F(Launch, WithoutAnyDataItStillKeepsThePlayersFilesInTheirFolder) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Paths_Launch("dark-rooms", "/nowhere/data", "TEST_PATHS_DATA"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("/nowhere/data"), std::string::npos) << out;  // the line names it
  EXPECT_EQ(Cwd(), root + "/home/.local/share/dark-rooms");
  // Loads fail naming the installed folder, never the player's "data".
  EXPECT_EQ(Data("data/logo.bmp"), "/nowhere/data/logo.bmp");
}

// An XDG_DATA_HOME the system cannot take, by its whole length or by one name
// in it, gives way to HOME, and the line names the one skipped.
TEST_F(Launch, AnXdgFolderTooLongForTheSystemFallsBackToHome) {
  std::string user = root + "/home/.local/share/dark-rooms";
  struct Case {
    std::string xdg;
    const char* said;
  } cases[] = {
      {"/" + std::string(5506, 'x'),
       "Paths_Launch: the folder XDG_DATA_HOME gives is 5518 characters long"},
      {root + "/" + std::string(300, 'n'),
       "Paths_Launch: the folder XDG_DATA_HOME gives cannot be used: cannot make"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ASSERT_EQ(chdir(start.c_str()), 0);
    setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Paths_Launch("dark-rooms", "/nowhere", "TEST_PATHS_DATA"), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_NE(out.find("go in " + user + "\n"), std::string::npos) << out;
    EXPECT_EQ(Cwd(), user);
  }
}

// A dangling link where the player's folder should be: the line gives the
// reason mkdir gave, not the missing target's.
TEST_F(Launch, ADanglingLinkInPlaceOfTheFolderIsNamedAsIt) {
  std::string share = root + "/home/.local/share";
  ASSERT_EQ(system(("mkdir -p '" + share + "'").c_str()), 0);
  ASSERT_EQ(symlink((root + "/gone").c_str(), (share + "/dark-rooms").c_str()), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Paths_Launch("dark-rooms", "/nowhere", "TEST_PATHS_DATA"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Paths_Launch: cannot use the folder " + share + "/dark-rooms: cannot make " +
                     share +
                     "/dark-rooms (File exists), a link to something that does not "
                     "exist; files stay here.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(Cwd(), start);
  EXPECT_FALSE(IsDir(root + "/gone"));
}

TEST_F(Launch, AFolderThatCannotBeMadeKeepsTheRunWhereItIs) {
  // HOME is a file: nothing can be made under it.
  FILE* f = fopen((root + "/home").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ASSERT_EQ(mkdir("mydata", 0755), 0);
  setenv("TEST_PATHS_DATA", (start + "/mydata").c_str(), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Paths_Launch("dark-rooms", "/nowhere", "TEST_PATHS_DATA"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Paths_Launch: cannot use the folder " + root +
                     "/home/.local/share/dark-rooms: cannot make " + root +
                     "/home (File exists), a file that is not a folder; files stay here.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(Cwd(), start);
  EXPECT_EQ(Data("data/logo.bmp"), start + "/mydata/logo.bmp");
}

}  // namespace
