// make_demo_table - writes the sample table vellamor.dbf into a directory (see demo_table.h).
//
// Usage: make_demo_table <directory> [records]   (records: the sample paths once by default)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "demo_table.h"
#include "file_system.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <directory> [records]\n", argv[0]);
    return 2;
  }
  try {
    const std::uint32_t records = argc == 3 ? static_cast<std::uint32_t>(std::stoul(argv[2]))
                                            : static_cast<std::uint32_t>(DemoTablePaths().size());
    const ace::Status made = ace::MakeDirectories(ace::SystemFileSystem(), argv[1]);
    if (!made.ok()) {
      std::fprintf(stderr, "make_demo_table: %s\n", ace::Render(made.error()).c_str());
      return 1;
    }
    WriteDemoTable(argv[1], records);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_demo_table: %s\n", error.what());
    return 1;
  }
  return 0;
}
