/*
 * Builds failed statuses: FromErrno composes the text and hands it to Failure, which sets the
 * fields and puts "failed" for an empty text.
 */
#include "sys/status.h"

#include <cstring>

namespace gabline {

Status Status::FromErrno(int err, std::string_view what) {
  const std::string reason = std::strerror(err);
  return Failure(what.empty() ? reason : std::string(what) + ": " + reason, err);
}

Status Status::Failure(std::string text, int err) {
  Status status;
  status.failed_ = true;
  status.error_ = err;
  status.text_ = text.empty() ? std::string("failed") : std::move(text);
  return status;
}

}  // namespace gabline
