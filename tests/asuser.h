// Runs a stretch of a test as a normal user, so that file modes hold: root
// reads a file of mode 000 all the same. A root test process takes the
// effective user and group of "nobody" (65534) for the stretch and gets root
// back at the end; any other user already is a normal one.
#ifndef TESTS_ASUSER_H
#define TESTS_ASUSER_H

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>

class AsNormalUser {
 public:
  AsNormalUser() {
    if (geteuid() != 0) return;
    if (setegid(65534) != 0 || seteuid(65534) != 0) {
      why_ = std::string("root cannot take the user nobody (") + strerror(errno) + ")";
      if (setegid(0) != 0) why_ += ", nor get its group back";
      return;
    }
    dropped_ = true;
  }
  ~AsNormalUser() {
    if (!dropped_) return;
    // The saved user is still root, so both calls can only succeed.
    if (seteuid(0) != 0 || setegid(0) != 0) _exit(99);
  }
  AsNormalUser(const AsNormalUser&) = delete;
  AsNormalUser& operator=(const AsNormalUser&) = delete;

  // Empty when the stretch runs as a normal user, else why it cannot.
  const std::string& why_not() const { return why_; }

 private:
  bool dropped_ = false;
  std::string why_;
};

#endif
