// A failure with a reason, or success: what a function answers when it can
// fail for a reason someone must be able to read (the sysop log, the
// bridge's start-up message), instead of a bool and a problem string beside
// it. It holds the error number behind the failure (an errno value; 0 when
// the failure has none, such as a name that cannot be resolved) and its
// text. The system's text of an errno value is made here and nowhere else.
//
// Run-time failures that stop the door stay exceptions (sys/door_error.h),
// and the file services keep answering with errno values (0 = success).
#pragma once

#include <string>
#include <string_view>

namespace gabline {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;

  // The failure of an operation that set errno `err`, told as "<what>:
  // <the system's text for err>" ("cannot bind WAKE5.SCK in /bbs: Permission
  // denied"), or the system's text alone when `what` is empty.
  static Status FromErrno(int err, std::string_view what = "");
  // A failure told by `text`, with the error number behind it when there is
  // one (a lock that stayed taken: EWOULDBLOCK) and 0 otherwise.
  static Status Failure(std::string text, int err = 0);

  bool ok() const { return !failed_; }
  // The errno value behind the failure; 0 on success and for failures
  // without one.
  int error() const { return error_; }
  // What failed and why; "" on success.
  const std::string& text() const { return text_; }

 private:
  bool failed_ = false;
  int error_ = 0;
  std::string text_;
};

}  // namespace gabline
