// A scratch folder of a test's own under /tmp, removed with all it holds.
#ifndef TESTS_SCRATCH_H
#define TESTS_SCRATCH_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class ScratchDir {
 public:
  // Makes /tmp/<prefix>XXXXXX; with enter, also the working folder until Remove.
  // Fails the calling test when either cannot be done.
  void Make(const char* prefix, bool enter) {
    std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr) << tmpl;
    path_ = tmpl;
    if (enter) {
      char cwd[4096];
      ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
      home_ = cwd;
      ASSERT_EQ(chdir(path_.c_str()), 0) << path_;
    }
  }
  // Back to the folder the test started in, and the scratch folder deleted.
  void Remove() {
    if (!home_.empty()) {
      EXPECT_EQ(chdir(home_.c_str()), 0) << home_;
    }
    home_.clear();
    if (path_.empty()) return;
    std::string cmd = "rm -rf '" + path_ + "'";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    path_.clear();
  }
  ~ScratchDir() { Remove(); }

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_, home_;
};

#endif
