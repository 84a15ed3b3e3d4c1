// memory_file_system.h - a FileSystem held in memory, for the fuzz builds: an input becomes a
// table file without a system call, so each execution costs what the engine itself costs.
//
// It keeps the file interface's promises that the engine and the log's reader rely on: files
// live in named directories; opens take the share lock (shared opens coexist, an exclusive one
// excludes every other), opens to read take none; byte-range locks, exclusive or shared, belong
// to the open file, as OFD locks do; a file replaced under its path (Put) is no longer the one
// its earlier opens hold (CheckIdentity). It serves one thread, as each fuzz target has.
#ifndef VELLAMOR_ENGINE_FUZZ_MEMORY_FILE_SYSTEM_H
#define VELLAMOR_ENGINE_FUZZ_MEMORY_FILE_SYSTEM_H

#include <map>
#include <memory>
#include <set>
#include <string>

#include "file_system.h"

namespace ace {

class MemoryFileSystem final : public FileSystem {
 public:
  struct Node;

  // A directory that Kind and ListDirectory know; its files come with Put.
  void AddDirectory(const std::string& path);
  // The file at path becomes these bytes: a new file, so open files of the old one keep it.
  void Put(const std::string& path, std::string bytes);
  // The file at path is gone from its directory; open files of it keep it.
  void Remove(const std::string& path);
  // The bytes of the file at path ("" when there is none).
  std::string Contents(const std::string& path) const;

  Status Open(const std::string& path, Access access, Share share,
              std::unique_ptr<File>* file) override;
  Status OpenToRead(const std::string& path, std::unique_ptr<File>* file) override;
  // A new file, or one emptied; files in memory are their user's alone.
  Status Create(const std::string& path, Creation creation, std::unique_ptr<File>* file) override;
  Status OpenPrivate(const std::string& path, PlaceCheck* check,
                     std::unique_ptr<File>* file) override;
  Status MakeDirectory(const std::string& path) override;
  Status CheckPrivateDirectory(const std::string& path, PlaceCheck* check) override;
  Status IdentityOf(const std::string& path, FileIdentity* identity) override;
  PathKind Kind(const std::string& path) override;
  Status ListDirectory(const std::string& directory, std::vector<std::string>* names) override;
  // Its paths are absolute already: one given is taken as it stands.
  Status AbsolutePath(const std::string& path, std::string* absolute) override;

  bool Names(const std::string& path, const Node* node) const;  // the path's file is node

 private:
  std::set<std::string> directories_;
  std::map<std::string, std::shared_ptr<Node>> files_;
};

// The instance behind the fuzz build's EngineFileSystem() (fuzz_file_system.cpp).
MemoryFileSystem& FuzzFileSystem();

}  // namespace ace

#endif
