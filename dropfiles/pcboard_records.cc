/*
 * Turns fields at fixed offsets of a record held in a string into numbers and text, and puts them
 * back without moving any other byte. Reads go through GetByte, whose bounds check makes bytes
 * past the end zero. The writers index the record directly, so the caller must pass one that is
 * long enough.
 */
#include "dropfiles/pcboard_records.h"

#include "dropfiles/drop_text.h"

namespace gabline {

uint8_t GetByte(std::string_view rec, size_t offset) {
  return offset < rec.size() ? static_cast<uint8_t>(rec[offset]) : 0;
}

int16_t GetInt16(std::string_view rec, size_t offset) {
  // The low byte comes first: 0x2C, 0x01 gives 300, and 0xFF, 0xFF gives -1 through the int16_t
  // cast.
  return int16_t(uint16_t(GetByte(rec, offset) | (GetByte(rec, offset + 1) << 8)));
}

int32_t GetInt32(std::string_view rec, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | GetByte(rec, offset + i);
  return int32_t(v);
}

std::string GetRaw(std::string_view rec, size_t offset, size_t width) {
  std::string out;
  for (size_t i = 0; i < width; ++i) {
    char c = char(GetByte(rec, offset + i));
    out += c == '\0' ? ' ' : c;
  }
  return out;
}

std::string GetText(std::string_view rec, size_t offset, size_t width) {
  return Trim(GetRaw(rec, offset, width));
}

void PutByte(std::string& rec, size_t offset, uint8_t value) { rec[offset] = char(value); }

void PutInt16(std::string& rec, size_t offset, int64_t value) {
  rec[offset] = char(value & 0xff);
  rec[offset + 1] = char((value >> 8) & 0xff);
}

void PutInt32(std::string& rec, size_t offset, int64_t value) {
  for (int i = 0; i < 4; ++i) rec[offset + i] = char((value >> (8 * i)) & 0xff);
}

void PutText(std::string& rec, size_t offset, size_t width, const std::string& text, bool trimmed) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  std::string now_reads = trimmed ? Trim(field) : field;
  std::string old_reads = trimmed ? GetText(rec, offset, width) : GetRaw(rec, offset, width);
  if (old_reads == now_reads) return;
  rec.replace(offset, width, field);
}

int32_t DayNumber(std::string_view yymmdd) {
  static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int32_t year = 1900 + int32_t(NumberOf(Mid(yymmdd, 1, 2), -99, 99));
  int32_t month = int32_t(NumberOf(Mid(yymmdd, 3, 2), -99, 99));
  int32_t day = int32_t(NumberOf(Mid(yymmdd, 5, 2), -99, 99));
  // "010315" gives 1 * 36525 / 100 = 365, plus 15, plus 59 for March: 439. A month outside 1 to 12
  // adds no days.
  int32_t days = (year - 1900) * 36525 / 100 + day;
  if (month >= 1 && month <= 12) days += kDaysBefore[month - 1];
  return days;
}

}  // namespace gabline
