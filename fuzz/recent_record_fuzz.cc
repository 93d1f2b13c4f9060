// The record of recent lines on any text: parsed into entries, each entry
// written back and read again whole and undamaged, and the choice for a
// joining caller made for any limits: never more than asked, oldest first,
// every entry inside the limits.
#include "fuzz/fuzz_target.h"
#include "nodes/recent_record.h"

namespace gabline::fuzz {
namespace {

int RecentRecordOne(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  RecentChoice choice;
  choice.max_entries = in.Byte() % 20;
  choice.max_lines = in.Byte() % 30;
  choice.now_ns = int64_t(in.Byte()) * 1000;
  choice.max_age_ns = int64_t(in.Byte()) * 1000;
  choice.before_ns = int64_t(in.Byte()) * 1000;
  const RecentRecord record = ParseRecentRecord(in.Rest());

  std::string written;
  for (const RecentEntry& e : record.entries) {
    Require(!e.lines.empty() && e.lines.size() <= size_t(kRecentEntryLines));
    written += FormatRecentEntry(e);
  }
  const RecentRecord again = ParseRecentRecord(written);
  Require(!again.damaged);
  Require(again.entries.size() == record.entries.size());
  for (size_t i = 0; i < again.entries.size(); ++i) {
    Require(again.entries[i].stamp_ns == record.entries[i].stamp_ns);
    Require(again.entries[i].lines.size() == record.entries[i].lines.size());
  }

  const std::vector<RecentEntry> chosen = ChooseRecent(record.entries, choice);
  Require(chosen.size() <= size_t(choice.max_entries));
  for (size_t i = 0; i < chosen.size(); ++i) {
    Require(chosen[i].stamp_ns < choice.before_ns);
    Require(chosen[i].stamp_ns >= choice.now_ns - choice.max_age_ns);
    if (i > 0) Require(chosen[i - 1].stamp_ns <= chosen[i].stamp_ns);
  }
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(recent_record, gabline::fuzz::RecentRecordOne)
