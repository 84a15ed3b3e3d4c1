// fuzz_table_file.h - what the fuzz targets share: the table file that each input becomes, and
// the stop when the engine breaks a promise. The file lies in the fuzz build's in-memory file
// system, so that no execution touches the disk.
#ifndef VELLAMOR_ENGINE_FUZZ_FUZZ_TABLE_FILE_H
#define VELLAMOR_ENGINE_FUZZ_FUZZ_TABLE_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

// Reports the promise and aborts, which libFuzzer records as a crash with its input.
[[noreturn]] void Broken(const char* promise, const std::string& detail = {});

// A record write may change the bytes of one record of recordLength bytes, and closing the table
// the header's date; anything else broke a promise.
void CheckOneRecordChanged(const std::string& before, const std::string& after,
                           std::uint32_t recordLength);

// /fuzz/vellamor.dbf in the in-memory file system behind the engine.
class FuzzTableFile {
 public:
  FuzzTableFile();

  void Write(const std::uint8_t* data, std::size_t size) const;  // the file becomes these bytes
  std::string Read() const;
  const std::string& Directory() const { return directory_; }
  std::string TablePath() const { return directory_ + "/vellamor"; }  // as the program names it

 private:
  std::string directory_ = "/fuzz";
  std::string file_ = "/fuzz/vellamor.dbf";
};

#endif
